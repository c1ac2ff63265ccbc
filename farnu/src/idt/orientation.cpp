/*
 * Reads the orientation from an Exif block, turns it into a view operation, and splits interleaved
 * RGB samples into planes through lookup tables. The orientation is only recorded as a parameter
 * here; no pixels are moved.
 */
#include "farnu/orientation.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>

#include "base/fatal.hpp"
#include "farnu/tiff_tags.hpp"

namespace farnu {

std::optional<std::uint16_t> exif_orientation(base::ByteView exif) {
  if (exif.size() < 8) return std::nullopt;
  bool little_endian = false;
  if (exif[0] == 'M' && exif[1] == 'M' && exif[2] == 0 && exif[3] == 42) {
    little_endian = false;
  } else if (exif[0] == 'I' && exif[1] == 'I' && exif[2] == 42 && exif[3] == 0) {
    little_endian = true;
  } else {
    return std::nullopt;
  }
  const std::uint64_t offset = tiff_u32(exif.data() + 4, !little_endian);
  // Comparing by subtraction, after the offset is known to lie within the block, leaves room for
  // the 2-byte entry count without any sum that could wrap.
  if (offset > exif.size() || exif.size() - offset < 2) return std::nullopt;
  const std::uint16_t count = tiff_u16(exif.data() + offset, !little_endian);
  EntryRange range{.next = 0, .end = count};
  return find_exif_orientation(range, offset, exif, little_endian);
}

std::optional<ViewTransform> orientation_view_transform(std::uint16_t orientation) {
  // Orientation 1 is upright and needs no operation, so it gives the same empty result as values
  // outside 1 to 8.
  if (orientation < 2 || orientation > 8) return std::nullopt;
  return ViewTransform{
      .space = "qxd_rgb_linear",
      .ops = {ViewOp{.name = "orientation",
                     .idt_class = qxd::IdtClass::technical,
                     .params = {static_cast<float>(orientation)}}},
  };
}

void split_rgb_through_luts(std::span<const std::uint16_t> samples, const ChannelLuts& luts,
                            std::span<std::uint16_t> r, std::span<std::uint16_t> g, std::span<std::uint16_t> b) {
  const std::size_t pixels = samples.size() / 3;
  base::ensure(samples.size() % 3 == 0 && r.size() == pixels && g.size() == pixels && b.size() == pixels,
               "split_rgb_through_luts: planes do not match the samples");
  for (const auto& t : luts.tables) {
    // Together with the clamp in the loop this keeps each lookup inside its table, so a max_code
    // of 4095 needs at least 4096 entries.
    base::ensure(t.size() > luts.max_code, "split_rgb_through_luts: a table is shorter than max_code + 1");
  }
  const std::uint32_t max_code = luts.max_code;
  const std::uint16_t* tr = luts.tables[0].data();
  const std::uint16_t* tg = luts.tables[1].data();
  const std::uint16_t* tb = luts.tables[2].data();
  const std::uint16_t* in = samples.data();
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixels), [&](const tbb::blocked_range<std::size_t>& part) {
    for (std::size_t j = part.begin(); j != part.end(); ++j) {
      // Codes above max_code take the last valid entry: with 4095, a sample of 5000 reads index
      // 4095. Each pixel writes only its own index, so the parallel ranges need no lock.
      r[j] = tr[std::min<std::uint32_t>(in[3 * j], max_code)];
      g[j] = tg[std::min<std::uint32_t>(in[3 * j + 1], max_code)];
      b[j] = tb[std::min<std::uint32_t>(in[3 * j + 2], max_code)];
    }
  });
}

}  // namespace farnu
