// What the call screen shows per phase: titles, the calibration line, speed
// words, the parties drawn with and without pictures, the buttons with their
// faces, the header status of a call set aside; the geometry; the field
// paint's timing line; and the screen in a frame, where only the call buttons
// answer a press.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app_testing.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/ui/qorvat_app/render/screens/call_screen.hpp"
#include "qorvat/ui/qorvat_app/render/field_paint_timing.hpp"
#include "qorvat/ui/qorvat_app/wave_field/call_path.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "text_testing.hpp"
#include "vimra/par/pool_threads.hpp"

namespace qorvat::ui {
namespace {

using wave::CalibrationStatus;
using wave::CallPhase;

// A plain wave with a known contact over a direct path, titled "☎ 0:42". Tests change just the
// facts they are about, so any other title comes from that change.
CallFacts wave_with(std::string name = "Mira") {
  CallFacts f;
  f.phase = CallPhase::in_wave;
  f.peer_known = true;
  f.direct_path = true;
  f.identity = true;
  f.peer_name = std::move(name);
  f.timer = "0:42";
  return f;
}

// Cases that set two facts at once pin which one wins: calibration goes before a silent
// microphone, and a silent microphone before reconnecting. The missing-path warning is added to
// the timer and to an incoming wave, but not to an incoming beam.
TEST(CallScreenLook, TitlesByPhaseAndState) {
  const testing::BaseScope decimal(10);
  // A fixed moment well after the clock's zero, given to the calibration results so that a press
  // can be placed exactly at it or just after it.
  const auto at = base::Clock::Monotonic{} + std::chrono::seconds(100);
  struct Case {
    const char* what;
    std::function<void(CallFacts&)> set;
    std::string title;
  };
  // Notes are cut to their first line that isn't blank, trimmed at both ends: "\n  \n  echo high
  // \nmore" gives "echo high". A note of nothing but white space adds no warning at all.
  const std::vector<Case> cases = {
      {"ringing", [](CallFacts& f) { f.phase = CallPhase::ringing; }, "☎ incoming wave"},
      {"ringing, no path", [](CallFacts& f) { f.phase = CallPhase::ringing, f.direct_path = false; },
       "☎ incoming wave — ⚠ no direct path"},
      {"incoming beam without a direct path",
       [](CallFacts& f) { f.phase = CallPhase::ringing, f.video = true, f.direct_path = false; }, "📹 incoming beam"},
      {"dialling", [](CallFacts& f) { f.phase = CallPhase::dialling; }, "☎ waving Mira…"},
      {"dialling a beam", [](CallFacts& f) { f.phase = CallPhase::dialling, f.video = true; }, "📹 beaming Mira…"},
      {"in a wave", [](CallFacts&) {}, "☎ 0:42"},
      {"in a wave, no path", [](CallFacts& f) { f.direct_path = false; }, "☎ 0:42 — ⚠ no direct path"},
      {"reconnecting", [](CallFacts& f) { f.reconnecting = true; }, "⚠ reconnecting…"},
      {"silent microphone", [](CallFacts& f) { f.mic_silent = true, f.reconnecting = true; },
       "0:42 · ⚠ your microphone is silent — the other side hears nothing"},
      {"calibration first",
       [](CallFacts& f) { f.mic_silent = true, f.calibration = {CalibrationStatus::Kind::looking, "", 0, {}}; },
       "🎯 looking for the target…"},
      {"calibrated with a note",
       [at](CallFacts& f) { f.calibration = {CalibrationStatus::Kind::calibrated, "\n  \n  echo high \nmore", 7, at}; },
       "🎯 calibrated against target #7 · ⚠ echo high"},
      {"calibrated, blank note",
       [at](CallFacts& f) { f.calibration = {CalibrationStatus::Kind::calibrated, " \n\t", 3, at}; },
       "🎯 calibrated against target #3"},
      {"not calibrated",
       [at](CallFacts& f) { f.calibration = {CalibrationStatus::Kind::not_calibrated, "  too loud \r\nsecond", 0, at}; },
       "🎯 not calibrated: too loud"},
      {"result before the last press is hidden",
       [at](CallFacts& f) {
         f.calibration = {CalibrationStatus::Kind::calibrated, "", 1, at};
         // The press comes 1 ms after the result, so the result belongs to an earlier attempt and
         // the title goes back to the timer.
         f.last_press_at = at + std::chrono::milliseconds(1);
       },
       "☎ 0:42"},
      {"result at the last press is shown",
       [at](CallFacts& f) {
         f.calibration = {CalibrationStatus::Kind::calibrated, "", 1, at};
         // Equal times count as current: only a result strictly older than the press is hidden.
         f.last_press_at = at;
       },
       "🎯 calibrated against target #1"},
      {"looking regardless of presses",
       [at](CallFacts& f) {
         f.calibration = {CalibrationStatus::Kind::looking, "", 0, {}};
         // A search in progress carries no time of its own. Its default time lies before this
         // press, yet the title must stay, so the age check applies to results only.
         f.last_press_at = at;
       },
       "🎯 looking for the target…"},
  };
  for (const Case& c : cases) {
    // Fresh facts for each case, so nothing set by one case leaks into the next.
    CallFacts f = wave_with();
    c.set(f);
    EXPECT_EQ(call_screen_look(f).title, c.title) << c.what;
  }
  // The target number follows the display base.
  const testing::BaseScope dozenal(12);
  CallFacts f = wave_with();
  f.calibration = {CalibrationStatus::Kind::calibrated, "", 7, at};
  // The expected digit goes through glyphs because the title writes its numbers in the display
  // base, here 12.
  EXPECT_EQ(call_screen_look(f).title, "🎯 calibrated against target #" + testing::glyphs("7"));
}

// The middle place is the primary button in these phases, and only its label and face change: it
// answers while ringing and ends the wave otherwise. The outer two places change their buttons as
// well.
TEST(CallScreenLook, ButtonsAndFacesByPhase) {
  struct Case {
    CallPhase phase;
    bool video, beam_running;
    std::array<CallButton, 3> ids;
    std::array<std::string, 3> labels;
    // An empty entry means the button has no face of its own, as with the way back to the contact.
    std::array<std::optional<std::uint32_t>, 3> faces;
  };
  const std::vector<Case> cases = {
      {CallPhase::ringing, false, false, {CallButton::reject, CallButton::primary, CallButton::decline},
       {"Reject", "Wave back", "Decline"},
       {theme::kDisabledButton.face, theme::kCallRingingFace, theme::kCallFace}},
      {CallPhase::in_wave, false, false, {CallButton::back_to_contact, CallButton::primary, CallButton::beam},
       {"‹ Contact", "End wave", "📹 Beam"},
       {std::nullopt, theme::kCallFace, theme::kCallFace}},
      {CallPhase::dialling, true, true, {CallButton::back_to_contact, CallButton::primary, CallButton::beam},
       {"‹ Contact", "End wave", "📹 Beam"},
       {std::nullopt, theme::kCallFace, theme::kCallRingingFace}},
  };
  for (const Case& c : cases) {
    CallFacts f = wave_with();
    f.phase = c.phase;
    f.video = c.video;
    // With the beam running the third button takes the ringing face but keeps the label "📹 Beam",
    // so the face is what tells the two states apart.
    f.beam_running = c.beam_running;
    const CallScreenLook look = call_screen_look(f);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(look.buttons[i].button, c.ids[i]) << i;
      EXPECT_EQ(look.buttons[i].label, c.labels[i]) << i;
      EXPECT_EQ(look.buttons[i].face, c.faces[i]) << i;
    }
  }
}

TEST(CallScreenLook, PartiesSpeedWordsAndPictures) {
  EXPECT_EQ(speed_words(std::uint8_t{0}), "sublight");
  EXPECT_EQ(speed_words(std::uint8_t{4}), "plaid");
  // A tier past the known ones reads like tier 0, while no tier at all gives a dash. The two must
  // stay distinct, or an unknown speed would look like a slow one.
  EXPECT_EQ(speed_words(std::uint8_t{7}), "sublight");
  EXPECT_EQ(speed_words(std::nullopt), "—");

  CallFacts f = wave_with();
  // Only the peer's tier is set, and to one out of range; the own tier stays empty and gives the
  // dash.
  f.peer_tier = 7;
  CallScreenLook look = call_screen_look(f);
  EXPECT_TRUE(look.own_disc && look.peer_disc && look.own_halo && look.peer_halo && look.speed_shown);
  EXPECT_EQ(look.peer_speed, "sublight");
  EXPECT_EQ(look.own_speed, "—");
  EXPECT_FALSE(look.glow);

  // The same facts are carried on from here and changed step by step, so the order of the blocks
  // matters. While dialling only the own side is drawn, as the peer isn't there yet.
  f.phase = CallPhase::dialling;
  look = call_screen_look(f);
  EXPECT_TRUE(look.own_disc && look.own_halo);
  EXPECT_FALSE(look.peer_disc || look.peer_halo || look.speed_shown);

  // Ringing turns it round: the peer's disc with the glow, and nothing of the own side.
  f.phase = CallPhase::ringing;
  look = call_screen_look(f);
  EXPECT_TRUE(look.peer_disc && look.glow);
  EXPECT_FALSE(look.own_disc || look.own_halo || look.peer_halo);

  // A beam picture: no name, discs, speed words or title; the ringing glow stays.
  f.pictures_shown = true;
  look = call_screen_look(f);
  EXPECT_TRUE(look.glow);
  EXPECT_FALSE(look.parties_shown || look.peer_disc || look.title_shown);
  // pictures_shown is still set from the ringing step, so this is a running wave with pictures,
  // where the discs, speed words and title all give way.
  f.phase = CallPhase::in_wave;
  look = call_screen_look(f);
  EXPECT_FALSE(look.parties_shown || look.title_shown || look.speed_shown || look.own_disc);
  f.reconnecting = true;
  EXPECT_TRUE(call_screen_look(f).title_shown) << "a reconnecting wave keeps its title over pictures";

  // A peer that is no contact: "?", no party colour, no glow.
  CallFacts stranger = wave_with("?");
  // The same ringing phase that glowed for a known peer above: here peer_known is false, and
  // neither the glow nor the party colour appears.
  stranger.peer_known = false;
  stranger.direct_path = false;
  stranger.phase = CallPhase::ringing;
  look = call_screen_look(stranger);
  EXPECT_FALSE(look.glow);
  EXPECT_FALSE(look.name_in_party_colour);
  EXPECT_EQ(look.title, "☎ incoming wave — ⚠ no direct path");
}

TEST(CallScreenLook, TheLinkLineWaitsForARoundTrip) {
  const testing::BaseScope decimal(10);
  CallFacts f = wave_with();
  // Loss and buffer are filled in first, to show that they alone don't bring up the line; it takes
  // a round trip as well.
  f.loss_ring = 3;
  f.jitter_target = 8;
  EXPECT_EQ(call_screen_look(f).link_line, std::nullopt) << "no figures before the first round trip";
  f.rtt_ms = 42;
  EXPECT_EQ(call_screen_look(f).link_line, "round trip 42 ms · lost 3/256 · buffer 8");
  f.pictures_shown = true;
  EXPECT_EQ(call_screen_look(f).link_line, std::nullopt) << "not over the pictures";
  // The pictures go off again before the phase changes, so the missing line below is due to
  // dialling alone.
  f.pictures_shown = false;
  f.phase = CallPhase::dialling;
  EXPECT_EQ(call_screen_look(f).link_line, std::nullopt) << "only in a wave";
}

// The status for a call that runs while another screen is shown. It names the peer, which the
// title of a running wave does not, and adds the path warning without a dash before it. A ringing
// call gives no status.
TEST(CallScreenLook, SetAsideStatus) {
  CallFacts f = wave_with();
  EXPECT_EQ(set_aside_status(f), "☎ in a wave — Mira");
  f.direct_path = false;
  EXPECT_EQ(set_aside_status(f), "☎ in a wave — Mira ⚠ no direct path");
  f.phase = CallPhase::dialling;
  f.video = true;
  EXPECT_EQ(set_aside_status(f), "📹 beaming Mira… ⚠ no direct path");
  f.phase = CallPhase::ringing;
  EXPECT_FALSE(set_aside_status(f));
}

TEST(CallGeometry, FieldDiscsAndButtons) {
  // The two bounds are 43.2 and about 98.18, and their harmonic mean is 60. Being a harmonic mean,
  // it stays nearer to the smaller bound, so a window short in one direction isn't given an
  // oversized layout.
  const double s = call_layout_scale(1920, 1080, 1.0);
  // Harmonic mean of (2·1920·1080/3000)/32 = 43.2 and 1080/11.
  const double a = 43.2, b = 1080.0 / 11.0;
  EXPECT_NEAR(s, 2 * a * b / (a + b), 1e-9);
  const CallGeometry g = call_geometry(1920, 1080, s);
  // At a scale of 60 the width rule gives 24 × 60 = 1440 but the height leaves only about 1080 −
  // 894 = 186, so the height decides here. The side is cut to whole pixels.
  EXPECT_EQ(g.field_side, static_cast<std::size_t>(std::floor(std::min(24 * s, 1080 - 14.9 * s))));
  EXPECT_EQ(g.field_left, (1920 - static_cast<std::int64_t>(g.field_side)) / 2);
  // An eighth of the side as it was after rounding down, not of the unrounded length.
  EXPECT_DOUBLE_EQ(g.radius, static_cast<double>(g.field_side) / 8);
  // The own disc lies to the left of the peer's and lower down, as y grows downwards.
  EXPECT_LT(g.own[0], g.peer[0]);
  EXPECT_GT(g.own[1], g.peer[1]);
  EXPECT_DOUBLE_EQ(g.columns[1], 960);
  EXPECT_DOUBLE_EQ(g.rows[2] - g.rows[1], 1.32 * s);
  // An empty window must give a plain 0. Taken literally, the harmonic mean of two zeros would
  // divide 0 by 0.
  EXPECT_EQ(call_layout_scale(0, 0, 1.0), 0.0);
  // A scale of 0 would give a side of 0. The lower limit holds even though 16 is more than this
  // window of 10 has room for.
  EXPECT_EQ(call_geometry(10, 10, 0).field_side, 16u) << "never below 16";
}

// Clears the log once the base set-up is done, because the tests count matching lines over the
// whole log and a leftover line would spoil the count.
class FieldPaintTiming : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }
};

