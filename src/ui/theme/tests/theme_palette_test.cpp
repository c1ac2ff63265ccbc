// The theme palette by name and value, and the dimming toward black.

#include <gtest/gtest.h>

#include <variant>

#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui::theme {
namespace {

using Value = std::variant<std::uint32_t, ButtonColours>;

// Builds the expected value of a two-colour entry. The leading `true` is part of the comparison,
// so the table's button entries must carry it too.
ButtonColours pair(std::uint32_t face, std::uint32_t second) { return {true, face, second}; }

// The values are written out as literals rather than taken from the theme's constants, so changing
// a constant fails here as surely as reordering the table. Some entries share a colour, NOTICE and
// DEGRADED among them, which is why names are compared as well.
TEST(ThemePalette, EveryEntryByNameInOrder) {
  const std::vector<std::pair<std::string_view, Value>> want = {
      {"NOTICE", 0xff0075f0u},
      {"UPDATE_BUTTON", pair(0xffb9cef5u, 0xff3874e3u)},
      {"ACTION_BUTTON", pair(0xffffbfe2u, 0xffff6fbeu)},
      {"HIGHLIGHT", 0xffc8ff01u},
      {"LIVE", 0xff4cff01u},
      {"WIPE_BUTTON", pair(0xffb3d5f0u, 0xff56a2dcu)},
      {"FLEET_BUTTON", pair(0xffc1c5eeu, 0xff737cd7u)},
      {"MUTED", 0xff7f7f7fu},
      {"DEGRADED", 0xff0075f0u},
      {"MARK", 0xffbf00e4u},
      {"PAPER", 0xffffffffu},
      {"SELECTED_FILL", 0xffffc3ecu},
      {"TINT", 0x00340d02u},
      {"ROUTE_LAN", 0xffff2b1fu},
      {"ROUTE_WAN", 0xffff10bbu},
      {"LINK_LAN", 0xffff0000u},
      {"LINK_DIRECT", 0xffc8ff01u},
      {"ROWS_OVERLAY", 0x30ff00ffu},
      {"ALERT", 0xffff0000u},
      {"ACTION_TEXT", 0xff0058edu},
      {"PANEL", 0xfff4f4f4u},
      {"CALL_RINGING_FACE", 0xffffacdcu},
      {"CALL_FACE", 0xffabebe5u},
      {"DIALOG", 0xffe9e3d8u},
      {"EMPHASIS", 0xff00c6afu},
      {"ROUTE_RELAY", 0xff0058edu},
      {"LINK_NO_ADDRESS", 0xff004becu},
      {"EDIT_STRIP", 0xffff00c8u},
      {"SOFT_BUTTON", 0xffd8d9a6u},
      {"CALL_RINGING_GLOW", 0xffffa1d1u},
      {"CALL_GLOW", 0xff9fdfdau},
      {"LINK_REACHABLE", 0xffff00e4u},
      {"UNREAD_RING", 0xff00ff01u},
      {"LINK_PROMPT", 0xff0cd7bfu},
      {"TEXT_STRONG", 0xff000000u},
      {"INK", 0xff0f0f0fu},
      {"LINK_OFFLINE", 0xffffffffu},
      {"ACCENT", 0xffff10bbu},
      {"MEDIA", 0xff004becu},
      {"CONFIRM_BUTTON", pair(0xffaaf5ebu, 0xff44e5d1u)},
      {"DISABLED_BUTTON", pair(0xffdbdbd7u, 0xffdbdbd7u)},
  };
  // Must stop the test on a mismatch, because the loop indexes both lists by the same `i`.
  ASSERT_EQ(palette().size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(palette()[i].name, want[i].first) << i;
    EXPECT_EQ(palette()[i].value, want[i].second) << want[i].first;
  }
  // The named constants the screens use are the table's.
  EXPECT_EQ(palette()[11].value, Value(kSelectedFill));
  // These positions count from 0 and move when an entry is inserted before them, so such a change
  // has to update the numbers here as well as the list above.
  EXPECT_EQ(palette()[37].value, Value(kAccent));
  EXPECT_EQ(palette()[40].value, Value(kDisabledButton));
}

// Channels rise toward 0xff as `keep` falls. In the last case 0xd8 is 216, its distance to 255 is
// 39, and 39 * 0.35 = 13.65 leaves 241.35, which rounds to 0xf1.
TEST(ThemePalette, NearBlack) {
  struct Case {
    std::uint32_t colour;
    float keep;
    std::uint32_t want;
  };
  const Case cases[] = {
      {0xff0f0f0fu, 1.0f, 0xff0f0f0fu},  // unchanged
      {0x12345678u, 0.0f, 0x12ffffffu},  // alpha kept, black on screen
      {0xff00ff00u, 0.5f, 0xff80ff80u},  // 127.5 rounds up; 0xff stays
      {0xffd8d9a6u, 0.35f, 0xfff1f2e0u},
  };
  for (const Case& c : cases) EXPECT_EQ(near_black(c.colour, c.keep), c.want) << std::hex << c.colour << " " << c.keep;
}

// The literal becomes the next float after 1, so the limit is checked as tightly as the type
// allows, while the first case above shows that exactly 1 is accepted. The pattern leaves open how
// many digits of the number are printed.
TEST(ThemePaletteDeathTest, AKeepAboveOneIsNotAFraction) {
  EXPECT_DEATH(near_black(0xff000000u, 1.0000001f), "near_black: keep 1.*is not a fraction");
}

}  // namespace
}  // namespace qorvat::ui::theme
