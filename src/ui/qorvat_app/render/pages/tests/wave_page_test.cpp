// The Wave page through the application's render: where the trim's tick and
// label sit and which step buttons answer, the rocker, the profiles shown with
// their "forget" ids, the measurement's state and its button, and the last
// wave's lines.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qorvat/text/number_format.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/wave_page.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "settings_page_testing.hpp"
#include "text_testing.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using testing::BaseScope;
using testing::glyphs;

// Each test starts on the Wave page, changes the application's state, calls frame() and reads the
// drawn text back from runs. A button is tested by pressing where its caption was drawn, so
// caption and hit area are checked together.
class WavePage : public testing::SettingsPageTest {
 protected:
  void SetUp() override {
    SettingsPageTest::SetUp();
    // Small enough that the whole page, six profiles and a summary included, lies in the window.
    resize(900, 700, 0.3f);
    show(SettingsPage::wave);
  }
  float b() const { return layout().body_size; }
  // Asks at the run's own origin which control answers there; kNoHit means the text is drawn but a
  // press does nothing.
  host::HitId hit_under(const vimra::text::DrawnRun& r) const { return hit_at(r.x, r.y); }
  std::size_t count_starting(std::string_view prefix) const {
    std::size_t n = 0;
    for (const auto& r : runs) n += r.text.starts_with(prefix) ? 1 : 0;
    return n;
  }
};

// The trim runs from -6 to 6. Each end must disable only the button that would step past it, and
// the cases at -5 and 5 show that one stop further in both buttons answer again.
TEST_F(WavePage, TheTrimTickSitsOnItsStopAndTheEndButtonsStop) {
  struct Case {
    std::int32_t trim;
    std::string label;  // the scale's arrow form
    std::string line;   // the status line's trim, in decimal
    bool quieter, louder;
  };
  // Zero takes the up arrow on the scale but no sign in the status line. Negative values there use
  // the minus sign U+2212, not a hyphen, so the expected strings must too.
  const std::vector<Case> cases = {
      {-6, "\u2193" + glyphs("6"), "\u22126", false, true},
      {-5, "\u2193" + glyphs("5"), "\u22125", true, true},
      {0, "\u2191" + glyphs("0"), "0", true, true},
      {5, "\u2191" + glyphs("5"), "+5", true, true},
      {6, "\u2191" + glyphs("6"), "+6", true, false},
  };
  // The scale is inset by 1.2 body sizes at both sides of the content column; x0 is the stop for
  // -6 and x1 the stop for 6.
  const float x0 = layout().content.x + 1.2f * b();
  const float x1 = layout().content.x + layout().content.w - 1.2f * b();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trim);
    app->earpiece_trim = c.trim;
    frame();
    const auto* label = run(c.label);
    ASSERT_NE(label, nullptr);
    // Thirteen stops make twelve equal gaps: -6 falls on x0, 0 halfway, and 5 at 11/12 of the way
    // to x1.
    EXPECT_NEAR(label->x, x0 + static_cast<float>(c.trim + 6) * (x1 - x0) / 12.0f, 0.01f);
    EXPECT_EQ(label->colour, theme::kAccent);
    ASSERT_NE(run_starting("earpiece trim " + c.line + " stops"), nullptr);
    ASSERT_TRUE(run("quieter") && run("louder"));
    EXPECT_EQ(hit_under(*run("quieter")), c.quieter ? page_hit(kWaveQuieterSlot) : host::kNoHit);
    EXPECT_EQ(hit_under(*run("louder")), c.louder ? page_hit(kWaveLouderSlot) : host::kNoHit);
  }
  // The end captions belong outside the scale, so they must start left of the first stop and right
  // of the last one.
  ASSERT_TRUE(run("quiet min") && run("loud max"));
  EXPECT_LT(run("quiet min")->x, x0);
  EXPECT_GT(run("loud max")->x, x1);
}

// In bases 10 and 16 the status line writes -3 with a minus sign, while in base 12 it switches to
// the arrow form. The scale's label keeps the arrow in all three.
TEST_F(WavePage, TheTrimLineFollowsTheBaseAndTheScaleDoesNot) {
  app->earpiece_trim = -3;
  for (const auto& [base, line] : std::vector<std::pair<std::uint8_t, std::string>>{
           {10, "\u22123"}, {16, "\u22123"}, {12, "\u2193" + glyphs("3")}}) {
    // Declared ahead of frame() because the page formats its numbers in the base in force while it
    // draws.
    BaseScope scope(base);
    frame();
    EXPECT_NE(run_starting("earpiece trim " + line + " stops"), nullptr) << int{base};
    EXPECT_NE(run("\u2193" + glyphs("3")), nullptr) << int{base};
  }
}

