// The protocol pump through the application's tick on the manual clock: its
// steps in order, slow steps, its result, an idle Ready screen over ten
// minutes, the presence step's timers and the ring tiers.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "lookup_double.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/protocol/pump_run.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
using network::SocketAddr;
using Monotonic = base::Clock::Monotonic;

class ProtocolPump : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    requests.emplace(attach_network_requests());
    app->identity.user_identity_seed = base::Secret<32>(filled(0x11));
    app->ui_random = [] { return std::uint64_t{0}; };
    app->spawners.network_tick = [this](AppState&, std::optional<std::size_t> contact) {
      network_ticks.push_back({clock.monotonic_now(), contact});
    };
  }

  types::Contact& add_friend(std::uint8_t tag) {
    types::Contact& c = app->contacts.emplace_back();
    c.id = filled(tag);
    c.identity_key = filled(static_cast<std::uint8_t>(tag + 1));
    c.identity_hash = filled(static_cast<std::uint8_t>(tag + 2));
    c.pubkey = filled(static_cast<std::uint8_t>(tag + 3));
    return c;
  }
  std::size_t beacons() {
    std::size_t n = 0;
    while (auto b = requests->lan_beacons.try_recv()) {
      EXPECT_EQ(*b, (network::status::LanBeaconRequest{std::nullopt, app->services->device_keys()->ed25519_public_key(),
                                                       app->lookup.query->port()}));
      ++n;
    }
    return n;
  }
  // The pump alone, at the clock's instant.
  bool pump() { return advance_protocol(*app, clock.monotonic_now()); }

  struct NetworkTick {
    Monotonic at;
    std::optional<std::size_t> contact;
  };
  std::vector<NetworkTick> network_ticks;
  std::optional<network::status::NetworkRequestReceivers> requests;
};

TEST_F(ProtocolPump, OneTickLeavesTheSixteenStepLabelsInTheirOrder) {
  const std::vector<std::string_view> steps = {
      "proto: presence",        "phonebook-harvest",         "proto: refold+spine+refetch",
      "check_status_updates",   "proto: status (timed)",     "proto: ring tiers",
      "check_clutch_keygens",   "spawn_next_pending_keygen", "check_clutch_kem_encaps",
      "check_clutch_kem_decaps", "check_clutch_ceremonies",  "proto: clutch drains (timed)",
      "proto: settle_self_display", "proto: drains",         "proto: toggles",
      "proto: flows"};
  tick();
  std::vector<std::string_view> seen;
  for (const StepTime& t : app->step_times) {
    if (std::find(steps.begin(), steps.end(), t.label) != steps.end()) seen.push_back(t.label);
  }
  EXPECT_EQ(seen, steps);
  const auto whole = std::find_if(app->step_times.begin(), app->step_times.end(),
                                  [](const StepTime& t) { return t.label == "advance_protocol (whole)"; });
  const auto flows = std::find_if(app->step_times.begin(), app->step_times.end(),
                                  [](const StepTime& t) { return t.label == "proto: flows"; });
  EXPECT_LT(flows, whole) << "the tick times the pump after its steps";
}

// Only a step marked for it writes the slow-step line, and only above 50 ms;
// the wrapper around the drain is timed but never logged.
TEST_F(ProtocolPump, ASlowStepIsLoggedOnlyAboveFiftyMilliseconds) {
  struct Case {
    std::chrono::milliseconds took;
    std::vector<std::string> lines;
  };
  for (const Case& c : {Case{50ms, {}}, Case{51ms, {"PERF: check_status_updates took 51ms (UI thread)"}},
                        Case{300ms, {"PERF: check_status_updates took 300ms (UI thread)"}}}) {
    SCOPED_TRACE(c.took.count());
    logging::clear_log();
    app->drain_steps.drains[3].run = [this, took = c.took](AppState&, StatusCall&) { clock.advance(took); };
    pump();
    EXPECT_EQ(testing::log_lines_starting("PERF: check_status_updates"), c.lines);
    EXPECT_TRUE(testing::log_lines_starting("PERF: proto:").empty());
  }
  const auto status = std::find_if(app->step_times.begin(), app->step_times.end(),
                                   [](const StepTime& t) { return t.label == "proto: status (timed)"; });
  ASSERT_NE(status, app->step_times.end());
  EXPECT_GE(status->ms, 401.0f);
}

