// Draws the orb and writes it as a Qxd document: section "image", field "data",
// a byte tensor [256, 256, 3] of red, green and blue as displayed. A point of
// light on a near-black field: a white core, a bluish glow around it and a warm,
// mostly vertical streak through it.
//
// Usage: orb_gen OUTPUT

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "qxd/builder.hpp"
#include "qxd/payloads.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace {

constexpr int kSide = 256;

struct Rgb {
  double r, g, b;
};

// Light reaching one point, x and y in [-1, 1] from the centre (y down).
Rgb light_at(double x, double y) {
  const double r2 = x * x + y * y;
  const double r = std::sqrt(r2);
  // The field: near black, a touch of blue.
  Rgb c{4.0, 5.0, 11.0};
  // The core: small and white.
  const double core = std::exp(-r2 / (2 * 0.035 * 0.035));
  // The glow: a wide, bluish halo with a long tail.
  const double glow = 0.9 * std::exp(-r / 0.16) + 0.25 * std::exp(-r / 0.45);
  // The streak: warm, narrow across, long along, tilted a little off vertical.
  const double tilt = 0.12;
  const double across = x * std::cos(tilt) - y * std::sin(tilt);
  const double along = x * std::sin(tilt) + y * std::cos(tilt);
  const double streak = std::exp(-(across * across) / (2 * 0.018 * 0.018)) * std::exp(-(along * along) / (2 * 0.42 * 0.42));
  c.r += 255.0 * core + 70.0 * glow + 235.0 * streak;
  c.g += 255.0 * core + 120.0 * glow + 150.0 * streak;
  c.b += 255.0 * core + 255.0 * glow + 70.0 * streak;
  return c;
}

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orb_gen OUTPUT\n");
    return 2;
  }
  std::vector<std::uint8_t> rgb;
  rgb.reserve(kSide * kSide * 3);
  for (int py = 0; py < kSide; ++py) {
    for (int px = 0; px < kSide; ++px) {
      const double x = (px + 0.5 - kSide / 2.0) / (kSide / 2.0);
      const double y = (py + 0.5 - kSide / 2.0) / (kSide / 2.0);
      const Rgb c = light_at(x, y);
      rgb.push_back(channel(c.r));
      rgb.push_back(channel(c.g));
      rgb.push_back(channel(c.b));
    }
  }
  qxd::QxdSection image("image");
  image.add_value("data", qxd::QxdType::tensor(qxd::Tensor({kSide, kSide, 3}, qxd::ElementList(std::move(rgb)))));
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  builder.add_section(std::move(image));
  auto doc = builder.build();
  if (!doc) {
    std::fprintf(stderr, "orb_gen: %s\n", doc.error().c_str());
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(doc->data(), 1, doc->size(), out) != doc->size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "orb_gen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
