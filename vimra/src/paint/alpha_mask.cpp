/*
 * Creates coverage masks whose pixel count must equal width times height, and checks that a mask
 * has the same dimensions as the buffer it is used with. A bad size at creation is returned as an
 * error, whereas a mismatch at use is fatal.
 */
#include "vimra/paint/alpha_mask.hpp"

#include "base/fatal.hpp"
#include "base/format.hpp"

namespace vimra::paint {
namespace {

// Decimal digits of a 128-bit product (std::format has no 128-bit integers here).
std::string decimal(unsigned __int128 v) {
  std::string out;
  // The body runs at least once, so zero prints as "0".
  do {
    out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return out;
}

}  // namespace

std::expected<AlphaMask, std::string> AlphaMask::make(std::vector<std::uint8_t> pixels,
                                                      std::size_t width, std::size_t height) {
  // The 128-bit product can't wrap, so huge dimensions can't match a small buffer by accident.
  const unsigned __int128 area = static_cast<unsigned __int128>(width) * height;
  if (area != pixels.size()) {
    return std::unexpected(base::format("AlphaMask: pixels.len() ({}) != width * height ({} * {} = {})",
                                       pixels.size(), width, height, decimal(area)));
  }
  return AlphaMask(std::move(pixels), width, height);
}

void require_mask_fits(const AlphaMask* mask, std::size_t width, std::size_t height) {
  // A null mask means no masking and passes.
  if (mask != nullptr && (mask->width() != width || mask->height() != height)) {
    base::fatal(base::format("AlphaMask dimensions {}×{} don't match buffer {}×{}", mask->width(),
                             mask->height(), width, height));
  }
}

}  // namespace vimra::paint
