/*
 * Derives a repeatable colour from a 32-byte id. Each attempt hashes the id into two coordinates
 * and maps them to a linear colour; the first candidate in range both before and after gamut
 * conversion is encoded. Nothing random or stored takes part, so equal ids give equal colours.
 * party_colour_key reduces two byte strings to an id of the size party_colour takes.
 */
#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "primitives/blake3.hpp"
#include "qorvat/ui/colour_convert/colour_convert.hpp"
#include "qorvat/ui/qorvat_app/render/colours/chroma.hpp"

namespace qorvat::ui {
namespace {

constexpr double kSlack = 1e-6;
constexpr double kHalfRootThree = 0.8660254;

bool within_unit_slack(double v) { return v >= -kSlack && v <= 1.0 + kSlack; }

// The first 8 bytes (little-endian) of BLAKE3("colour sample {which} {attempt}" ‖ id) over 2^64.
double colour_sample_unit(char which, int attempt, std::span<const std::uint8_t, 32> id) {
  std::array<std::uint8_t, 64> msg{};
  const std::string prefix = std::string("colour sample ") + which + ' ' + std::to_string(attempt);
  // The prefix is at most 14 + 1 + 1 + 2 = 18 bytes, as attempts stay below 64. With the 32-byte
  // id that makes 50, inside the 64-byte buffer; a longer prefix must still fit.
  std::memcpy(msg.data(), prefix.data(), prefix.size());
  std::memcpy(msg.data() + prefix.size(), id.data(), id.size());
  const auto digest = primitives::blake3_one_block(base::ByteView(msg.data(), prefix.size() + id.size()));
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | digest[static_cast<std::size_t>(i)];
  return static_cast<double>(v) / 18446744073709551616.0;
}

}  // namespace

std::uint32_t party_colour(std::span<const std::uint8_t, 32> id) {
  std::array<double, 3> out{0.5, 0.5, 0.5};
  bool found = false;
  for (int attempt = 0; attempt < 64 && !found; ++attempt) {
    // A unit sample of 0.5 maps to 0, and x = y = 0 gives mid grey; the range runs to about 0.866
    // either way.
    const double x = (2.0 * colour_sample_unit('a', attempt, id) - 1.0) * kHalfRootThree;
    const double y = (2.0 * colour_sample_unit('b', attempt, id) - 1.0) * kHalfRootThree;
    const std::array<double, 3> pqr{0.5 + 0.5275747 * x + 0.009627057 * y, 0.5 - 0.84950864 * x + 0.005978741 * y,
                                    0.5 - 0.9999358 * y};
    const std::array<double, 3> mixed = apply_gamut(pqr);
    if (std::ranges::all_of(pqr, within_unit_slack) && std::ranges::all_of(mixed, within_unit_slack)) {
      out = mixed;
      found = true;
    }
  }
  // After 64 refused attempts the starting grey is used, converted like the other candidates.
  if (!found) out = apply_gamut(out);
  return opaque_painter_colour(encode_linear(out[0]), encode_linear(out[1]), encode_linear(out[2]));
}

std::array<std::uint8_t, 32> party_colour_key(base::ByteView first, base::ByteView second) {
  primitives::Blake3 hasher;
  hasher.update(first);
  hasher.update(second);
  return hasher.finalize();
}

}  // namespace qorvat::ui
