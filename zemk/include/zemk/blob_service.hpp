#pragma once
// Blob slots at the discovery service. A slot is named by a 32-byte id written
// as its storage key: unpadded URL-safe base64, 43 characters. Writes
// ("blob_put") and deletes ("blob_delete") are signed documents that also carry
// the device's signature over the 32 slot-id bytes; reads ("blob_get") are
// unsigned. A refusal is judged before the status; a reply that does not verify
// carries no refusal and is judged by its status alone.

#include <expected>
#include <optional>
#include <string_view>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_op.hpp"

namespace zemk {

// The slot id a storage key names. Error (Network): "Invalid storage key: {}"
// for a text that is not unpadded URL-safe base64 of exactly 32 bytes.
std::expected<Key32, service_client::ZemkError> decode_storage_key(std::string_view storage_key);
std::string encode_storage_key(const Key32& slot_id);

// Writes the slot on a client made for the call (30 s), stamped by the
// endpoint's time base. Errors: Network ("Invalid storage key: {}", "Failed to
// create HTTP client: {}", a build failure, "PUT request failed: {}"),
// Unauthorized ("{reason}: {detail}" for "replay" and "slot_owned"), ServerError
// (another refusal, or "transport {}" for a status outside 200 to 299).
std::expected<void, service_client::ZemkError> zemk_blob_put(const service_client::ZemkEndpoint& endpoint,
                                                             std::string_view storage_key, base::ByteView bytes,
                                                             const DeviceSigner& signer, const Key32& hp,
                                                             base::Clock& clock = base::system_clock());

// Reads the slot on a client made for the call (30 s): its bytes, or nothing
// when the service has no such slot or its answer holds no wrapped `data`.
// Errors: Network ("Failed to create HTTP client: {}", "Build QXD: {}", "GET
// request failed: {}", "Parse response header: {}", "Parse blob_data section:
// {}"), ServerError (a refusal other than "not_found", "transport {}").
std::expected<std::optional<base::Bytes>, service_client::ZemkError> zemk_blob_get(
    const service_client::ZemkEndpoint& endpoint, std::string_view storage_key);

// What one read of a slot found: its bytes, the service's own "not_found", or
// an answer that verified but held no wrapped `data`. Errors as zemk_blob_get's.
struct BlobFetch {
  enum class State : std::uint8_t { found, not_found, no_data };
  State state = State::not_found;
  base::Bytes bytes;
};
std::expected<BlobFetch, service_client::ZemkError> zemk_blob_fetch(const service_client::ZemkEndpoint& endpoint,
                                                                    std::string_view storage_key);

// Deletes the slot on the shared client (30 s). A slot already gone counts as
// deleted. Errors: Network ("Invalid storage key: {}", a build failure, "DELETE
// request failed: {}"), Unauthorized ("slot_owned: {detail}"), ServerError
// (another refusal, "transport {}").
std::expected<void, service_client::ZemkError> zemk_blob_delete(const service_client::ZemkEndpoint& endpoint,
                                                                std::string_view storage_key,
                                                                const DeviceSigner& signer);

}  // namespace zemk
