#pragma once
// The pinned-avatar fetch: once per contact and run, a contact's pinned avatar
// is fetched on a thread of its own (from the pair's scoped slot when this
// device and the contact share a fan-out pair address, otherwise from the
// service). This starter decides whether to start and gathers the job; the
// fetch itself is the avatar code's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "base/secret.hpp"

namespace yelb {
class DeviceVault;
}

namespace qorvat::app {
struct AppState;
struct AvatarReport;
}  // namespace qorvat::app

namespace qorvat::app::sync {

struct PinnedAvatarFetch {
  base::Sender<AvatarReport> results;
  std::array<std::uint8_t, 32> handle_proof{};
  std::array<std::uint8_t, 32> party_key{};
  std::array<std::uint8_t, 64> pin{};
  std::optional<base::Secret<32>> pair_address;  // the fan-out pair's, when there is one
  std::shared_ptr<yelb::DeviceVault> vault;
  base::EventWake wake;
};

// Nothing for a contact without a device key, one fetched already in this
// run, without the device vault, or with an all-zero pin and no pair address.
void spawn_pinned_avatar_fetch(AppState& app, std::size_t contact);

}  // namespace qorvat::app::sync