// The gain is in decibels and is shown as an amplitude share: 10^(-6.0206 / 20) is 0.5, so 50%. An
// absent, NaN or infinite gain has no share and reads "?", and gains above 0 are capped at 100%.
TEST_F(WavePage, TheRockerReadsTheRouteGainAsAShare) {
  struct Case {
    std::optional<float> gain;
    std::string want;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "?"},
      {std::numeric_limits<float>::quiet_NaN(), "?"},
      {std::numeric_limits<float>::infinity(), "?"},
      {0.0f, "100%"},
      {6.0f, "100%"},   // louder than full still reads full
      {-6.0206f, "50%"},  // 500 thousandths
      {-200.0f, "0%"},
  };
  for (const Case& c : cases) EXPECT_EQ(rocker_text(c.gain), c.want) << c.gain.value_or(-1);

  // The same gain now goes through the route service, which shows that the page joins trim, route
  // name and rocker in one line.
  app->services->audio_route().set("Earpiece", -6.0206f);
  frame();
  EXPECT_NE(run_starting("earpiece trim 0 stops \u00B7 route Earpiece \u00B7 rocker 50%"), nullptr);
}

TEST_F(WavePage, SixProfilesAtMostEachWithItsForget) {
  // With no profiles the page shows a notice in their place and offers nothing to forget.
  frame();
  EXPECT_NE(run_starting("no microphone measured yet"), nullptr);
  EXPECT_EQ(run("forget"), nullptr);

  app->mic_profile_rows.clear();
  // Seven rows are one more than the page lists, and the differing names and evidence counts tell
  // which rows were kept.
  for (int i = 0; i < 7; ++i) {
    app->mic_profile_rows.push_back({"mic " + std::to_string(i), 41.6f, 0.25f, static_cast<std::uint64_t>(i)});
  }
  // Both values lie outside their ranges on purpose: a voice of -3 must read 0, and a floor of 2.0
  // must read 100% rather than 200%.
  app->mic_profile_rows[0].voiced = -3.0f;
  app->mic_profile_rows[0].floor = 2.0f;
  frame();
  EXPECT_EQ(run_starting("no microphone measured yet"), nullptr);
  EXPECT_EQ(count_starting("mic "), 6u);
  // The rows are taken from the front, so the seventh is the one left out.
  EXPECT_EQ(run_starting("mic 6"), nullptr);
  EXPECT_NE(run("mic 0: voice 0 \u00B7 quiet 100% \u00B7 0 waves of evidence"), nullptr) << "clamped";
  // The voice level is rounded, 41.6 to 42, and the floor of 0.25 is written as a percentage.
  EXPECT_NE(run("mic 5: voice 42 \u00B7 quiet 25% \u00B7 5 waves of evidence"), nullptr);
  const auto forgets = runs_of("forget");
  ASSERT_EQ(forgets.size(), 6u);
  for (std::size_t k = 0; k < forgets.size(); ++k) {
    // The forget ids are consecutive from kWaveForgetSlot in row order, so the id alone tells
    // which profile a press means: row 3 answers with kWaveForgetSlot + 3.
    EXPECT_EQ(hit_under(*forgets[k]), page_hit(static_cast<host::HitId>(kWaveForgetSlot + k))) << k;
  }
}

TEST_F(WavePage, TheMeasurementShowsWhatItHeardAndWhenItCanRun) {
  frame();
  ASSERT_NE(run("measure now"), nullptr);
  EXPECT_EQ(hit_under(*run("measure now")), page_hit(kWaveMeasureSlot));
  EXPECT_EQ(run_starting("heard "), nullptr) << "no result yet";

  wave::VoiceMeasure& measure = app->services->voice_measure();
  // The third value decides the outcome: 600 is just enough for a stored result, and 599 below
  // gives "heard only the room" with the same level and quiet. The quiet of 0.125 prints as 12%,
  // not 13%.
  measure.finish(wave::VoiceMeasureResult{37, 0.125f, 600});
  frame();
  EXPECT_NE(run("heard you at 37 over a quiet of 12% \u2014 stored"), nullptr);
  measure.finish(wave::VoiceMeasureResult{37, 0.125f, 599});
  frame();
  EXPECT_NE(run_starting("heard only the room"), nullptr);

  // A wave in progress, its screen set aside to look at the page.
  app->call = wave::WaveState{.phase = wave::WavePhase::Active};
  app->call_overlay_set_aside = true;
  frame();
  ASSERT_NE(run("measure now"), nullptr) << "shown during a wave";
  EXPECT_EQ(hit_under(*run("measure now")), host::kNoHit) << "but it does not answer";

  // Starting again withdraws the earlier result and puts the listening line in the button's place,
  // even though the wave set above is still active.
  measure.start();
  frame();
  EXPECT_NE(run("listening \u2014 say a sentence\u2026"), nullptr);
  EXPECT_EQ(run("measure now"), nullptr);
  EXPECT_EQ(run_starting("heard "), nullptr);
}

