// The add-device screen through the application's render: the anchor without
// a words box, the counter's colour and digits, the nearby rows (only heard
// devices, at most the id block's eight), the bound phase, the status colours
// and the back label; the orb standing clear above the title.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/frame_stages.hpp"
#include "qorvat/ui/qorvat_app/render/screens/add_device_screen.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "settings_page_testing.hpp"
#include "text_testing.hpp"
#include "vimra/host/chrome_frame.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

// The colour expected of the counter at 0, 22 and 24 words, and of the heading over the nearby
// rows; at 23 the counter must leave it for the accent.
constexpr std::uint32_t kFaintText = 0x40000000u;

// Starts each test on the add-device screen with a live session and no status text, so a status
// line or a nearby row appears only where a test puts it in. Tests change the app's state first
// and then call frame(); what they check is what that frame drew.
class AddDeviceScreen : public testing::SettingsPageTest {
 protected:
  void SetUp() override {
    SettingsPageTest::SetUp();
    app->live_session.emplace();
    app->screen = Screen::add_device();
    app->add_device_status.clear();
    // The tests reach through the words box and count row ids up from the base, so a missing box
    // or an unset base ends the set-up here instead of giving misleading failures later.
    ASSERT_TRUE(app->pair_words_box);
    ASSERT_NE(app->blocks.nearby_row_hit_base, host::kNoHit);
  }
  // Replaces the whole text instead of adding to it, so calling it with 22, 23 and 24 in a loop
  // gives just those counts. The words are joined without spaces: two of them read WordWord.
  void type(std::size_t words) {
    std::string text;
    for (std::size_t i = 0; i < words; ++i) text += "Word";
    app->pair_words_box->replace_text(text);
  }
  void add_nearby(std::string name, bool beacon, bool lan) {
    NearbyDevice d;
    d.name = std::move(name);
    // The fill byte is the list's size before the push plus one: the first device gets 1, the
    // ninth 9, so devices within a test differ in their keys.
    d.key = base::testing::filled(static_cast<std::uint8_t>(app->nearby_devices.size() + 1));
    d.beacon_seen = beacon;
    d.lan_seen = lan;
    app->nearby_devices.push_back(std::move(d));
  }
  // Finds the rows by the ending of their text, in the order they were drawn. The pointers lead
  // into runs, so ask again after a new frame instead of keeping them.
  std::vector<const vimra::text::DrawnRun*> nearby_rows() const {
    std::vector<const vimra::text::DrawnRun*> out;
    for (const auto& r : runs) {
      if (r.text.ends_with("   \u00b7 nearby")) out.push_back(&r);
    }
    return out;
  }
};

TEST_F(AddDeviceScreen, WithoutAWordsBoxTheScreenHangsFromTheFixedAnchor) {
  // With the box gone the layout falls back to an anchor at 0.45 of the height and a unit of 40.
  // At a height of 600 that is 270: the title at 170, the counter at 314 and the hint at 350.8.
  app->pair_words_box.reset();
  frame();
  const float h = static_cast<float>(viewport.height);
  const auto* title = run("Add a device");
  ASSERT_NE(title, nullptr);
  EXPECT_FLOAT_EQ(title->y, 0.45f * h - 100);
  EXPECT_FLOAT_EQ(title->size, 34);
  const auto* counter = run("0 / 23");
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->colour, kFaintText);
  EXPECT_FLOAT_EQ(counter->y, 0.45f * h + 34 + 10);
  // No status, nothing nearby: the hint follows the counter.
  const auto* hint = run("tap the orb to cancel");
  ASSERT_NE(hint, nullptr);
  // 34, 38 and 8.8 are 0.85, 0.95 and 0.22 of that unit of 40, the same steps that the test with a
  // quiet device takes from the live anchor.
  EXPECT_FLOAT_EQ(hint->y, 0.45f * h + 34 + 38 + 8.8f);
  EXPECT_NE(run("Type the words shown on the new device"), nullptr);
}

TEST_F(AddDeviceScreen, TheCounterLightsAtExactlyTwentyThreeWords) {
  struct Case {
    std::size_t words;
    std::string text;
    std::uint32_t colour;
  };
  // 24 is in the table to show that the accent needs an exact match: one word too many turns the
  // counter faint again, just as one too few does.
  for (const Case& c : {Case{22, "22 / 23", kFaintText}, Case{23, "23 / 23", theme::kAccent}, Case{24, "24 / 23", kFaintText}}) {
    type(c.words);
    frame();
    const auto* counter = run(c.text);
    ASSERT_NE(counter, nullptr) << c.text;
    EXPECT_EQ(counter->colour, c.colour) << c.text;
  }
  // In base 12, 23 is 1 × 12 + 11, so both the count and the total become two digits. The scope
  // opens after the loop, which leaves the decimal cases alone.
  testing::BaseScope dozenal(12);
  type(23);
  frame();
  EXPECT_NE(run("\x11\x1B / \x11\x1B"), nullptr) << "one and eleven";
}

