/*
 * Runs the avatar exchanges between the local vault and the ZEMK service. Uploading starts from
 * the vault entry, opens it with the identity seed and seals the picture again under the pin's
 * key, so the entry must exist first; startup sync, pin rotation and name republishing all go
 * through that one path. In the other direction, startup sync and recovery bring the server copy
 * back into the vault. A contact's picture is sought in the vault, then in the friend's scoped
 * slot, then on the wall, with a cached scoped copy as the last resort.
 */
#include "qorvat/avatar/avatar_jobs.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "primitives/ed25519.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/storage/scoped_publish.hpp"
#include "qorvat/storage/sealed_values.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"
#include "yelb/error.hpp"
#include "zemk/blob_service.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/scoped.hpp"

namespace qorvat::avatar {
namespace {

using logging::LogValue;

void info(std::string_view message, std::string value) {
  logging::log_record(logging::Level::info, message, {LogValue::of_text(std::move(value))});
}
void info(std::string_view message) { logging::log_record(logging::Level::info, message, {}); }

// At most 256 bytes of a body, printable ASCII kept and the rest shown as '?'.
std::string body_text(base::ByteView body) {
  std::string out;
  for (std::uint8_t c : body.first(std::min<std::size_t>(body.size(), 256))) {
    out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  return out;
}

// The halves of a pin have separate jobs. Bytes 0 to 31 are the key that opens the picture and the
// name, and bytes 32 to 63 give the slot text. Get and delete requests are built from the second
// half alone.
Key32 pin_key(Pin64 pin) { return pin.first<32>(); }

// The own vault item, when present and readable.
std::optional<base::Bytes> vault_item(yelb::DeviceVault& vault, Seed32 seed) {
  // A read error and a missing entry look the same to the caller. Code that has to report the
  // error calls `vault.get` itself.
  auto got = vault.get(avatar_entry(seed));
  if (!got || !*got) return std::nullopt;
  return std::move(**got);
}

std::optional<Avatar> decode_square(base::ByteView av1, Av1Decoder& decoder) { return decode_avatar_bytes(av1, decoder); }

// What the friend's reader slot points at now.
struct ScopedNow {
  // `unreachable` is the default, so each early `return {}` in the slot reader means it. Only
  // `fresh` comes with `av1` filled; for `unchanged` the caller uses the copy it already has.
  enum class State : std::uint8_t { unreachable, unchanged, fresh } state = State::unreachable;
  std::array<std::uint8_t, 32> content_slot{};
  base::Bytes av1;
};

// Reads in two hops. The blob in the reader slot opens to a capsule whose first 32 bytes name the
// content slot and whose next 32 are the key to the blob stored there. `job.fanout` must be set
// before the call, since it supplies the reader bytes.
ScopedNow read_scoped_slot(const AvatarService& service, const ContactAvatarJob& job,
                           const std::optional<std::array<std::uint8_t, 32>>& cached_slot) {
  const base::Bytes label = storage::avatar_scope_label(job.storage_seed);
  const auto reader = std::span<const std::uint8_t, 32>(*job.fanout);
  const auto reader_blob = zemk::zemk_blob_get(service.endpoint, storage::scoped_slot_name(zemk::scoped_slot_id(reader, label)));
  if (!reader_blob || !*reader_blob) return {};
  auto capsule = zemk::open_scoped_slot(reader, label, **reader_blob);
  if (!capsule) return {};
  ScopedNow now;
  std::copy_n(capsule->span().begin(), 32, now.content_slot.begin());
  // A matching content slot saves the second download. This relies on a new picture being
  // published under a new content slot; one written into the same slot would not be noticed.
  if (cached_slot && *cached_slot == now.content_slot) {
    now.state = ScopedNow::State::unchanged;
    return now;
  }
  const auto content = zemk::zemk_blob_get(service.endpoint, storage::scoped_slot_name(now.content_slot));
  if (!content || !*content) return {};
  const auto key = std::span<const std::uint8_t, 32>(capsule->span().subspan<32, 32>());
  auto av1 = primitives::open_box(key, **content, now.content_slot);
  // Content that does not open counts as unreachable, so the caller moves on to the wall or its
  // cached copy.
  if (!av1) return {};
  now.state = ScopedNow::State::fresh;
  now.av1 = std::move(*av1);
  return now;
}

std::expected<service_client::HttpReply, std::string> post_avatar_get(const AvatarService& service,
                                                                      std::string_view slot_text) {
  auto doc = build_avatar_get(slot_text, *service.clock);
  if (!doc) return std::unexpected(base::format("Build avatar_get: {}", doc.error()));
  auto reply = service_client::zemk_request(service.endpoint, *doc);
  if (!reply) return std::unexpected(base::format("Network error: {}", reply.error()));
  return reply;
}

}  // namespace

std::expected<std::string, std::string> upload_own_avatar(const AvatarService& service, const AvatarOwner& owner,
                                                          Pin64 pin, std::optional<std::string_view> name,
                                                          yelb::DeviceVault& vault) {
  // Read directly rather than through `vault_item`, so that a vault failure and an absent avatar
  // give different error texts.
  auto stored = vault.get(avatar_entry(owner.identity_seed));
  if (!stored) return std::unexpected(base::format("Failed to read avatar from vault: {}", yelb::yelb_error_fmt(stored.error())));
  if (!*stored) return std::unexpected(std::string("No local avatar to upload"));
  const std::string slot = avatar_slot_text(pin);
  auto sealed = avatar_pixels_field(**stored);
  if (!sealed) return std::unexpected(std::move(sealed.error()));
  auto av1 = open_avatar_with_seed(*sealed, owner.identity_seed);
  if (!av1) return std::unexpected(std::move(av1.error()));
  // `build_avatar_delete` derives its signing key from the same two seeds. A delete is therefore
  // signed with the upload's key only when it comes from the same device and identity.
  const auto signing = handle_avatar_seed(owner.device.ed25519().seed(), owner.identity_seed);
  auto signed_avatar = build_signed_avatar_doc(*av1, pin_key(pin), signing.span(), name, *service.clock);
  // The opened picture is wiped before the build result is checked, so the failure path clears it
  // too.
  base::wipe(*av1);
  if (!signed_avatar) return std::unexpected(std::move(signed_avatar.error()));
  // Membership has to be established before the put is built and sent. The returned value is not
  // used further, but a failure ends the upload.
  auto member = zemk::establish_fleet_membership(service.endpoint, owner.device.ed25519(), owner.handle_proof,
                                                 owner.identity_seed, *service.clock);
  if (!member) return std::unexpected(std::move(member.error().message));

  qxd::QxdBuilder b(*service.clock);
  b.add_section(avatar_put_section(slot, owner.handle_proof, *signed_avatar));
  auto request = qxd::build_signed_with_eggs(b, owner.device, qxd::egg_scheme_mask(owner.device));
  if (!request) {
    // The error records the step that failed. Any step other than `build` means the document was
    // built and the signing went wrong, which selects the message.
    const bool built = request.error().step != qxd::SignedBuildError::Step::build;
    return std::unexpected(base::format(built ? "Sign avatar_put QXD: {}" : "Build avatar_put QXD: {}", request.error().text));
  }
  auto reply = service_client::zemk_request(service.endpoint, *request);
  if (!reply) return std::unexpected(base::format("Failed to upload avatar: {}", reply.error()));
  // The refusal is looked for before the status is judged, so a refused upload reports the
  // service's reason and detail even when the status is also a failure.
  if (auto refusal = service_client::read_zemk_reply(reply->body, service.endpoint.service_key)) {
    return std::unexpected(base::format("Avatar upload rejected by ZEMK {}: {}", refusal->reason, refusal->detail));
  }
  if (!service_client::zemk_status_ok(reply->status)) {
    return std::unexpected(
        base::format("Avatar upload failed: {} - {}", avatar_status_text(reply->status), body_text(reply->body)));
  }
  info("Avatar: Uploaded to ZEMK (key: {}...)", slot.substr(0, 8));
  return slot;
}

WallAnswer fetch_wall_slot(const AvatarService& service, std::string_view slot_text) {
  auto reply = post_avatar_get(service, slot_text);
  if (!reply) return WallFailed{std::move(reply.error())};
  // The reply reader takes a body or a read error. The transport has already succeeded here, so
  // this always holds a body. Only the body is moved out, and `reply->status` stays valid for the
  // next line.
  const std::expected<base::Bytes, std::string> body(std::move(reply->body));
  return read_avatar_get_reply(reply->status, body, service_client::read_zemk_reply(*body, service.endpoint.service_key));
}

// Returns a record only when a server copy was adopted and gave a picture or a name. After an
// upload, when nothing had to be done, and on failure the result is empty and the outcome is only
// logged.
std::optional<OwnAvatarRecord> startup_avatar_sync(const AvatarService& service, const AvatarOwner& owner, Pin64 pin,
                                                   std::optional<std::string_view> name, yelb::DeviceVault& vault) {
  std::optional<std::int64_t> local_time;
  // The time stays empty when there is no entry and also when the entry has no readable creation
  // time. The plan treats both as having no local copy.
  if (auto local = vault_item(vault, owner.identity_seed)) local_time = avatar_doc_created_at(*local);
  const WallAnswer wall = fetch_wall_slot(service, avatar_slot_text(pin));
  const SyncPlan plan = plan_startup_sync(wall, local_time);

  // Each branch below sets either `failed` or `closing`, never both, and the last log line depends
  // on that. A new branch must keep to it.
  std::optional<std::string> failed;
  std::optional<OwnAvatarRecord> record;
  std::string_view closing;
  if (const auto* upload = std::get_if<SyncUpload>(&plan)) {
    info("Avatar sync: {}, uploading local", upload->reason);
    auto uploaded = upload_own_avatar(service, owner, pin, name, vault);
    if (uploaded) closing = "Avatar: local newer \u2014 published to ZEMK (startup sync)";
    else failed = base::format("Upload failed: {}", uploaded.error());
  } else if (const auto* adopt = std::get_if<SyncAdopt>(&plan)) {
    const ServerCacheResult cached =
        cache_server_avatar(std::get<WallCopy>(wall).document, owner.identity_seed, pin_key(pin), vault, *service.clock);
    if (!cached.cached) {
      failed = adopt->local_present ? "Server copy newer but failed to decode, not caching"
                                    : "Server copy failed to decode, not caching";
    } else {
      if (adopt->local_present) {
        logging::log_record(logging::Level::info, "Avatar sync: Server newer ({} > {}), caching",
                            {LogValue::of_signed(adopt->server_time), LogValue::of_signed(adopt->local_time)});
      } else {
        info("Avatar sync: No local avatar, caching server copy");
      }
      closing = "Avatar: ZEMK copy newer \u2014 adopted it (startup sync)";
      OwnAvatarRecord r;
      // The picture is decoded from the entry just written, not from the wall document. If that
      // read or decode fails, the record can still carry the name.
      if (auto stored = vault_item(vault, owner.identity_seed)) {
        if (auto picture = open_and_decode_avatar(*stored, owner.identity_seed, *service.decoder)) r.picture = std::move(*picture);
      }
      r.name = cached.name;
      if (r.picture || r.name) record = std::move(r);
    }
  } else if (std::holds_alternative<SyncInSync>(plan)) {
    closing = "Avatar: already in sync with ZEMK";
  } else if (std::holds_alternative<SyncNothing>(plan)) {
    closing = "Avatar: nothing to sync (startup)";
  } else {
    // The one alternative left is `WallFailed`, which the planner passes through unchanged with
    // its text.
    failed = std::get<WallFailed>(plan).text;
  }
  if (failed) info("Avatar: startup ZEMK sync skipped/failed: {}", *failed);
  else info(closing);
  return record;
}

ContactAvatarRecord fetch_contact_avatar(const AvatarService& service, const ContactAvatarJob& job,
                                         yelb::DeviceVault& vault) {
  ContactAvatarRecord out;
  out.contact_id = job.contact_id;
  const yelb::EntryKey entry = avatar_entry(job.storage_seed);
  std::optional<base::Bytes> cached = vault_item(vault, job.storage_seed);
  // One entry key serves two forms, a scoped copy or a document sealed under the pin. Parsing it
  // as a scoped copy tells them apart and decides which route below may use it.
  const std::optional<ScopedAvatarCopy> scoped_cached = cached ? read_scoped_avatar_copy(*cached) : std::nullopt;

  // A scoped copy stands at once only when there is no reader slot to check it against.
  if (cached && (!scoped_cached || !job.fanout)) {
    if (auto picture = load_contact_avatar(job.pin, out.name, *cached, *service.decoder)) {
      out.picture = std::move(*picture);
      return out;
    }
  }
  if (job.fanout) {
    // With a cached scoped copy, its content slot goes along for comparison. For example, if slot
    // A is cached and the reader slot still names A, the state is `unchanged` and the cached AV1
    // is decoded; if it names B, the new content is downloaded and replaces the entry.
    ScopedNow now = read_scoped_slot(service, job, scoped_cached ? std::optional(scoped_cached->content_slot) : std::nullopt);
    if (now.state == ScopedNow::State::unchanged) {
      out.picture = decode_square(scoped_cached->av1, *service.decoder);
      if (out.picture) return out;
    } else if (now.state == ScopedNow::State::fresh) {
      if (auto picture = decode_square(now.av1, *service.decoder)) {
        // Written only after the picture has decoded, so undecodable content does not replace a
        // usable entry. A failed write is logged and the picture is still returned.
        auto put = vault.put(entry, encode_scoped_avatar_copy({now.content_slot, now.av1}));
        if (!put) info("AVATAR: scoped cache write failed: {}", yelb::yelb_error_fmt(put.error()));
        info("AVATAR: fetched from our scoped slot");
        out.picture = std::move(*picture);
        // The sealed entry tried earlier may have set a name even though its picture failed. A
        // scoped copy carries no name, so that leftover is cleared.
        out.name.reset();
        return out;
      }
    }
  }
  // The scoped copy, when the slot could not be read and the wall gives nothing newer.
  auto scoped_fallback = [&]() -> ContactAvatarRecord {
    if (scoped_cached) out.picture = decode_square(scoped_cached->av1, *service.decoder);
    return out;
  };
  if (pin_is_zero(job.pin)) return scoped_fallback();

  // The entry is read again because `vault_item` hides errors, and here a failed read is logged. A
  // scoped copy is passed over: it is not sealed under the pin, and testing it with the pin's key
  // would end in its eviction.
  auto again = vault.get(entry);
  if (!again) {
    info("Avatar: vault read failed: {}", yelb::yelb_error_fmt(again.error()));
  } else if (*again && !read_scoped_avatar_copy(**again)) {
    info("Avatar: Loading from local vault (pinned)");
    if (auto picture = open_avatar(**again, pin_key(job.pin), *service.decoder)) {
      out.picture = std::move(*picture);
      out.name = open_avatar_name(**again, pin_key(job.pin));
      return out;
    }
    // An entry stored under an earlier pin also ends up here, since the current key does not open
    // it. After the eviction control falls through to the wall, and a successful fetch fills the
    // entry again.
    info("Avatar: cached bytes failed to decode, evicting poisoned vault entry");
    (void)vault.delete_entry(entry);
  }

  const std::string slot = avatar_slot_text(job.pin);
  info("Avatar: Fetching pinned contact avatar from ZEMK ({}...)", slot.substr(0, 8));
  auto reply = post_avatar_get(service, slot);
  if (!reply) return scoped_fallback();
  if (!service_client::zemk_status_ok(reply->status)) {
    info("Avatar: ZEMK fetch failed ({})", avatar_status_text(reply->status));
    return scoped_fallback();
  }
  // A refusal can arrive with a successful status, so the body is checked for one before it is
  // treated as an avatar document.
  if (service_client::read_zemk_reply(reply->body, service.endpoint.service_key)) return scoped_fallback();
  auto picture = open_avatar(reply->body, pin_key(job.pin), *service.decoder);
  if (!picture) return scoped_fallback();
  out.name = open_avatar_name(reply->body, pin_key(job.pin));
  // The document is stored whole and still sealed under the pin's key, and only once its picture
  // has decoded. The next call can then open it with the same pin without using the network.
  auto put = vault.put(entry, reply->body);
  if (!put) info("Avatar: cache write failed: {}", yelb::yelb_error_fmt(put.error()));
  out.picture = std::move(*picture);
  return out;
}

std::optional<OwnAvatarRecord> recover_own_avatar(const AvatarService& service, Seed32 identity_seed, Pin64 pin,
                                                  yelb::DeviceVault& vault) {
  const std::string slot = avatar_slot_text(pin);
  info("Avatar: recovering own avatar from the wall ({}...)", slot.substr(0, 8));
  auto reply = post_avatar_get(service, slot);
  if (!reply) return std::nullopt;
  if (!service_client::zemk_status_ok(reply->status)) {
    info("Avatar: own-avatar fetch failed ({})", avatar_status_text(reply->status));
    return std::nullopt;
  }
  if (service_client::read_zemk_reply(reply->body, service.endpoint.service_key)) return std::nullopt;
  OwnAvatarRecord record;
  record.name = open_avatar_name(reply->body, pin_key(pin));
  auto sealed = avatar_pixels_field(reply->body);
  // When the pixels field is missing, its error moves into `av1`, so the single check below covers
  // both a missing field and a failed open.
  auto av1 = sealed ? storage::open_avatar_wrapper(*sealed, pin_key(pin)) : std::move(sealed);
  if (!av1) {
    info("Avatar: own-avatar decrypt failed: {}", av1.error());
  } else {
    // The picture is sealed again under the identity seed, the form in which uploads expect the
    // own entry. A failed write does not stop the picture from being decoded and returned.
    auto cached = cache_avatar_in_vault(*av1, identity_seed, vault, *service.clock);
    if (!cached) info("Avatar: own-avatar vault rewrite failed: {}", cached.error().text);
    record.picture = decode_square(*av1, *service.decoder);
  }
  // Either part is enough. If the picture cannot be decrypted but the name can be read, the record
  // holds the name alone.
  if (!record.picture && !record.name) return std::nullopt;
  return record;
}

std::expected<void, std::string> delete_avatar_slot(const AvatarService& service, const primitives::Ed25519KeyPair& device,
                                                    Seed32 identity_seed, Pin64 old_pin) {
  // A zero pin stands for no published slot, so there is nothing to delete and the call succeeds
  // without a request.
  if (pin_is_zero(old_pin)) return {};
  auto doc = build_avatar_delete(device.seed(), identity_seed, old_pin, *service.clock);
  if (!doc) return std::unexpected(std::move(doc.error()));
  auto reply = service_client::zemk_request(service.endpoint, *doc);
  if (!reply) return std::unexpected(base::format("avatar_delete request: {}", reply.error()));
  const std::expected<base::Bytes, std::string> body(std::move(reply->body));
  return read_avatar_delete_reply(reply->status, body, service_client::read_zemk_reply(*body, service.endpoint.service_key));
}

void rotate_avatar_pin(const AvatarService& service, const AvatarOwner& owner, Pin64 new_pin, Pin64 old_pin,
                       std::optional<std::string_view> name, yelb::DeviceVault& vault) {
  // The new slot is filled before the old one is deleted. If the upload fails the function returns
  // at once and the old slot stays in place; the reverse order could leave no copy on the wall.
  auto uploaded = upload_own_avatar(service, owner, new_pin, name, vault);
  if (!uploaded) {
    return info("AVATAR: pin-rotate upload failed (old slot left serving, pin dangling until the next set): {}",
                uploaded.error());
  }
  info("AVATAR: re-uploaded under the rotated pin (removal heal)");
  auto deleted = delete_avatar_slot(service, owner.device.ed25519(), owner.identity_seed, old_pin);
  if (deleted) info("AVATAR: old wall slot deleted — departed device's pin is dead");
  else info("AVATAR: old slot delete failed (orphan blob remains): {}", deleted.error());
}

void republish_avatar_name(const AvatarService& service, const AvatarOwner& owner, Pin64 pin,
                           std::optional<std::string_view> name, yelb::DeviceVault& vault) {
  // The name travels in the same signed document as the picture, so changing it means uploading
  // both again. The pin is unchanged, and so is the slot.
  auto uploaded = upload_own_avatar(service, owner, pin, name, vault);
  if (!uploaded) return info("AVATAR: name republish skipped ({})", uploaded.error());
  info("AVATAR: wall blob republished with the current preferred name");
}

}  // namespace qorvat::avatar
