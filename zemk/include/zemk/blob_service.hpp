#pragma once
// Blob slots at the discovery service: one signed "blob_put" request writes the
// bytes of a named slot (the slot name is a 32-byte id in unpadded URL-safe
// base64; the request carries the device's signature over those 32 bytes).

#include <expected>
#include <string_view>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_op.hpp"

namespace zemk {

// Errors: Network ("Invalid storage key: {}", "PUT request failed: {}", a build
// or signing failure), Unauthorized ("{reason}: {detail}" for "replay" and
// "slot_owned"), ServerError (another refusal, or "transport {}" for a status
// outside 200 to 299).
std::expected<void, service_client::ZemkError> zemk_blob_put(const service_client::ZemkEndpoint& endpoint,
                                                                    std::string_view storage_key, base::ByteView bytes,
                                                                    const DeviceSigner& signer, const Key32& hp,
                                                                    base::Clock& clock = base::system_clock());

}  // namespace zemk
