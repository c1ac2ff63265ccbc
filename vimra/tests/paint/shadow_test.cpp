#include "vimra/paint/shadow.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vimra::paint {
namespace {

constexpr std::uint32_t kCompositeOpaque = 0xFE808080;  // what the composite makes of opaque canvas

TEST(Shadow, DecayFollowsTheWindowSize) {
  struct Case {
    float harmonic, zoom;
    std::uint32_t decay;
  };
  const Case cases[] = {
      {800, 1, 232},  {100, 1, 96}, {400, 2, 232}, {1e9f, 1, 254},
      {0, 1, 96},     {-5, 1, 254}, {NAN, 1, 254}, {40, 1, 96},
  };
  for (const Case& c : cases) EXPECT_EQ(shadow_decay(c.harmonic, c.zoom), c.decay) << c.harmonic << " x" << c.zoom;
}

TEST(Shadow, VeilUnderAPixel) {
  EXPECT_EQ(shadow_under(0, 64), 0x40000000u);
  EXPECT_EQ(shadow_under(0x80123456, 64), 0xA0123456u);  // 128 + ((128 × 64) >> 8)
  EXPECT_EQ(shadow_under(0xFE808080, 128), 0xFF808080u);
  EXPECT_EQ(shadow_under(0xFF010203, 128), 0xFF010203u);
}

// A 1 × 2 window: the bottom-left walk gives up at once, so only the top-right
// anchor casts: down-right at full strength, up-left at half.
TEST(Shadow, RaysOfATinyWindow) {
  constexpr std::size_t kW = 30, kH = 30;
  for (bool focused : {true, false}) {
    std::vector<std::uint32_t> px(kW * kH, 0);
    px[10 * kW + 10] = kCompositeOpaque;
    px[11 * kW + 10] = kCompositeOpaque;
    draw_window_shadow(px, kW, {10, 10, 1, 2}, 800, 1, focused);
    const std::uint32_t s0 = focused ? 128 : 64;
    // Down-right from the anchor (10, 11): s0 on it, then × 232 / 256 per pixel.
    EXPECT_EQ(px[11 * kW + 10] >> 24, std::min<std::uint32_t>(255, 254 + ((2 * s0) >> 8)));
    std::uint32_t s = s0;
    for (std::size_t k = 1; k < 6; ++k) {
      s = (s * 232) >> 8;
      EXPECT_EQ(px[(11 + k) * kW + 10 + k], s << 24) << k;
    }
    if (focused) {
      EXPECT_EQ(px[12 * kW + 11], 116u << 24);
      EXPECT_EQ(px[13 * kW + 12], 105u << 24);
      EXPECT_EQ(px[14 * kW + 13], 95u << 24);
    }
    // Up-left from the anchor at half strength (s1 on the anchor itself): the
    // next pixels get s1 decayed once and twice, and no other ray.
    const std::uint32_t s1 = s0 / 2;
    EXPECT_EQ(px[10 * kW + 9], ((s1 * 232) >> 8) << 24);
    EXPECT_EQ(px[9 * kW + 8], ((((s1 * 232) >> 8) * 232) >> 8) << 24);
    EXPECT_EQ(px[10 * kW + 10], kCompositeOpaque) << "the top pixel lies on no ray";
  }
}

TEST(Shadow, NothingWithoutAPaintedTopRightDiagonal) {
  constexpr std::size_t kW = 60, kH = 60;
  std::vector<std::uint32_t> empty(kW * kH, 0);
  std::vector<std::uint32_t> px = empty;
  draw_window_shadow(px, kW, {10, 10, 30, 30}, 800, 1, true);
  EXPECT_EQ(px, empty);
  // A painted pixel off that diagonal changes nothing either.
  px[38 * kW + 11] = kCompositeOpaque;
  const std::vector<std::uint32_t> before = px;
  draw_window_shadow(px, kW, {10, 10, 30, 30}, 800, 1, true);
  EXPECT_EQ(px, before);
}

// A window with rounded corners, opaque inside and anti-aliased at the rim.
std::vector<std::uint32_t> rounded_window(std::size_t w, std::size_t h, int x0, int y0, int ww, int wh, int radius) {
  std::vector<std::uint32_t> px(w * h, 0);
  for (int y = y0; y < y0 + wh; ++y)
    for (int x = x0; x < x0 + ww; ++x) {
      const double cx = std::clamp(x + 0.5, double(x0 + radius), double(x0 + ww - radius));
      const double cy = std::clamp(y + 0.5, double(y0 + radius), double(y0 + wh - radius));
      const double dist = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const double cover = std::clamp(radius + 0.5 - dist, 0.0, 1.0);
      const auto a = static_cast<std::uint32_t>(cover * 254);
      if (a) px[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] = a << 24 | (a / 2) << 16 | (a / 2) << 8 | (a / 2);
    }
  return px;
}

TEST(Shadow, RoundedWindowIsDarkerRightAndBelow) {
  constexpr std::size_t kW = 400, kH = 300;
  constexpr int kX = 100, kY = 60, kWw = 200, kWh = 150;
  const std::vector<std::uint32_t> before = rounded_window(kW, kH, kX, kY, kWw, kWh, 16);
  for (bool focused : {true, false}) {
    std::vector<std::uint32_t> px = before;
    const float harmonic = 2.0f * kWw * kWh / (kWw + kWh);
    draw_window_shadow(px, kW, {kX, kY, kWw, kWh}, harmonic, 1, focused);
    auto band_alpha = [&](int x0, int y0, int x1, int y1) {
      std::uint64_t sum = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += px[static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)] >> 24;
      return sum;
    };
    const std::uint64_t right = band_alpha(kX + kWw, kY + 30, kX + kWw + 12, kY + kWh - 30);
    const std::uint64_t left = band_alpha(kX - 12, kY + 30, kX, kY + kWh - 30);
    const std::uint64_t below = band_alpha(kX + 30, kY + kWh, kX + kWw - 30, kY + kWh + 12);
    const std::uint64_t above = band_alpha(kX + 30, kY - 12, kX + kWw - 30, kY);
    EXPECT_GT(left, 0u);
    EXPECT_GT(above, 0u);
    EXPECT_GT(right, left) << focused;
    EXPECT_GT(below, above) << focused;
    // The rounded corners are followed: the corner pixels outside the curve get
    // shadow too, and inside the window no colour changes.
    EXPECT_GT(px[static_cast<std::size_t>(kY + kWh - 1) * kW + kX + kWw - 1] >> 24, 0u);
    std::size_t changed_far = 0;
    for (std::size_t y = 0; y < kH; ++y)
      for (std::size_t x = 0; x < kW; ++x) {
        const std::size_t i = y * kW + x;
        ASSERT_EQ(px[i] & 0xFFFFFF, before[i] & 0xFFFFFF) << x << "," << y;
        ASSERT_GE(px[i] >> 24, before[i] >> 24);
        // Rays of strength at most 128 decaying by 232/256 die within 50 pixels.
        const long dx = std::max({0L, long(kX) - long(x), long(x) - (kX + kWw - 1)});
        const long dy = std::max({0L, long(kY) - long(y), long(y) - (kY + kWh - 1)});
        if (std::max(dx, dy) > 50 && px[i] != before[i]) ++changed_far;
      }
    EXPECT_EQ(changed_far, 0u);
  }
}

TEST(Shadow, WindowAtTheBackingEdgesStaysInside) {
  // Window rectangles reaching past every edge: every ray stops at the buffer.
  constexpr std::size_t kW = 50, kH = 40;
  struct Case {
    ShadowWindow win;
  };
  const Case cases[] = {{{-10, -10, 40, 30}}, {{20, 15, 40, 40}}, {{0, 0, 50, 40}}, {{-5, 10, 60, 20}}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> px(kW * kH, 0);
    for (std::size_t y = 0; y < kH; ++y)
      for (std::size_t x = 0; x < kW; ++x)
        if (long(x) >= c.win.x && long(x) < c.win.x + c.win.width && long(y) >= c.win.y &&
            long(y) < c.win.y + c.win.height)
          px[y * kW + x] = kCompositeOpaque;
    draw_window_shadow(px, kW, c.win, 800, 1, true);  // must not leave the buffer
    std::size_t shaded = 0;
    for (std::uint32_t p : px) shaded += (p >> 24) != 0 && (p >> 24) != 254;
    EXPECT_GT(shaded, 0u) << c.win.x << "," << c.win.y;
  }
}

}  // namespace
}  // namespace vimra::paint