TEST_F(AddDeviceScreen, OnlyHeardDevicesAreOfferedAndTheirRowsAnswer) {
  // Listed but heard neither by beacon nor on the LAN: it must give no row and no heading.
  add_nearby("Quiet Otter", false, false);
  frame();
  EXPECT_EQ(run("or tap the nearby device asking to join:"), nullptr);
  EXPECT_TRUE(nearby_rows().empty());
  const float anchor = add_device_anchor(*app, static_cast<float>(viewport.height)).cy;
  const float r = add_device_anchor(*app, static_cast<float>(viewport.height)).unit;
  // The hint follows the counter directly, so a device that isn't offered doesn't take up any
  // space either.
  EXPECT_FLOAT_EQ(run("tap the orb to cancel")->y, anchor + 0.85f * r + 0.95f * r + 0.22f * r);

  // One device has only the beacon flag and the other only the LAN flag, so either one alone must
  // be enough for a row.
  add_nearby("Loud Heron", true, false);
  add_nearby("Near Lynx", false, true);
  frame();
  const auto* heading = run("or tap the nearby device asking to join:");
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->colour, kFaintText);
  const auto rows = nearby_rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->text, "Loud Heron   \u00b7 nearby");
  EXPECT_EQ(rows[1]->text, "Near Lynx   \u00b7 nearby");
  const host::HitId base = app->blocks.nearby_row_hit_base;
  // Ids count the rows drawn, not the places in nearby_devices: Loud Heron is at index 1 there,
  // behind the quiet device, yet answers with base + 0.
  EXPECT_EQ(hit_at(rows[0]->x, rows[0]->y), base);
  EXPECT_EQ(hit_at(rows[1]->x, rows[1]->y), base + 1);
  EXPECT_EQ(rows[0]->weight, 500);

  // The weight is chosen while drawing, so the hover is set first and shows in the next frame, on
  // that row alone.
  app->hovered_hit = base + 1;
  frame();
  EXPECT_EQ(nearby_rows()[1]->weight, 700);
  EXPECT_EQ(nearby_rows()[0]->weight, 500);
}

TEST_F(AddDeviceScreen, NineHeardDevicesGiveEightRows) {
  for (int i = 0; i < 9; ++i) add_nearby("Device " + std::to_string(i), true, false);
  // A tall window, so that a ninth row would be missing because of the limit and not for lack of
  // room.
  resize(900, 1400);
  frame();
  const auto rows = nearby_rows();
  ASSERT_EQ(rows.size(), 8u);
  // The first eight in list order, 0 to 7, keep their rows; the last one added is left out.
  EXPECT_EQ(run("Device 8   \u00b7 nearby"), nullptr);
  const host::HitId base = app->blocks.nearby_row_hit_base;
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(hit_at(rows[i]->x, rows[i]->y), base + i);
  // Nothing below the last row carries the next block's first id.
  for (std::size_t y = 0; y < viewport.height; ++y) {
    // Looks at every pixel, as a stray row could be anywhere. The assertion ends the test at the
    // first hit instead of reporting thousands.
    for (std::size_t x = 0; x < viewport.width; ++x) ASSERT_NE(hit(x, y), base + 8) << x << "," << y;
  }
}

TEST_F(AddDeviceScreen, OnceBoundOnlyTheFinishRemains) {
  // A heard device and a full set of 23 words would normally give a row and a lit counter, so
  // their absence below comes from device_bound.
  add_nearby("Loud Heron", true, true);
  type(23);
  app->device_bound = true;
  app->add_device_status = "Bound Loud Heron \u2014 did it turn green?";
  frame();
  EXPECT_EQ(run("23 / 23"), nullptr);
  EXPECT_TRUE(nearby_rows().empty());
  EXPECT_EQ(run("or tap the nearby device asking to join:"), nullptr);
  const host::HitId box = app->pair_words_box->id;
  for (std::size_t y = 0; y < viewport.height; y += 2) {
    // The words box still exists and keeps its id, but must no longer take a press. Every second
    // pixel both ways is enough to find an area of its size.
    for (std::size_t x = 0; x < viewport.width; x += 2) ASSERT_NE(hit(x, y), box);
  }
  ASSERT_NE(run("Confirm only once the new device shows it's in"), nullptr);
  const auto* finish = run("Yes, it's green \u2014 finish");
  ASSERT_NE(finish, nullptr);
  EXPECT_EQ(finish->colour, theme::kAccent);
  const AddDeviceAnchor a = add_device_anchor(*app, static_cast<float>(viewport.height));
  EXPECT_FLOAT_EQ(finish->y, a.cy);
  EXPECT_EQ(hit_at(finish->x, finish->y), app->blocks.finish_add_hit);
  EXPECT_EQ(run("Bound Loud Heron \u2014 did it turn green?")->colour, theme::kAccent);

  // Finishing: neither instruction nor finish label.
  app->device_add_busy = true;
  // device_bound is still set, so the busy flag alone takes the instruction and the finish label
  // away.
  frame();
  EXPECT_EQ(run("Confirm only once the new device shows it's in"), nullptr);
  EXPECT_EQ(run("Yes, it's green \u2014 finish"), nullptr);
  EXPECT_NE(run("tap the orb to cancel"), nullptr);
}

