#pragma once
// Service requests signed with the device's Ed25519 key.

#include <expected>
#include <string_view>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qxd/builder.hpp"
#include "qxd/signer.hpp"
#include "service_client/zemk_calls.hpp"

namespace service_client {

// A document with the one section, its creation time from `clock`, signed with
// the signer's Ed25519 key alone: its key and one Ed25519 egg in the header.
// Errors are Network errors "Build QXD: {}" or "Sign QXD: {}".
std::expected<base::Bytes, ZemkError> build_signed_qxd(std::string_view section, qxd::FieldPairs fields,
                                                       const qxd::DeviceKeys& signer,
                                                       base::Clock& clock = base::system_clock());

}  // namespace service_client
