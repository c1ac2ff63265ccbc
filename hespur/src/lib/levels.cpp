#include "levels.hpp"

#include <algorithm>
#include <cmath>

namespace hespur::detail {

void settle_levels(RawImage& raw) {
  const double top = raw.bits_per_sample >= 64 ? std::ldexp(1.0, 64) : std::ldexp(1.0, raw.bits_per_sample) - 1.0;
  double white = std::min<double>(raw.white_level, top);
  if (!(white >= 0.0)) white = 0.0;  // a negative or NaN level from the file means nothing is significant
  raw.white_level = static_cast<float>(white);
  const double bits = std::ceil(std::log2(white + 1.0));
  const unsigned significant = static_cast<unsigned>(std::clamp(bits, 0.0, 255.0));
  raw.effective_bits = static_cast<std::uint8_t>(std::min<unsigned>(raw.bits_per_sample, significant));
}

}  // namespace hespur::detail
