#pragma once
// The picked avatar's worker: the picture prepared, shown, encoded, cached as the
// own vault copy, uploaded to the new pin's wall slot, published as scoped
// content for the fleet and the friends, and the old pin's slot deleted only
// after the upload succeeded. Its outcome is in the log; the body of a worker
// thread of its own.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/avatar/avatar_jobs.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::attachments {

struct PickedAvatarJob {
  base::Bytes file;
  std::array<std::uint8_t, 32> identity_seed{};
  std::optional<zemk::DeviceSigner> device;  // when a session is up
  std::optional<std::array<std::uint8_t, 32>> handle_proof;
  std::optional<std::array<std::uint8_t, 64>> new_pin;
  std::optional<std::array<std::uint8_t, 64>> old_pin;  // when one was set before
  std::vector<std::array<std::uint8_t, 32>> readers;    // the fleet key, then the friends' fan-out addresses
  std::optional<std::string> name;
};

// `show` gets the picture as 256 × 256 RGB bytes (each sample × 255 + 0.5,
// clamped, truncated) before it is encoded, so the display keeps it whatever
// follows.
void process_picked_avatar(const avatar::AvatarService& service, PickedAvatarJob job, yelb::DeviceVault& vault,
                           const std::function<void(base::Bytes)>& show);

}  // namespace qorvat::attachments