TEST_F(FieldPaintTiming, OneLineEvery256Paints) {
  wave::CallScreenSlots slots;
  int lines = 0;
  // 600 paints pass the mark at 256 and at 512 and leave 88 over, which is the remainder the total
  // is checked against below.
  for (int i = 1; i <= 600; ++i) {
    if (note_field_paint(slots, 2'000'000, 500, 400, 8)) {
      ++lines;
      EXPECT_TRUE(i == 256 || i == 512) << i;
    }
  }
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(slots.field_paint_ns.load(), 88u * 2'000'000u) << "the total starts again after each line";
  const std::vector<std::string> log = logging::read_log_texts();
  // Only the beginning of the figure is matched, so digits after the 2 may follow; the box and
  // thread count must match exactly.
  const auto waves = std::ranges::count_if(log, [](const std::string& t) {
    return t.starts_with("WAVE: field paint — 2") &&
           t.ends_with(" ms per paint over the last 256 (500×400 px box, 8 threads)");
  });
  EXPECT_EQ(waves, 2);
}

TEST_F(FieldPaintTiming, TimedOnTheClockItIsGiven) {
  // This clock moves only when told to. The paint callback advances it, so the measured time is
  // exactly what the callback says.
  base::ManualClock clock;
  wave::CallScreenSlots slots;
  int paints = 0;
  // Reads the log anew at every call, so it can be asked before and after the paint that writes
  // the line.
  const auto count_waves = [] {
    const std::vector<std::string> log = logging::read_log_texts();
    return std::ranges::count_if(log, [](const std::string& t) { return t.starts_with("WAVE: field paint"); });
  };
  // Paints of 2 and 4 ms in turn: a mean of 3.
  for (int i = 0; i < 255; ++i) {
    EXPECT_FALSE(time_field_paint(clock, slots, 300, 200, [&] {
      ++paints;
      // Of these 255 paints 128 take 2 ms and 127 take 4 ms. The last paint below adds the missing
      // 4 ms one: 128 × 2 + 128 × 4 = 768 ms, over 256 paints exactly 3.
      clock.advance(std::chrono::milliseconds(i % 2 == 0 ? 2 : 4));
    }));
  }
  EXPECT_EQ(count_waves(), 0);
  EXPECT_TRUE(time_field_paint(clock, slots, 300, 200, [&] {
    ++paints;
    clock.advance(std::chrono::milliseconds(4));
  }));
  EXPECT_EQ(paints, 256) << "each call paints once";
  const std::vector<std::string> log = logging::read_log_texts();
  // The thread count depends on the machine, so it is asked of the pool instead of written out.
  const std::string want = "WAVE: field paint — 3 ms per paint over the last 256 (300×200 px box, " +
                           std::to_string(vimra::par::pool_threads()) + " threads)";
  EXPECT_EQ(std::ranges::count(log, want), 1) << "the mean of the 256 paints on the clock";
  // The 256th paint itself goes into the line's mean and nothing of it is carried into the next
  // round.
  EXPECT_EQ(slots.field_paint_ns.load(), 0u);
}

