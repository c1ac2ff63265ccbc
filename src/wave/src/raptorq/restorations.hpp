#pragma once
// Restorations from a few symbols, remembered across decoders: a voice window
// is restored from the same one or two ids, window after window, and the
// system those ids make is the same each time. What is kept is, for each
// missing source symbol (ascending), its coefficients over the symbols taken
// (in arrival order).

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qorvat::wave::raptorq {

// Restorations from at most this many symbols are remembered.
inline constexpr std::size_t kRememberedRestorationSymbols = 4;

using Restoration = std::vector<std::uint8_t>;  // missing x taken coefficients

// The restoration of a block of `k` source symbols from `esis`, if remembered.
std::shared_ptr<const Restoration> remembered_restoration(std::uint32_t k, std::span<const std::uint32_t> esis);
void remember_restoration(std::uint32_t k, std::span<const std::uint32_t> esis,
                          std::shared_ptr<const Restoration> restoration);

}  // namespace qorvat::wave::raptorq