TEST_F(AddDeviceScreen, StatusColourFollowsThePhaseAndTheBackLabelAnswers) {
  app->add_device_status = "matching Able\u2026";
  frame();
  ASSERT_NE(run("matching Able\u2026"), nullptr);
  EXPECT_EQ(run("matching Able\u2026")->colour, theme::kTextStrong);
  // The text stays the same between the two frames; having a matched device is what changes the
  // colour.
  app->matched_device = base::testing::filled(0x09);
  frame();
  EXPECT_EQ(run("matching Able\u2026")->colour, theme::kEmphasis);

  const auto* back = run("\u2039 Contacts");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(hit_at(back->x + 4, back->y), app->blocks.panel_back_hit);
}

TEST_F(AddDeviceScreen, TheBackLabelStandsBelowTheChromesBadgeAndTitle) {
  ASSERT_TRUE(app->chrome);
  frame();
  const auto* back = run("\u2039 Contacts");
  ASSERT_NE(back, nullptr);
  // A run's y is taken as its middle, so half the size above it is the top edge: size 16 at y 60
  // starts at 52.
  EXPECT_GE(back->y - 0.5f * back->size, host::title_strip_bottom(*app->chrome));
  EXPECT_EQ(hit_at(back->x + 4, back->y), app->blocks.panel_back_hit);
}

TEST_F(AddDeviceScreen, TheOrbEndsAboveTheTitle) {
  frame();
  const auto* title = run("Add a device");
  ASSERT_NE(title, nullptr);
  const std::size_t w = viewport.width, h = viewport.height;
  const BackdropPlaces free = backdrop_places(w, h);
  // Checks that the test means something: without a floor the orb would reach into the title in
  // this window.
  ASSERT_GT(free.orb_y + free.orb_radius, title->y - title->size) << "this window would put the title over the orb";
  // The same window with the floor the app asks for, which backdrop_places uses as the lowest
  // point of the disc.
  const BackdropPlaces at = backdrop_places(w, h, orb_floor(*app, h));
  EXPECT_LE(at.orb_y + at.orb_radius, title->y - title->size + 0.01f);
  EXPECT_FLOAT_EQ(at.orb_y - at.orb_radius, free.orb_y - free.orb_radius) << "the disc keeps its top";
  EXPECT_LT(at.logo_top + at.logo_height, static_cast<std::int64_t>(title->y - title->size)) << "the logo moves with it";
  // The Launch screen's orb keeps its place.
  app->screen = Screen::launch(LaunchStatus::Idle);
  EXPECT_EQ(orb_floor(*app, h), std::nullopt);
}

TEST(BackdropPlaces, AFloorCutsTheDiscFromBelowOnly) {
  const BackdropPlaces free = backdrop_places(1280, 800);
  const float top = free.orb_y - free.orb_radius, bottom = free.orb_y + free.orb_radius;
  struct Case {
    float floor, radius;
  };
  // A floor at or under the disc's bottom changes nothing. One 100 below the top leaves a disc 100
  // high, so radius 50, and one above the top leaves radius 0 instead of a negative one.
  for (const Case& c : {Case{bottom + 50, free.orb_radius}, Case{bottom, free.orb_radius}, Case{top + 100, 50},
                        Case{top - 10, 0}}) {
    const BackdropPlaces at = backdrop_places(1280, 800, c.floor);
    EXPECT_FLOAT_EQ(at.orb_radius, c.radius) << c.floor;
    if (c.radius > 0) EXPECT_FLOAT_EQ(at.orb_y - at.orb_radius, top) << c.floor;
    // With the floor above the top the disc has shrunk to a point that may lie at the old top,
    // hence the larger of the two as the limit.
    EXPECT_LE(at.orb_y + at.orb_radius, std::max(c.floor, top) + 0.01f) << c.floor;
    // The wave rows stay centred on the orb as it moves up. Both terms are cut to whole numbers
    // before the subtraction, and the expectation has to do the same.
    EXPECT_EQ(at.wave_y0, static_cast<std::int64_t>(at.orb_y) - static_cast<std::int64_t>(at.wave_rows / 2)) << c.floor;
  }
}

}  // namespace
}  // namespace qorvat::ui
