#pragma once
// The avatar wall of the discovery service: one signed avatar document per slot,
// named by the second half of the 64-byte avatar pin (the first half is the key
// its picture and name are sealed under). What is asked of it ("avatar_get",
// "avatar_put", "avatar_delete"), how its answers are read, and which way the
// start-up sync goes between the vault copy and the wall copy.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "qorvat/avatar/avatar_cache.hpp"
#include "qxd/section.hpp"
#include "service_client/zemk_calls.hpp"

namespace qorvat::avatar {

// The slot key (the pin's bytes 32 to 63) as 43 characters of unpadded URL-safe
// base64; logs show its first 8 characters and "...".
std::string avatar_slot_text(Pin64 pin);
std::string slot_text_for_log(std::string_view slot_text);

// The seed of the handle-avatar key: plain BLAKE3 of the device's Ed25519 seed,
// the identity seed and "handle-avatar". Each device of an identity has its own.
base::Secret<32> handle_avatar_seed(Key32 device_seed, Seed32 identity_seed);

// The unsigned "avatar_get" request for a slot, created now.
std::expected<base::Bytes, std::string> build_avatar_get(std::string_view slot_text,
                                                         base::Clock& clock = base::system_clock());

// The section of "avatar_put" (the caller signs the request as the device): the
// slot text, the handle proof and the signed avatar document.
qxd::QxdSection avatar_put_section(std::string_view slot_text, Key32 handle_proof, base::ByteView signed_avatar);

// The "avatar_delete" request: the old slot's text and the handle-avatar key's
// signature over the 32 raw bytes of the old slot key; the document is signed by
// that key too. Error: "Build avatar_delete QXD: {}".
std::expected<base::Bytes, std::string> build_avatar_delete(Key32 device_seed, Seed32 identity_seed, Pin64 old_pin,
                                                            base::Clock& clock = base::system_clock());

// The creation time of a document whose header verifies (signed 64-bit ticks; the
// 128-bit form by its low 64 bits); nothing for a failed check, no time or a
// floating-point time.
std::optional<std::int64_t> avatar_doc_created_at(base::ByteView document);

// "200 OK", or "<unknown status code>".
std::string avatar_status_text(std::uint16_t status);

// What the wall answered "avatar_get" with.
struct WallEmpty {};
struct WallCopy {
  base::Bytes document;
};
struct WallFailed {
  std::string text;  // "Read body: {}", "Server error frame {}: {}", "Server returned {}"
};
using WallAnswer = std::variant<WallEmpty, WallCopy, WallFailed>;

// 404, an empty 2xx body and a "not_found" refusal are an empty slot; any other
// refusal, an unreadable body or another status a failure.
WallAnswer read_avatar_get_reply(std::uint16_t status, const std::expected<base::Bytes, std::string>& body,
                                 const std::optional<service_client::ZemkRefusal>& refusal);

// Which way the start-up sync goes.
struct SyncUpload {
  std::string reason;  // "Server empty", "Server copy has no timestamp", "Local newer ({} > {})"
};
struct SyncAdopt {
  bool local_present = false;  // the failure and log texts differ by it
  std::int64_t server_time = 0, local_time = 0;
};
struct SyncInSync {};
struct SyncNothing {};
using SyncPlan = std::variant<SyncUpload, SyncAdopt, SyncInSync, SyncNothing, WallFailed>;

// The decision table: the later creation time wins; a wall copy without a time
// loses to any local copy and wins over none.
SyncPlan plan_startup_sync(const WallAnswer& wall, std::optional<std::int64_t> local_time);

// The reply to "avatar_delete": a refusal is "{reason}: {detail}"; otherwise the
// deletion counts only with a 2xx status and a body that was read, else "Server
// returned {}" or "avatar_delete body: {}".
std::expected<void, std::string> read_avatar_delete_reply(std::uint16_t status,
                                                          const std::expected<base::Bytes, std::string>& body,
                                                          const std::optional<service_client::ZemkRefusal>& refusal);

}  // namespace qorvat::avatar
