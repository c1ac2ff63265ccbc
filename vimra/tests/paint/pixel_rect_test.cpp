#include "vimra/paint/pixel_rect.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vimra::paint {
namespace {

TEST(PixelRect, UnionRule) {
  const PixelRect empty{};
  const PixelRect a{2, 3, 5, 7};
  const PixelRect b{4, 1, 9, 4};
  const PixelRect flat{6, 6, 6, 9};  // empty, somewhere else
  EXPECT_EQ(unite(empty, a), a);
  EXPECT_EQ(unite(a, empty), a);
  EXPECT_EQ(unite(a, flat), a);
  EXPECT_EQ(unite(empty, flat), flat);  // an empty accumulator takes even an empty rectangle
  EXPECT_EQ(unite(a, b), (PixelRect{2, 1, 9, 7}));
  EXPECT_EQ(unite(std::optional<PixelRect>{}, flat), flat);
  EXPECT_EQ(unite(std::optional<PixelRect>{a}, b), (PixelRect{2, 1, 9, 7}));

  PixelRect damage{};
  grow(damage, a);
  grow(damage, flat);
  EXPECT_EQ(damage, a);
}

TEST(PixelRect, ClipRectSpan) {
  const PixelRect clip{10, 20, 100, 200};
  struct Case {
    std::int64_t x, y;
    std::size_t w, h;
    PixelRect want;
  };
  constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();
  const Case cases[] = {
      {15, 25, 10, 5, {15, 25, 25, 30}},
      {0, 0, 5, 5, {10, 20, 10, 20}},           // left of and above the clip: empty
      {-5, -5, 30, 40, {10, 20, 25, 35}},      // a negative start starts at the clip
      {-50, 30, 10, 1, {10, 30, 10, 31}},      // x + w < 0 collapses onto min_x
      {95, 195, 50, 50, {95, 195, 100, 200}},  // cut at the maxima
      {500, 500, 5, 5, {100, 200, 100, 200}},
      {20, 30, kHuge, kHuge, {20, 30, 100, 200}},  // no overflow in x + w
      {std::numeric_limits<std::int64_t>::min(), 30, kHuge, 1, {10, 30, 10, 31}},  // end still < 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clip_rect_span(clip, c.x, c.y, c.w, c.h), c.want) << c.x << "," << c.y;
  }
}

TEST(PixelRect, IntersectKeepsMinimumAtMostMaximum) {
  EXPECT_EQ(intersect({0, 0, 10, 10}, {5, 5, 20, 20}), (PixelRect{5, 5, 10, 10}));
  const PixelRect apart = intersect({0, 0, 10, 10}, {20, 20, 30, 30});
  EXPECT_TRUE(apart.empty());
  EXPECT_LE(apart.min_x, apart.max_x);
  EXPECT_LE(apart.min_y, apart.max_y);
}

}  // namespace
}  // namespace vimra::paint
