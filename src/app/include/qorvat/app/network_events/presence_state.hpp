#pragma once
// What the presence handlers keep in the application from pass to pass: the
// eras our peers advertise, lanes whose peer is stuck, each peer device's last
// testimony of how many rows it holds (and how often we served it again), the
// rows already served again once, the devices that matched no contact, and the
// focus claim a sibling holds. Beside them the seams to the code that rotates
// our lane and builds ceremony offers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/network/wire/clutch_frames.hpp"
#include "qorvat/types/id32_hash.hpp"
#include "qorvat/app/lifecycle/lane_status.hpp"

namespace qorvat::app {

struct AppState;

using PresenceKey = std::array<std::uint8_t, 32>;

// The lower-case hex of a key's first 4 bytes, as the logs name keys.
std::string key8(std::span<const std::uint8_t, 32> key);

// A chains record and one peer device: the key of the per-device tables.
struct ChainsDevice {
  PresenceKey chains_id{};
  PresenceKey device_key{};
  friend bool operator==(const ChainsDevice&, const ChainsDevice&) = default;
};
struct ChainsDeviceHash {
  std::size_t operator()(const ChainsDevice& k) const noexcept;
};

struct EraAdvert {
  std::uint64_t era_index = 0;
  std::uint32_t era_tag = 0;
  friend bool operator==(const EraAdvert&, const EraAdvert&) = default;
};

// Consecutive stall recoveries of one chains record at the same peer tip.
struct StuckLane {
  std::int64_t tip = 0;
  std::uint8_t repeats = 0;
};

// A peer device's last word on a conversation's rows, and how many times the
// re-serve stage served it since that word changed.
struct ReserveTestimony {
  PresenceKey rows_digest{};
  std::int64_t tip = 0;
  std::uint32_t row_count = 0;
  std::uint8_t serve_count = 0;
};
inline constexpr std::uint8_t kReserveServeCap = 16;

// A row served again once: its chains record and its time.
struct ReservedRow {
  PresenceKey chains_id{};
  std::int64_t orven_time = 0;
  friend bool operator==(const ReservedRow&, const ReservedRow&) = default;
};
struct ReservedRowHash {
  std::size_t operator()(const ReservedRow& r) const noexcept;
};

// A sibling's claim of the clearer role for a conversation.
struct HeldFocusClaim {
  PresenceKey token{};
  PresenceKey clearer{};
  std::int64_t osc = 0;
  friend bool operator==(const HeldFocusClaim&, const HeldFocusClaim&) = default;
};

struct PresenceSeams {
  // Rotates our lane of the chains: every pending dropped, a fresh label. None
  // when the chains have no label or may not rotate.
  std::function<std::optional<LaneRotation>(AppState&, types::FriendshipChains&)> rotate_own_lane;
  // Our full ceremony offer to the contact over its conversation token and our
  // party, with our ceremony keys, signed by this device, stamped `time`.
  std::function<std::expected<network::wire::BuiltClutchOffer, std::string>(AppState&, std::size_t contact, const types::Id32& our_party,
                                                       std::int64_t time)>
      build_clutch_offer;
};

inline constexpr std::size_t kPresenceDedupeCap = 64;

struct PresenceFields {
  std::unordered_map<ChainsDevice, EraAdvert, ChainsDeviceHash> era_adverts;
  std::unordered_map<types::Id32, StuckLane, types::Id32Hash> stuck_lanes;
  // Read by the re-serve stage, which adds to the serve counts.
  std::unordered_map<ChainsDevice, ReserveTestimony, ChainsDeviceHash> reserve_testimony;
  // Filled by the re-serve stage.
  std::unordered_set<ReservedRow, ReservedRowHash> reserved_rows;
  // Devices whose presence matched no contact, logged once each.
  std::unordered_set<PresenceKey, types::Id32Hash> presence_dedupe;
  std::optional<HeldFocusClaim> held_focus_claim;
  PresenceSeams presence_seams;
};

}  // namespace qorvat::app
