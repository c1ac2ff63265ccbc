#pragma once
// Service requests signed with the device's Ed25519 key.

#include <cstdint>
#include <expected>
#include <string_view>

#include "base/bytes.hpp"
#include "qxd/builder.hpp"
#include "qxd/signer.hpp"
#include "service_client/zemk_calls.hpp"

namespace service_client {

// A document with the one section, created at `created_ticks` (the time base's
// now), carrying the signer's Ed25519 key `ke` and its signature `ge` (the
// document signature that verify_qxd_signature checks). Errors are Network
// errors "Build QXD: {}" and "Fill signature: {}"; a signer that gives no
// Ed25519 signature stops the process ("signature operation failed").
std::expected<base::Bytes, ZemkError> build_signed_qxd(std::string_view section, qxd::FieldPairs fields,
                                                       const qxd::DeviceKeys& signer, std::int64_t created_ticks);

}  // namespace service_client