class CallScreenFrame : public testing::ScreenTest {
 protected:
  // Gives each button an id of its own and an empty label; the label, size and colours are filled
  // in when a frame draws it. Call it before the first frame of a call, since the tests look these
  // buttons up through their optionals.
  void make_call_buttons() {
    for (auto* b : {&app->reject_button, &app->wave_reply_button, &app->decline_button, &app->back_to_contact_button,
                    &app->beam_button, &app->wave_button}) {
      b->emplace(app->hit_ids.next(), "");
    }
  }
};

TEST_F(CallScreenFrame, OnlyTheCallButtonsAnswerUnderTheCallScreen) {
  const testing::BaseScope decimal(10);  // the timer reads in the display base
  resize(800, 600);
  make_call_buttons();
  app->screen = Screen::ready();
  // A call as first made is ringing and has no contact behind it, which is why "?" and the path
  // warning are expected.
  app->call.emplace();  // a stranger's call ringing in
  frame();
  ASSERT_NE(run("?"), nullptr) << "a peer that is no contact";
  EXPECT_EQ(run("?")->colour, theme::kTextStrong);
  EXPECT_NE(run("☎ incoming wave — ⚠ no direct path"), nullptr);
  EXPECT_NE(run("Wave back"), nullptr);
  // Six buttons have ids but only these three belong to a ringing call. The other three must not
  // take a press in this phase.
  const std::set<vimra::host::HitId> call_ids = {app->reject_button->id, app->wave_reply_button->id,
                                                 app->decline_button->id};
  std::set<vimra::host::HitId> seen;
  // Collects the ids over every pixel. Comparing whole sets checks both ways: nothing foreign
  // answers, and each of the three can be reached somewhere.
  for (std::size_t y = 0; y < 600; ++y) {
    for (std::size_t x = 0; x < 800; ++x) {
      if (hit(x, y) != vimra::host::kNoHit) seen.insert(hit(x, y));
    }
  }
  EXPECT_EQ(seen, call_ids) << "nothing beneath the call screen takes a press";

  // Answered here: in a wave, with the timer and the end button.
  app->call->phase = wave::WavePhase::Active;
  // Sets the start 42 seconds back in the time type's own units, 1,420,407,826 to the second. The
  // product, 59,657,128,692, doesn't fit in 32 bits, hence the ll.
  app->call->started_at = qxd::OrvenTime::now(clock) - 42 * 1'420'407'826ll;
  frame();
  EXPECT_NE(run("☎ 0:42 — ⚠ no direct path"), nullptr);
  EXPECT_NE(run("End wave"), nullptr);
  EXPECT_NE(run("—"), nullptr) << "speed words without tiers";
}

