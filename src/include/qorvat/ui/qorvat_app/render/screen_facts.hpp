#pragma once
// Live state turned into numbers and names for the screen: how many devices
// were heard from this week, how far the system clock is from the consensus
// time, and what a fleet device is called.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/clock.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/zemk/peer_store/peer_store.hpp"
#include "qorvat/storage/fleet_settings.hpp"

namespace qorvat::ui {

// Distinct device keys among the rows seen less than a week before `now`
// (rows of one device lie next to each other and count once), leaving out the
// rows of `excluded` when given.
std::uint64_t count_recent_devices(std::span<const network::zemk::StoredPeer> rows, std::int64_t now,
                                   const std::optional<network::zemk::Key32>& excluded = std::nullopt);

// The same over the store, at the time base's now, with its lock held.
std::uint64_t recent_peer_count(network::zemk::PeerStore& store);
std::uint64_t recent_peer_count_excluding(network::zemk::PeerStore& store, const network::zemk::Key32& own);

struct ClockOffset {
  std::int64_t offset = 0;       // ticks; positive when the system clock is behind
  std::int64_t uncertainty = 0;  // ticks
  friend bool operator==(const ClockOffset&, const ClockOffset&) = default;
};

// The consensus time minus the wall clock's time (both Orven ticks), and the
// uncertainty in ticks (nanoseconds × ticks per second / 10^9, truncated),
// worked in 128 bits and saturated to 64.
ClockOffset clock_offset_of(std::int64_t consensus, std::uint64_t uncertainty_ns, std::int64_t wall_ticks) noexcept;

// None until the time base has a fit; else its reading against `wall`'s clock.
std::optional<ClockOffset> clock_offset(network::TimeBase& time_base, base::Clock& wall);

// The device's custom name ("fleet.name." and its id in lower-case hex) when
// the settings hold a text that is not only blanks (returned as stored), else
// the two words derived from the id and the identity value.
std::string fleet_device_name(const std::array<std::uint8_t, 32>& device_id,
                              const std::array<std::uint8_t, 32>& identity_value,
                              const storage::FleetSettings* settings);

}  // namespace qorvat::ui
