#pragma once
// Where things lie in a block file. Banded layout: blocks 0-3 hold root records,
// then `band` spine bands of 2^ring blocks each, then the tract. Legacy layout:
// one band of spine slots from block 0, the tract right behind it.

#include <cstdint>

namespace belmistrad {

inline constexpr std::uint64_t kRootSlots = 4;
// The ring exponent of every ring this engine creates (256 spine slots), and
// the only one a vault's layout may name: the fence needs four spines in the
// ring, and the mirror heal reads bands of this size.
inline constexpr std::uint8_t kDefaultRing = 8;
// Ring exponents a spine block may carry.
inline constexpr std::uint8_t kMinRing = 1;
inline constexpr std::uint8_t kMaxRing = 32;

inline constexpr std::uint64_t ring_slots(std::uint8_t ring) { return std::uint64_t{1} << ring; }

// A new vault's spine bands, and the laps the ring stays in each.
inline constexpr std::uint64_t kFormatBands = 2;
inline constexpr std::uint64_t kFormatStay = 16;

// Root record slot of root generation `gen`.
inline constexpr std::uint64_t root_slot(std::uint64_t gen) { return gen % kRootSlots; }

// First block of spine band `k` in the banded layout.
inline constexpr std::uint64_t band_base(std::uint64_t k, std::uint8_t ring) {
  return kRootSlots + k * ring_slots(ring);
}

// First tract block of a banded file with `bands` bands.
inline constexpr std::uint64_t banded_tract_start(std::uint64_t bands, std::uint8_t ring) {
  return band_base(bands, ring);
}

// First tract block of a legacy file.
inline constexpr std::uint64_t legacy_tract_start(std::uint8_t ring) { return ring_slots(ring); }

// Slot, and block, of the spine of generation `gen` in a band starting at `base`.
inline constexpr std::uint64_t spine_slot(std::uint64_t gen, std::uint8_t ring) {
  return gen & (ring_slots(ring) - 1);
}
inline constexpr std::uint64_t spine_block(std::uint64_t base, std::uint64_t gen,
                                           std::uint8_t ring) {
  return base + spine_slot(gen, ring);
}

// Device block of tract position `pos`.
inline constexpr std::uint64_t tract_block(std::uint64_t tract_start, std::uint64_t pos) {
  return tract_start + pos;
}

}  // namespace belmistrad