// What the engine publishes reaches the drawn call: the receive tier by name,
// an em dash for the send tier it has not published, and the link figures
// once there is a round trip.
TEST_F(CallScreenFrame, TheLiveTiersAndLinkFiguresAreDrawn) {
  const testing::BaseScope decimal(10);
  resize(800, 600);
  make_call_buttons();
  app->screen = Screen::ready();
  app->call.emplace();
  app->call->phase = wave::WavePhase::Active;
  app->call->started_at = qxd::OrvenTime::now(clock);
  // The slots the engine writes to and the screen reads from. Writing them here stands for the
  // engine, and the next frame picks the values up.
  wave::CallScreenSlots& slots = app->services->call_screen();
  slots.peer_tier.put(std::uint8_t{2});
  // Stored as empty, not as 0: an unpublished tier has to read as a dash, while tier 0 would read
  // "sublight".
  slots.own_tier.put(std::nullopt);
  slots.loss_ring.store(3);
  slots.jitter_target.store(8);
  frame();
  EXPECT_NE(run("ridiculous speed"), nullptr);
  EXPECT_NE(run("—"), nullptr);
  // rtt_ms still holds 0, which means no round trip yet and not a very fast one, so the whole line
  // stays away although loss and buffer are known.
  EXPECT_EQ(run("round trip 0 ms · lost 3/256 · buffer 8"), nullptr);
  EXPECT_EQ(run("sublight"), nullptr);

  slots.own_tier.put(std::uint8_t{4});
  slots.rtt_ms.store(42);
  frame();
  EXPECT_NE(run("plaid"), nullptr);
  EXPECT_NE(run("ridiculous speed"), nullptr);
  EXPECT_NE(run("round trip 42 ms · lost 3/256 · buffer 8"), nullptr);
  slots.peer_tier.put(std::nullopt);
  slots.own_tier.put(std::nullopt);
  slots.rtt_ms.store(0);
}

