/*
 * Builds the get, put and delete messages for an avatar slot, turns the service's replies into
 * typed answers and plans the startup sync. Nothing here sends a request; callers pass in the
 * status, the body and any refusal they have already read. A slot is named by text made from the
 * second half of a pin, and the creation time inside a document is what the sync compares.
 */
#include "qorvat/avatar/avatar_wall.hpp"

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signing.hpp"
#include "qxd/verified.hpp"
#include "service_client/http_reasons.hpp"

namespace qorvat::avatar {
namespace {

constexpr std::string_view kHandleAvatarTag = "handle-avatar";

qxd::QxdType slot_key_value(std::string_view slot_text) { return qxd::QxdType::d(std::string(slot_text)); }

}  // namespace

// Encodes bytes 32 to 63 only, so the text that goes to the service and, shortened, into the logs
// contains no byte of the key half.
std::string avatar_slot_text(Pin64 pin) { return base::base64url_encode(pin.subspan<32, 32>()); }

std::string slot_text_for_log(std::string_view slot_text) {
  return std::string(slot_text.substr(0, 8)) + "...";
}

base::Secret<32> handle_avatar_seed(Key32 device_seed, Seed32 identity_seed) {
  primitives::Blake3 h;
  // The order of the inputs and the tag are part of the derivation. Changing either gives a
  // different key, and deletes would no longer be signed with the key used for earlier uploads.
  h.update(device_seed).update(identity_seed).update(base::as_bytes(kHandleAvatarTag));
  auto digest = h.finalize();
  base::Secret<32> out(digest);
  base::wipe(digest);
  return out;
}

std::expected<base::Bytes, std::string> build_avatar_get(std::string_view slot_text, base::Clock& clock) {
  qxd::QxdBuilder b;
  b.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(qxd::OrvenTime::now(clock))));
  b.add_section_fields("avatar_get", {{"key", slot_key_value(slot_text)}});
  return b.build();
}

qxd::QxdSection avatar_put_section(std::string_view slot_text, Key32 handle_proof, base::ByteView signed_avatar) {
  qxd::QxdSection s("avatar_put");
  s.add_value("key", slot_key_value(slot_text));
  s.add_value("handle_proof", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(handle_proof.begin(), handle_proof.end())));
  s.add_value("avatar_qxd", qxd::QxdType::v('e', base::Bytes(signed_avatar.begin(), signed_avatar.end())));
  return s;
}

std::expected<base::Bytes, std::string> build_avatar_delete(Key32 device_seed, Seed32 identity_seed, Pin64 old_pin,
                                                            base::Clock& clock) {
  const auto seed = handle_avatar_seed(device_seed, identity_seed);
  const auto pair = primitives::Ed25519KeyPair::from_seed(seed.span());
  const auto slot_key = old_pin.subspan<32, 32>();
  // The signature covers the 32 raw slot bytes, while the `key` field carries them as base64url
  // text. Whoever checks it has to decode that field first.
  const auto signature = pair.sign(slot_key);
  const auto& pub = pair.public_key();
  qxd::QxdBuilder b;
  b.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(qxd::OrvenTime::now(clock))));
  // Names the derived public key as the signer. It must belong to the same pair that signs the
  // finished document below.
  b.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(pub.begin(), pub.end())), qxd::egg_slots_for_mask(1));
  b.add_section_fields("avatar_delete",
                       {{"key", slot_key_value(avatar_slot_text(old_pin))},
                        {"signature", qxd::QxdType::bytes(qxd::Kind::ge, base::Bytes(signature.begin(), signature.end()))}});
  auto built = b.build();
  if (!built) return std::unexpected(base::format("Build avatar_delete QXD: {}", built.error()));
  // A document that names a signer is signed by it, so that it verifies like any other.
  auto signed_doc = qxd::sign_document_with_keys(std::move(*built), pair);
  if (!signed_doc) return std::unexpected(base::format("Build avatar_delete QXD: {}", signed_doc.error()));
  return signed_doc;
}

std::optional<std::int64_t> avatar_doc_created_at(base::ByteView document) {
  auto header = qxd::parse_verified_header(document);
  if (!header || !header->creation_time) return std::nullopt;
  auto time = header->creation_time->time();
  if (!time) return std::nullopt;
  switch (time->backing()) {
    case qxd::OrvenTime::Backing::e5: return time->as_e5();
    case qxd::OrvenTime::Backing::e6: return time->as_e6();
    case qxd::OrvenTime::Backing::e7: return static_cast<std::int64_t>(static_cast<std::uint64_t>(time->as_e7()));
    default: return std::nullopt;
  }
}

std::string avatar_status_text(std::uint16_t status) { return service_client::http_status_text(status); }

WallAnswer read_avatar_get_reply(std::uint16_t status, const std::expected<base::Bytes, std::string>& body,
                                 const std::optional<service_client::ZemkRefusal>& refusal) {
  // Checked before the general status test, because a 404 is an ordinary empty slot. As a failure
  // it would stop the startup sync from uploading the local avatar.
  if (status == 404) return WallEmpty{};
  if (!service_client::zemk_status_ok(status)) {
    return WallFailed{base::format("Server returned {}", avatar_status_text(status))};
  }
  if (!body) return WallFailed{base::format("Read body: {}", body.error())};
  if (body->empty()) return WallEmpty{};
  if (refusal) {
    // This is the third way to learn that a slot is empty, after a 404 and an empty body. For
    // example, a successful status with a "not_found" refusal gives `WallEmpty`, and with a local
    // avatar present the plan becomes an upload.
    if (refusal->reason == "not_found") return WallEmpty{};
    return WallFailed{base::format("Server error frame {}: {}", refusal->reason, refusal->detail)};
  }
  return WallCopy{*body};
}

SyncPlan plan_startup_sync(const WallAnswer& wall, std::optional<std::int64_t> local_time) {
  // A failed read ends the plan. Taking it for an empty slot could upload an older local picture
  // over a newer server copy.
  if (const auto* failed = std::get_if<WallFailed>(&wall)) return *failed;
  if (std::holds_alternative<WallEmpty>(wall)) {
    if (local_time) return SyncUpload{"Server empty"};
    return SyncNothing{};
  }
  const auto server_time = avatar_doc_created_at(std::get<WallCopy>(wall).document);
  // Without a local time the server copy is adopted even if it has no timestamp. The zeros only
  // fill the fields: the caller reads the times just when `local_present` is true.
  if (!local_time) return SyncAdopt{false, server_time.value_or(0), 0};
  if (!server_time) return SyncUpload{"Server copy has no timestamp"};
  // With a local time of 200, a server time of 100 leads to an upload, 300 to adoption, and 200 to
  // no action.
  if (*server_time < *local_time) return SyncUpload{base::format("Local newer ({} > {})", *local_time, *server_time)};
  if (*server_time > *local_time) return SyncAdopt{true, *server_time, *local_time};
  return SyncInSync{};
}

std::expected<void, std::string> read_avatar_delete_reply(std::uint16_t status,
                                                          const std::expected<base::Bytes, std::string>& body,
                                                          const std::optional<service_client::ZemkRefusal>& refusal) {
  // The refusal comes first here, so its reason is reported even with a failing status. A 404 has
  // no special meaning for a delete and is returned as an error.
  if (refusal) return std::unexpected(base::format("{}: {}", refusal->reason, refusal->detail));
  if (!service_client::zemk_status_ok(status)) {
    return std::unexpected(base::format("Server returned {}", avatar_status_text(status)));
  }
  if (!body) return std::unexpected(base::format("avatar_delete body: {}", body.error()));
  return {};
}

}  // namespace qorvat::avatar
