/*
 * Derives small facts for the screens: how many distinct devices were seen recently, how far wall
 * time lies from consensus time, and what to call a fleet device. Both store-level counts hold the
 * store's lock while one shared routine walks its rows. The clock offset exists only once the time
 * base has a fit, and a device name falls back to generated words when the settings hold no usable
 * one.
 */
#include "qorvat/ui/qorvat_app/render/screen_facts.hpp"

#include <algorithm>
#include <limits>

#include "base/encoding.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/pair.hpp"

namespace qorvat::ui {
namespace {

std::int64_t saturate(__int128 v) noexcept {
  return static_cast<std::int64_t>(std::clamp<__int128>(v, std::numeric_limits<std::int64_t>::min(),
                                                        std::numeric_limits<std::int64_t>::max()));
}

// True for empty text as well, since all_of holds over no characters.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; });
}

}  // namespace

std::uint64_t count_recent_devices(std::span<const network::zemk::StoredPeer> rows, std::int64_t now,
                                   const std::optional<network::zemk::Key32>& excluded) {
  std::uint64_t n = 0;
  const network::zemk::Key32* last = nullptr;
  for (const network::zemk::StoredPeer& row : rows) {
    if (!network::zemk::peer_seen_recently(now, row.seen)) continue;
    if (excluded && row.record.device_key == *excluded) continue;
    // Compares with the last counted key alone, so rows of one device must stand together: A, A, B
    // gives 2, but A, B, A gives 3. Skipped rows leave last as it was.
    if (last == nullptr || *last != row.record.device_key) ++n;
    last = &row.record.device_key;
  }
  return n;
}

std::uint64_t recent_peer_count(network::zemk::PeerStore& store) {
  const std::int64_t now = store.time().now_ticks();
  auto locked = store.lock();
  return count_recent_devices(locked.rows(), now);
}

std::uint64_t recent_peer_count_excluding(network::zemk::PeerStore& store, const network::zemk::Key32& own) {
  const std::int64_t now = store.time().now_ticks();
  auto locked = store.lock();
  return count_recent_devices(locked.rows(), now, own);
}

ClockOffset clock_offset_of(std::int64_t consensus, std::uint64_t uncertainty_ns, std::int64_t wall_ticks) noexcept {
  const __int128 offset = static_cast<__int128>(consensus) - wall_ticks;
  // Multiplying before dividing keeps fractions of a second: 500'000'000 ns becomes half of
  // ticks_per_second, where dividing first would give 0.
  const __int128 unc =
      static_cast<__int128>(uncertainty_ns) * qxd::OrvenTime::ticks_per_second / 1'000'000'000;
  return {saturate(offset), saturate(unc)};
}

std::optional<ClockOffset> clock_offset(network::TimeBase& time_base, base::Clock& wall) {
  const std::optional<network::ClockFit> fit = time_base.fit();
  if (!fit) return std::nullopt;
  const network::TimeBaseReading reading = time_base.now(time_base.mono_ticks());
  return clock_offset_of(reading.time, reading.uncertainty_ns, qxd::OrvenTime::now(wall));
}

std::string fleet_device_name(const std::array<std::uint8_t, 32>& device_id,
                              const std::array<std::uint8_t, 32>& identity_value,
                              const storage::FleetSettings* settings) {
  if (settings != nullptr) {
    const std::string key = settings_key::fleet_name(device_id);
    if (const auto value = settings->get(key)) {
      // A stored value that is not a string, or is blank, falls through to the generated words;
      // other text is returned untrimmed.
      if (auto text = (*value)->as_string(); text && !blank(*text)) return std::move(*text);
    }
  }
  return zemk::device_name_words(device_id, identity_value);
}

}  // namespace qorvat::ui