// The lines are first checked as plain data from last_wave_lines, then once through the page for
// what only drawing shows, their sizes.
TEST_F(WavePage, TheLastWaveInItsLines) {
  frame();
  EXPECT_NE(run("no wave yet this session"), nullptr);

  wave::WaveSummary s;
  s.seconds = 75;
  s.same_network = true;
  s.rtt_floor_ms = 12;
  s.rtt_typical_ms = 20;
  s.rtt_worst_ms = 95;
  s.windows_lost = 3;
  s.windows_total = 400;
  s.windows_recovered = 2;
  s.end_tier = 4;
  s.tier_climbs = 2;
  s.tier_drops = 1;
  s.far_worst_second_lost = 7;
  s.gain_start_tenths = 15;
  s.gain_end_tenths = 0;
  s.voice_level = 44;
  s.buffer_gaps = 5;
  s.frames_shed = 9;
  // The flag beside each text marks a re-aim line, and these five are all ordinary. Seconds become
  // minutes, 75 as 1:15, and gains are kept in tenths, 15 as 1.5.
  const std::vector<WaveLine> want = {
      {"1:15 \u00B7 same network \u00B7 round trip 12 floor, 20 typical, 95 worst (ms)", false},
      {"3 of 400 windows lost, 2 recovered by fills", false},
      {"ended at plaid \u00B7 2 climbs, 1 drops \u00B7 far side's worst second: 7 lost", false},
      {"send gain 1.5\u00D7 at the start, 0.0\u00D7 at the end \u00B7 your voice measured 44", false},
      {"5 buffer gaps, 9 frames shed", false},
  };
  EXPECT_EQ(last_wave_lines(s), want) << "no re-aim list, no re-aim lines";

  s.end_tier = 2;
  s.same_network = false;
  // Each entry gives the number printed after "on", then the gain before and after in tenths: {9,
  // 20, 12} reads "2.0× → 1.2×".
  s.reaims = {{3, 10, 20}, {9, 20, 12}};
  const std::vector<WaveLine> lines = last_wave_lines(s);
  // Five ordinary lines and two re-aims. The re-aims go in at 4 and 5, the place the buffer line
  // held without them.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_TRUE(lines[0].text.find("across the internet") != std::string::npos);
  EXPECT_TRUE(lines[2].text.starts_with("ended at 64 kbps \u00B7 "));
  EXPECT_EQ(lines[4], (WaveLine{"re-aimed on 3: 1.0\u00D7 \u2192 2.0\u00D7", true}));
  EXPECT_EQ(lines[5], (WaveLine{"re-aimed on 9: 2.0\u00D7 \u2192 1.2\u00D7", true}));

  app->services->last_wave().set(s);
  frame();
  EXPECT_EQ(run("no wave yet this session"), nullptr);
  ASSERT_NE(run("re-aimed on 9: 2.0\u00D7 \u2192 1.2\u00D7"), nullptr);
  // The flag's effect on the page: a re-aim line is drawn at 0.9 of the body size, an ordinary
  // line at 0.95.
  EXPECT_NEAR(run("re-aimed on 9: 2.0\u00D7 \u2192 1.2\u00D7")->size, 0.9f * b(), 0.001f);
  EXPECT_NEAR(run("5 buffer gaps, 9 frames shed")->size, 0.95f * b(), 0.001f);
}

// The rates double from 16 kbps at tier 0 to 128 at tier 3 and are written in the current base:
// tier 1 is 32, which is 28 in base 12, and tier 2 is 64, which is 40 in base 16. Tier 4 and the
// out-of-range 9 both read "plaid".
TEST_F(WavePage, EndTiersInEveryBase) {
  struct Case {
    std::uint8_t base, tier;
    std::string want;
  };
  for (const Case& c : {Case{10, 0, "16 kbps"}, Case{10, 3, "128 kbps"}, Case{16, 2, "40 kbps"},
                        Case{12, 1, glyphs("28") + " kbps"}, Case{10, 4, "plaid"}, Case{16, 9, "plaid"}}) {
    BaseScope scope(c.base);
    EXPECT_EQ(end_tier_text(c.tier), c.want) << int{c.base} << " " << int{c.tier};
  }
}

TEST_F(WavePage, TheFourSwitchesFollowThePreferencesHead) {
  // Init leaves the voice-processing switch absent; an absent switch is left out.
  EXPECT_FALSE(app->voice_processing_checkbox);
  frame();
  EXPECT_EQ(run_starting("Use this device's own voice processing"), nullptr);

  // The switch needs a hit id of its own, taken from the application's counter, because the last
  // check presses its caption and expects that id back.
  const auto& voice = app->voice_processing_checkbox.emplace(app->hit_ids.next());
  frame();
  const auto* head = run("Preferences");
  ASSERT_NE(head, nullptr);
  // Moves down with each caption found, so every switch must lie strictly below the one before it
  // and the first below the heading.
  float above = head->y;
  for (std::string_view caption : {"Ring on incoming wave", "Vibrate on incoming wave",
                                   "Hold every wave recording on this device",
                                   "Use this device's own voice processing"}) {
    const auto* r = run_starting(caption);
    ASSERT_NE(r, nullptr) << caption;
    EXPECT_GT(r->y, above) << caption;
    above = r->y;
  }
  // These captions answer with the checkbox's own id, not with a page slot as the step buttons do.
  EXPECT_EQ(hit_under(*run("Ring on incoming wave")), app->settings_checkbox(SettingsCheck::ring_wave)->id);
  EXPECT_EQ(hit_under(*run_starting("Use this device's own voice processing")), voice.id);
}

}  // namespace
}  // namespace qorvat::ui
