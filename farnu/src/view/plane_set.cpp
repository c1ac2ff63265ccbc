/*
 * Turns interleaved 8-bit pixels into separate 16-bit planes through lookup tables, and wraps
 * three finished planes as a document. The two public decoders differ only in whether the channels
 * share a table; both run the same parallel loop, which also multiplies by alpha when pixels have
 * four channels. Sizes that disagree go to base::ensure and are not returned as errors.
 */
#include "farnu/plane_set.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "base/fatal.hpp"

namespace farnu {

namespace {

// (v a + 127) / 255 for v below 2^16 and a below 2^8: a multiply and a shift, exact
// for every value below 2^32.
inline std::uint16_t premultiply(std::uint32_t v, std::uint32_t a) {
  // The 127 rounds to the nearest value: 1000 at alpha 128 gives 128127 / 255 = 502, and alpha 255
  // returns v unchanged. The largest x, 65535 x 255 + 127, is below 2^32, as the shift requires.
  const std::uint64_t x = std::uint64_t{v} * a + 127;
  return static_cast<std::uint16_t>((x * 0x80808081ull) >> 39);
}

void decode_planes(std::span<std::uint16_t> r, std::span<std::uint16_t> g, std::span<std::uint16_t> b, unsigned n,
                   const ByteTable& tr, const ByteTable& tg, const ByteTable& tb, base::ByteView data) {
  const std::size_t pixels = r.size();
  base::ensure(n == 3 || n == 4, "decode_rgb8_planes: a pixel has 3 or 4 channels");
  base::ensure(g.size() == pixels && b.size() == pixels, "decode_rgb8_planes: the planes differ in length");
  // Dividing the byte count avoids a product that could wrap. Spare bytes are ignored: 10 bytes at
  // n = 3 cover 3 pixels.
  base::ensure(data.size() / n >= pixels, "decode_rgb8_planes: fewer bytes than the planes need");
  const std::uint8_t* in = data.data();
  // Each index writes only its own element in each plane, so the ranges need no locks.
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixels, 8192), [&](const tbb::blocked_range<std::size_t>& part) {
    if (n == 3) {
      for (std::size_t i = part.begin(); i != part.end(); ++i) {
        r[i] = tr[in[3 * i]];
        g[i] = tg[in[3 * i + 1]];
        b[i] = tb[in[3 * i + 2]];
      }
      return;
    }
    for (std::size_t i = part.begin(); i != part.end(); ++i) {
      // Alpha scales the table's output, not the coded byte, and does not pass through a table
      // itself.
      const std::uint32_t a = in[4 * i + 3];
      r[i] = premultiply(tr[in[4 * i]], a);
      g[i] = premultiply(tg[in[4 * i + 1]], a);
      b[i] = premultiply(tb[in[4 * i + 2]], a);
    }
  });
}

}  // namespace

void decode_rgb8_planes(std::span<std::uint16_t> r, std::span<std::uint16_t> g, std::span<std::uint16_t> b,
                        unsigned n, const ByteTable& table, base::ByteView data) {
  decode_planes(r, g, b, n, table, table, table, data);
}

void decode_rgb8_planes_per_channel(std::span<std::uint16_t> r, std::span<std::uint16_t> g,
                                    std::span<std::uint16_t> b, unsigned n, const std::array<ByteTable, 3>& tables,
                                    base::ByteView data) {
  decode_planes(r, g, b, n, tables[0], tables[1], tables[2], data);
}

qxd::VisualDocument build_rgb_plane_set(std::uint64_t width, std::uint64_t height, std::vector<std::uint16_t> planes,
                                        std::optional<ColourProfile> profile, std::uint8_t bit_depth) {
  std::uint64_t count = 0;
  // Both products are checked for overflow, since a wrapped count could match the length of a much
  // smaller vector.
  base::ensure(!__builtin_mul_overflow(width, height, &count) && !__builtin_mul_overflow(count, 3, &count) &&
                   planes.size() == count,
               "build_rgb_plane_set: the planes do not hold 3 x width x height values");
  qxd::VisualPlane plane;
  plane.name_a = "rgb";
  plane.name_b = "linear";
  plane.name_c = "0";
  plane.role = qxd::PlaneRole::display;
  plane.encoding = qxd::PlaneEncoding::linear;
  plane.width = width;
  plane.height = height;
  for (const char* name : {"R", "G", "B"}) plane.channels.push_back(qxd::PlaneChannel{name, std::nullopt});
  plane.black = {0.0f, 0.0f, 0.0f};
  // The levels span the full 16-bit range whatever bit_depth is; bit_depth is only recorded and
  // does not scale the samples.
  plane.white = {65535.0f, 65535.0f, 65535.0f};
  plane.depth = bit_depth;
  // The shape runs channel, row, column, so planes must hold all of R, then all of G, then all of
  // B.
  plane.samples = qxd::BitPackedTensor::from_u16_samples({3, height, width}, 16, planes);
  std::vector<std::uint16_t>().swap(planes);

  qxd::VisualDocument doc;
  doc.planes.push_back(std::move(plane));
  doc.characterization = std::move(profile);
  return doc;
}

}  // namespace farnu
