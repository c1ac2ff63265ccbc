#pragma once
// The avatar's jobs against the discovery service, each the body of a worker
// thread of its own (they block on the service and the vault): uploading the own
// avatar to the wall, the start-up sync between the vault copy and the wall copy,
// a friend's avatar from the vault, the scoped slot or the wall, the own avatar
// recovered from the wall, and deleting a wall slot. What they find is returned
// for the caller to post to the UI thread.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/clock.hpp"
#include "qorvat/avatar/avatar_cache.hpp"
#include "qorvat/avatar/avatar_wall.hpp"
#include "service_client/zemk_calls.hpp"
#include "yelb/device_vault.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::avatar {

// Where the jobs' requests go, their clock and the decoder of the pictures.
struct AvatarService {
  service_client::ZemkEndpoint endpoint;
  base::Clock* clock = &base::system_clock();
  Av1Decoder* decoder = &avatar_av1_decoder();
};

// What this device publishes as: its signing keys, the identity seed (names the
// own vault copy, enters the handle-avatar key) and the handle proof.
struct AvatarOwner {
  zemk::DeviceSigner device;
  std::array<std::uint8_t, 32> identity_seed{};
  std::array<std::uint8_t, 32> handle_proof{};
};

// The vault copy re-signed under the pin's key and put on the pin's wall slot,
// after this device's fleet membership is established. The slot text, or the
// first failure: "Failed to read avatar from vault: {}", "No local avatar to
// upload", the opening's text, the membership's text, "Build avatar_put QXD: {}",
// "Sign avatar_put QXD: {}", "Failed to upload avatar: {}", "Avatar upload
// rejected by ZEMK {}: {}", "Avatar upload failed: {} - {}".
std::expected<std::string, std::string> upload_own_avatar(const AvatarService& service, const AvatarOwner& owner,
                                                          Pin64 pin, std::optional<std::string_view> name,
                                                          yelb::DeviceVault& vault);

// "avatar_get" of a slot, its answer read.
WallAnswer fetch_wall_slot(const AvatarService& service, std::string_view slot_text);

// The own picture and name for the UI thread.
struct OwnAvatarRecord {
  std::optional<Avatar> picture;
  std::optional<std::string> name;
};

// The start-up sync: the later creation time wins (plan_startup_sync); uploads the
// vault copy or adopts the wall copy, and logs one closing line. A record only
// when a wall copy was adopted and it gave a picture or a name.
std::optional<OwnAvatarRecord> startup_avatar_sync(const AvatarService& service, const AvatarOwner& owner, Pin64 pin,
                                                   std::optional<std::string_view> name, yelb::DeviceVault& vault);

// A friend's avatar job: the contact's storage seed (names its vault item and its
// scoped label), its 64-byte pin, its identifier and, when this device can
// compute it, the pair's fan-out address (the scoped slot's reader).
struct ContactAvatarJob {
  std::array<std::uint8_t, 32> storage_seed{};
  std::array<std::uint8_t, 64> pin{};
  std::array<std::uint8_t, 32> contact_id{};
  std::optional<std::array<std::uint8_t, 32>> fanout;
};
struct ContactAvatarRecord {
  std::optional<Avatar> picture;
  std::optional<std::string> name;
  std::array<std::uint8_t, 32> contact_id{};
};

// The friend's picture: a scoped copy in the vault stands only while the friend's
// reader slot still points at the content slot it came from (a new one is fetched
// and replaces it; an unreachable slot keeps it); any other vault copy first, then
// the scoped slot, then the wall slot of the pin. What the service gave is cached.
ContactAvatarRecord fetch_contact_avatar(const AvatarService& service, const ContactAvatarJob& job,
                                         yelb::DeviceVault& vault);

// The own avatar from the wall slot of the own pin, cached again in the vault;
// nothing when neither a picture nor a name came back.
std::optional<OwnAvatarRecord> recover_own_avatar(const AvatarService& service, Seed32 identity_seed, Pin64 pin,
                                                  yelb::DeviceVault& vault);

// Deletes the old pin's wall slot (nothing asked for an all-zero pin). Errors:
// "Build avatar_delete QXD: {}", "avatar_delete request: {}", and those of
// read_avatar_delete_reply.
std::expected<void, std::string> delete_avatar_slot(const AvatarService& service, const primitives::Ed25519KeyPair& device,
                                                    Seed32 identity_seed, Pin64 old_pin);

// The pin rotation's worker: the avatar uploaded under the new pin, then the old
// pin's slot deleted, so the pin a departed device knew leads nowhere. Logged
// only ("AVATAR: ..."); a failed upload leaves the old slot serving.
void rotate_avatar_pin(const AvatarService& service, const AvatarOwner& owner, Pin64 new_pin, Pin64 old_pin,
                       std::optional<std::string_view> name, yelb::DeviceVault& vault);

// The name republish's worker: the avatar uploaded again under the current pin so
// the wall copy carries the current display name. Logged only.
void republish_avatar_name(const AvatarService& service, const AvatarOwner& owner, Pin64 pin,
                           std::optional<std::string_view> name, yelb::DeviceVault& vault);

}  // namespace qorvat::avatar