TEST_F(ProtocolPump, TheResultIsTrueOnlyOnATickWhereAStepAsked) {
  EXPECT_FALSE(pump());
  EXPECT_TRUE(app->redraw_asks.empty());
  add_friend(0x20);
  app->needs_redraw = false;
  EXPECT_TRUE(pump()) << "only the ring tiers saw a change";
  EXPECT_EQ(app->redraw_asks, std::vector<std::uint32_t>{redraw_code::kRingTiers});
  EXPECT_TRUE(app->needs_redraw);
  app->needs_redraw = false;
  EXPECT_FALSE(pump());
  EXPECT_FALSE(app->needs_redraw);
}

// A contact whose link flaps on every tick, 60 ticks a second: after five
// seconds the storm line names the ring tiers' code.
TEST_F(ProtocolPump, AColourFlappingEveryTickIsReportedAsAStormAtItsCode) {
  add_friend(0x20);
  for (int i = 0; i <= 5 * 60; ++i) {
    app->contacts[0].online = i % 2 == 0;
    tick();
    clock.advance(std::chrono::microseconds(16'667));
  }
  const auto storms = testing::log_lines_starting("PERF: redraw storm");
  ASSERT_EQ(storms.size(), 1u);
  EXPECT_TRUE(storms[0].ends_with("asked at lines [225]")) << storms[0];
  EXPECT_EQ(app->perf_ticks, 0u) << "the window restarted at the storm";
  EXPECT_TRUE(app->redraw_asks.empty());
}

// Ready with 1,000 contacts and nothing happening, ticked only at the instants
// the wake-up policy gives: nothing is redrawn and the network ticks keep
// their 30 to 45 s rhythm.
TEST_F(ProtocolPump, AnIdleReadyScreenAsksForNoRedrawAndTicksTheNetworkEveryThirtyToFortyFiveSeconds) {
  for (int i = 0; i < 1000; ++i) {
    types::Contact& c = add_friend(static_cast<std::uint8_t>(i));
    c.identity_key[1] = static_cast<std::uint8_t>(i >> 8);
    c.online = i % 3 == 0;
  }
  app->screen = Screen::ready();
  tick();  // the first picture, drawn by the host
  (void)redraw_asked();
  app->needs_redraw = false;
  const Monotonic start = clock.monotonic_now();
  while (clock.monotonic_now() - start < 10min) {
    const std::optional<Monotonic> wake = app->next_wake();
    ASSERT_TRUE(wake);
    ASSERT_GT(*wake, clock.monotonic_now()) << "never at once";
    clock.advance(*wake - clock.monotonic_now());
    EXPECT_FALSE(tick());
    EXPECT_FALSE(app->needs_redraw);
    EXPECT_FALSE(redraw_asked());
  }
  ASSERT_GE(network_ticks.size(), 14u);
  for (std::size_t i = 1; i < network_ticks.size(); ++i) {
    const auto gap = network_ticks[i].at - network_ticks[i - 1].at;
    EXPECT_GE(gap, 30s);
    EXPECT_LE(gap, 45s);
    EXPECT_FALSE(network_ticks[i].contact) << "Ready ticks every contact";
  }
}

// The presence step over one scripted session: what each tick asked of the
// network (a network tick over all contacts, over one, or a LAN beacon).
TEST_F(ProtocolPump, PresenceTicksTheNetworkOnPresenceScreensAndBeaconsElsewhere) {
  testing::LookupDouble lookup;
  const auto started = lookup.start_scoped(*app);
  add_friend(0x20);
  const std::optional<conversation::Id32> friend_token = contact_token(*app, app->contacts[0]);
  ASSERT_TRUE(friend_token);
  const auto fleet_page = Screen::settings(static_cast<std::uint8_t>(SettingsPage::fleet));
  const auto other_page = Screen::settings(static_cast<std::uint8_t>(SettingsPage::appearance));
  enum class Open { none, friend_chat, stranger };
  constexpr std::optional<std::size_t> kAll = std::nullopt;
  struct Row {
    int at;  // seconds from the start
    Screen screen;
    Open open;
    bool online;
    std::vector<std::optional<std::size_t>> ticked;
    std::size_t beacons;
  };
  const std::vector<Row> script = {
      {0, Screen::ready(), Open::none, true, {kAll}, 0},
      {10, Screen::ready(), Open::none, true, {}, 0},
      {15, Screen::conversation(), Open::friend_chat, true, {0}, 0},
      {20, Screen::ready(), Open::none, true, {kAll}, 0},  // back within 30 s: the mode changed
      {49, Screen::ready(), Open::none, true, {}, 0},
      {50, Screen::ready(), Open::none, true, {kAll}, 0},
      {55, Screen::conversation(), Open::stranger, true, {}, 0},  // no contact: no tick, the timer restarts
      {85, Screen::conversation(), Open::stranger, true, {}, 0},
      {90, Screen::conversation(), Open::friend_chat, true, {}, 0},  // 5 s after the restart
      {115, Screen::conversation(), Open::friend_chat, true, {0}, 0},
      {120, other_page, Open::none, true, {}, 0},
      {134, other_page, Open::none, true, {}, 0},
      {135, other_page, Open::none, true, {}, 1},  // 20 s after the last presence tick
      {154, other_page, Open::none, true, {}, 0},
      {155, other_page, Open::none, true, {}, 1},
      {180, other_page, Open::none, false, {}, 0},  // offline: never
      {300, other_page, Open::none, false, {}, 0},
      {301, other_page, Open::none, true, {}, 1},  // online again: at once
      {310, fleet_page, Open::none, true, {kAll}, 0},
      {329, other_page, Open::none, true, {}, 0},
      {330, other_page, Open::none, true, {}, 1},
  };
  const Monotonic start = clock.monotonic_now();
  for (const Row& row : script) {
    SCOPED_TRACE(row.at);
    clock.advance(start + std::chrono::seconds(row.at) - clock.monotonic_now());
    app->screen = row.screen;
    app->online = row.online;
    app->open_conversation.reset();
    if (row.open == Open::friend_chat) app->open_conversation = *friend_token;
    if (row.open == Open::stranger) app->open_conversation = filled(0xEE);
    network_ticks.clear();
    pump();
    std::vector<std::optional<std::size_t>> ticked;
    for (const NetworkTick& t : network_ticks) ticked.push_back(t.contact);
    EXPECT_EQ(ticked, row.ticked);
    EXPECT_EQ(beacons(), row.beacons);
  }
}

// Every contact's colour is recomputed on every tick; each change of the
// picture asks for one redraw, and an unchanged picture for none.
TEST_F(ProtocolPump, RingTiersAskForOneRedrawPerChangedColour) {
  add_friend(0x20);
  types::Contact& sibling = add_friend(0x40);
  sibling.sibling = true;
  app->identity.fleet_party_id = filled(0x55);
  pump();
  auto friend_of = [this]() -> types::Contact& { return app->contacts[0]; };
  const auto path = [](SocketAddr at, bool same_lan) {
    return [at, same_lan](types::Contact& c) {
      c.ip = at;
      c.validated_path = types::ValidatedPath{at, Monotonic{}};
      c.same_lan = same_lan;
    };
  };
  struct Step {
    const char* what;
    std::function<void(types::Contact&)> change;
    bool redraw;
    std::uint32_t colour;  // the friend's
  };
  const std::vector<Step> steps = {
      {"nothing", [](types::Contact&) {}, false, theme::kLinkOffline},
      {"online without a path", [](types::Contact& c) { c.online = true; }, true, theme::kLinkNoAddress},
      {"the same again", [](types::Contact&) {}, false, theme::kLinkNoAddress},
      {"a path on the LAN", path(SocketAddr::v4({10, 0, 0, 7}, 9), true), true, theme::kLinkLan},
      {"the Wi-Fi Direct group", path(SocketAddr::v4({192, 168, 49, 7}, 9), true), true, theme::kLinkDirect},
      {"the path aged out", [](types::Contact& c) { c.validated_path->at.reset(); }, true, theme::kLinkNoAddress},
      {"offline", [](types::Contact& c) { c.online = false; }, true, theme::kLinkOffline},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change(friend_of());
    app->redraw_asks.clear();
    EXPECT_EQ(pump(), s.redraw);
    EXPECT_EQ(app->redraw_asks.size(), s.redraw ? 1u : 0u);
    EXPECT_EQ(app->contact_link_colours[0], s.colour);
  }
  // A sibling coming online changes the colour of our own entries only.
  types::Contact& own = add_friend(0x60);
  own.identity_key = *types::party_id(app->identity, false);
  pump();
  EXPECT_EQ(app->contact_link_colours[2], theme::kLinkOffline);
  app->contacts[1].online = true;
  app->redraw_asks.clear();
  EXPECT_TRUE(pump());
  EXPECT_EQ(app->redraw_asks, std::vector<std::uint32_t>{redraw_code::kRingTiers});
  EXPECT_EQ(app->contact_link_colours[2], theme::kLinkNoAddress);
  EXPECT_EQ(app->contact_link_colours[0], theme::kLinkOffline);
}

}  // namespace
}  // namespace qorvat::ui
