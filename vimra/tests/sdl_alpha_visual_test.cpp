// Choosing the X11 visual that keeps a transparent window's alpha.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "sdl/alpha_visual.hpp"

namespace vimra::sdl {
namespace {

// The fields are id, depth, whether it is true colour, and the red, green and blue masks.
constexpr VisualCandidate kDefault24{0x21, 24, true, 0xFF0000, 0xFF00, 0xFF};
constexpr VisualCandidate kArgb{0x5E, 32, true, 0xFF0000, 0xFF00, 0xFF};

TEST(AlphaVisual, TheFirstThirtyTwoBitTrueColourVisualWithAnAlphaByte) {
  struct Case {
    const char* name;
    std::vector<VisualCandidate> visuals;
    std::optional<std::uint64_t> want;
  };
  // The bits that the three masks leave free in 32 decide. Masks 0xFF000000, 0xFF0000 and 0xFF00
  // leave the low byte, which will do; the ten-bit masks leave only two bits, and 0xFF000000,
  // 0xFF00 and 0xFF leave a byte between the colours, so both are refused.
  const Case cases[] = {
      {"no visuals", {}, std::nullopt},
      {"the default visual alone", {kDefault24, {0x22, 24, false, 0xFF0000, 0xFF00, 0xFF}}, std::nullopt},
      {"after the default visual", {kDefault24, kArgb}, 0x5E},
      {"the first of two", {kArgb, {0x60, 32, true, 0xFF0000, 0xFF00, 0xFF}}, 0x5E},
      {"direct colour", {{0x61, 32, false, 0xFF0000, 0xFF00, 0xFF}}, std::nullopt},
      {"alpha in the low byte", {{0x62, 32, true, 0xFF000000, 0xFF0000, 0xFF00}}, 0x62},
      {"blue first", {{0x66, 32, true, 0xFF, 0xFF00, 0xFF0000}}, 0x66},
      {"ten bits a channel leave two", {{0x63, 32, true, 0x3FF00000, 0xFFC00, 0x3FF}}, std::nullopt},
      {"masks beyond 32 bits", {{0x64, 32, true, 0xFF00000000, 0xFF00, 0xFF}}, std::nullopt},
      {"alpha between the colours", {{0x65, 32, true, 0xFF000000, 0xFF00, 0xFF}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pick_alpha_visual(c.visuals), c.want) << c.name;
}

}  // namespace
}  // namespace vimra::sdl