// A host whose sockets leave every IPv6 peer in another /64.
struct NoSharedPrefix : network::RouteProbe {
  // Never finds a source address, so a LAN verdict can't come from the host's own routes and the
  // reflexive address alone decides the cases below.
  std::optional<network::IpAddr> source_toward(const network::SocketAddr&) override { return std::nullopt; }
};

TEST_F(CallScreenFrame, AnIpv6PeerInOurOwnReflexivePrefixTintsTheCallAsLan) {
  resize(800, 600);
  make_call_buttons();
  app->screen = Screen::ready();
  app->call.emplace();
  // The first eight octets are the /64 prefix. The peer and our address differ only in the last
  // octet, 9 against 3, so they share it; the third address has 8 instead of 7 in the sixth octet
  // and falls outside.
  const network::Ipv6Octets peer{0x20, 0x01, 0x0d, 0xb8, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
  const network::Ipv6Octets ours{0x20, 0x01, 0x0d, 0xb8, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
  const network::Ipv6Octets elsewhere{0x20, 0x01, 0x0d, 0xb8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
  app->services->network_tables().media->set_live_addr(network::SocketAddr::v6(peer, 4383));
  struct Case {
    const char* name;
    std::optional<network::SocketAddr> reflexive;
    LinkKind kind;
  };
  const Case cases[] = {
      {"our reflexive address shares the peer's /64", network::SocketAddr::v6(ours, 4383), LinkKind::lan},
      {"it lies in another /64", network::SocketAddr::v6(elsewhere, 4383), LinkKind::reachable},
      {"it is IPv4", network::SocketAddr::v4({81, 2, 3, 4}, 4383), LinkKind::reachable},
      {"none is known", std::nullopt, LinkKind::reachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new cache for each case: the peer's address stays the same throughout, so an answer kept
    // from an earlier case could hide the change of reflexive address.
    app->call_screen_state.path_cache = std::make_shared<PathProbeCache>();
    app->call_screen_state.route_probe = std::make_shared<NoSharedPrefix>();
    app->reflexive_address = c.reflexive;
    frame();
    // The verdict is checked by its colour, which must be the one link_kind_colour gives for the
    // expected kind.
    EXPECT_EQ(app->call_screen_state.path_colour, link_kind_colour(c.kind));
  }
}

TEST_F(CallScreenFrame, TheFieldPaintOfEveryFrameIsTimedAndLoggedOnceIn256) {
  resize(320, 240);
  make_call_buttons();
  app->screen = Screen::ready();
  app->call.emplace();
  app->call->phase = wave::WavePhase::Active;  // in a wave: the field is drawn
  app->services->call_screen().level_rings.start();
  // One short of the 256 that make a line. This relies on every frame painting the field exactly
  // once.
  for (int i = 0; i < 255; ++i) frame();
  ASSERT_TRUE(app->call_screen_state.field.has_value());
  // Drawing fills in the field, so its box can be read only after a frame. It is copied because
  // the expected line is put together later.
  const FieldBox box = app->call_screen_state.field->geometry.box;
  EXPECT_GT(box.width, 0u);
  const auto waves = [] {
    const std::vector<std::string> log = logging::read_log_texts();
    return std::ranges::count_if(log, [](const std::string& t) { return t.starts_with("WAVE: field paint"); });
  };
  EXPECT_EQ(waves(), 0);
  frame();
  const std::vector<std::string> log = logging::read_log_texts();
  // The manual clock stands still while the frame paints.
  const std::string want = "WAVE: field paint — 0 ms per paint over the last 256 (" + std::to_string(box.width) +
                           "×" + std::to_string(box.height) + " px box, " +
                           std::to_string(vimra::par::pool_threads()) + " threads)";
  EXPECT_EQ(std::ranges::count(log, want), 1);
  // Unlike the time total, the number of paints isn't set back when the line is written.
  EXPECT_EQ(app->services->call_screen().field_paints.load(), 256u);
}

TEST_F(CallScreenFrame, EachCallButtonGlowsByItsUnitAndTakesItsGlowColourWhenHoveredOrPressed) {
  const testing::BaseScope decimal(10);
  resize(1280, 800);
  make_call_buttons();
  app->screen = Screen::ready();
  app->call.emplace();
  // For this window the scale is about 32.99, the harmonic mean of 21.33 and 72.73. A factor of
  // 0.75 then gives a label of about 24.7 pixels and 0.6 one of about 19.8.
  const double s = call_layout_scale(1280, 800, 1.0);
  using Slot = std::optional<vimra::widgets::Button>*;
  struct Case {
    bool ringing;
    std::array<Slot, 3> buttons;
    std::array<float, 3> glow;
    std::array<std::optional<std::uint32_t>, 3> colours;
  };
  // The centre button is the same object in both phases and must change its colour along with the
  // call. The buttons without a colour here have to be left with none, also when the phase changes
  // under them.
  const Case cases[] = {
      {true,
       {&app->reject_button, &app->wave_reply_button, &app->decline_button},
       {0.675f, 0.75f, 0.75f},
       {std::nullopt, theme::kCallRingingGlow, theme::kCallGlow}},
      {false,
       {&app->back_to_contact_button, &app->wave_reply_button, &app->beam_button},
       {0.6f, 0.75f, 0.6f},
       {std::nullopt, theme::kCallGlow, std::nullopt}},
  };
  for (const Case& c : cases) {
    app->call->phase = c.ringing ? wave::WavePhase::Ringing : wave::WavePhase::Active;
    frame();
    for (std::size_t i = 0; i < 3; ++i) {
      // The first star follows the pointer to the optional, the second opens it. The values are
      // read after the frame, because drawing is what sets them.
      const vimra::widgets::Button& b = **c.buttons[i];
      EXPECT_NEAR(b.label_size, c.glow[i] * s, 1e-3) << b.label;
      EXPECT_EQ(b.hover_colour, c.colours[i]) << b.label;
      EXPECT_EQ(b.pressed_colour, c.colours[i]) << b.label;
      // The label is found by the text the frame has just given the button. Its drawn size is
      // checked too, so the button's setting and what is on screen can't drift apart.
      const vimra::text::DrawnRun* label = run(b.label);
      ASSERT_NE(label, nullptr) << b.label;
      EXPECT_NEAR(label->size, c.glow[i] * s, 1e-3) << b.label;
    }
  }
  // The centre button's glow spreads into the gap left of it while it holds the focus.
  const CallGeometry g = call_geometry(1280, 800, s);
  // A point 3 pixels left of the centre button's left edge, level with its middle: outside the
  // button, where only the spreading glow can change the picture.
  const auto x = static_cast<std::size_t>(g.columns[1] - g.button_w / 2.0 - 3.0);
  const auto y = static_cast<std::size_t>(g.rows[1]);
  // The phase is still that of the last case, a running wave, and stays so for both frames, so the
  // focus is the only thing that differs between the two pixels.
  frame();
  const std::uint32_t unfocused = pixel(x, y);
  app->wave_reply_button->set_focused(true);
  frame();
  EXPECT_NE(pixel(x, y), unfocused);
}

}  // namespace
}  // namespace qorvat::ui
