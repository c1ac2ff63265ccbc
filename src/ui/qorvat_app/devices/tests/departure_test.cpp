// Leaving the fleet as the two programs of one identity do it at the in-process
// service: the device that signs out shows three words and sends its signed
// request; its sibling approves on the Fleet page, types the words and writes
// the consented removal with the release of the hardware; the signed-out
// device sees itself gone (told so by the service's own notices) and wipes
// itself. The service is reached only from the workers the presses start,
// never from the UI thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/testing/eventually.hpp"
#include "held_threads.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/network/status/frame_events.hpp"
#include "qorvat/network/status/network_start.hpp"
#include "qorvat/network/wire/depart_request.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/devices/departure.hpp"
#include "qorvat/ui/qorvat_app/driver/fleet_actions.hpp"
#include "qorvat/ui/qorvat_app/driver/security_actions.hpp"
#include "qorvat/ui/qorvat_app/protocol/pump_screen_steps.hpp"
#include "qorvat/ui/qorvat_app/render/pages/fleet_page.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qxd/orven_time.hpp"
#include "sibling_apps_fixture.hpp"

namespace qorvat::testing {
namespace {

using Key = std::array<std::uint8_t, 32>;
using text::ui_key;
using text::ui_text;

constexpr std::uint64_t kKidWorkDoor = 3177ull * 3177ull + 5;  // the words "KidWorkDoor"

class FleetDeparture : public SiblingApps {
 protected:
  void SetUp() override {
    SiblingApps::SetUp();
    chain_of({0x3C, 0x3D});
    refresh_both();
    ASSERT_EQ(siblings(*app), std::vector<Key>{b_key});
    ASSERT_EQ(siblings(*b), std::vector<Key>{a_key});
    for (ui::QorvatApp* each : {app.get(), b.get()}) {
      if (!each->settings) each->settings.emplace(each->services->device_keys()->ed25519_public_key());
      auto [senders, receivers] = network::status::network_request_channels();
      each->network_requests.emplace(std::move(senders));
      requests.push_back(std::move(receivers));
    }
    app->departure_random = [] { return kKidWorkDoor; };
    b->dispatch_seams.clean_device = [this](ui::QorvatApp&) { ++b_wipes; };
  }

  // The sign-out's two presses on the Security page, its worker run, its answer taken.
  void sign_out_a() {
    note_fetches();
    ui::press_security_slot(*app, ui::kSecuritySignOutSlot, ctx);
    ui::press_security_slot(*app, ui::kSecuritySignOutSlot, ctx);
    ASSERT_EQ(std::ranges::count(names, "sign-out"), 1) << "the press starts the worker";
    // With the notice subscription up, the service's own notices may make the
    // app fetch meanwhile; without it, nothing but the worker asks the service.
    if (!app->fleet_events) EXPECT_EQ(service.count("fleet_get"), fetches) << "the press itself never asks the service";
    run_named("sign-out");
    EXPECT_TRUE(ui::drains_step(*app));
  }
  // What A handed the network thread's transfer channel.
  std::vector<network::status::PtSendRequest> sent_by_a() {
    std::vector<network::status::PtSendRequest> out;
    while (auto r = requests[0].pt.try_recv()) out.push_back(std::move(*r));
    return out;
  }
  // B's drain takes a depart_req frame as the network thread hands it over.
  void deliver_to_b(const base::Bytes& frame) {
    auto update = network::status::frame_event_builder("depart_req")(frame, network::SocketAddr::v4({203, 0, 113, 10}, 4383));
    ASSERT_TRUE(update);
    b->carried_updates.push_back(std::move(*update));
    (void)ui::check_status_updates(*b);
  }
  // A request from A built here, as A's sign-out builds one, with `intent`.
  base::Bytes request_from_a(std::uint8_t intent, std::string_view words) {
    const std::uint64_t t = static_cast<std::uint64_t>(qxd::OrvenTime::now(clock));
    const zemk::DeviceSigner a_signer = signer_of(0x3C);
    auto frame = network::wire::build_depart_req(t, network::wire::sign_depart_request(a_signer, hp, t), intent,
                                                 network::wire::departure_words_hash(words), qxd::OrvenTime::now(clock),
                                                 network::wire::frame_signer_of(a_signer.ed25519()));
    EXPECT_TRUE(frame) << frame.error();
    return frame.value_or(base::Bytes{});
  }
  // B's approve pressed twice on A's row (row 1: B's own row comes first).
  void approve_on_b() {
    const std::vector<ui::sync::FleetPageRow> rows = ui::sync::fleet_page_rows(*b);
    ASSERT_GE(rows.size(), 2u);
    ASSERT_EQ(rows[1].device, a_key);
    ui::press_fleet_slot(*b, ui::kFleetDepartureSlot + 1, ctx);
    ui::press_fleet_slot(*b, ui::kFleetDepartureSlot + 1, ctx);
  }
  // The words typed into B's prompt and Enter pressed.
  void type_on_b(std::string typed) {
    ASSERT_TRUE(b->departure_words_box);
    note_fetches();
    b->departure_words_box->replace_text(typed);
    ASSERT_TRUE(b->input_seams.check_departure_words);
    b->input_seams.check_departure_words(*b);
  }
  // B's countersign worker run to its end and its answer taken.
  void countersign_on_b() {
    ASSERT_EQ(std::ranges::count(names, "countersign"), 1);
    EXPECT_EQ(service.count("fleet_get"), fetches) << "Enter itself never asks the service";
    run_named("countersign");
    EXPECT_TRUE(ui::drains_step(*b));
  }
  void run_named(std::string_view name) {
    if (!run_held_named(names, held, name)) ADD_FAILURE() << "no thread " << name;
  }
  void note_fetches() {
    fetches = service.count("fleet_get");
    uploads = service.count("fleet");
  }
  bool released_recorded() const {
    return b->settings && b->settings->get(app::settings_key::fleet_released(a_key)).has_value();
  }

  const Key a_key = signer_of(0x3C).ed25519_public_key();
  const Key b_key = signer_of(0x3D).ed25519_public_key();
  std::vector<network::status::NetworkRequestReceivers> requests;
  std::size_t fetches = 0, uploads = 0;
  int b_wipes = 0;
};

TEST_F(FleetDeparture, ASignedOutDeviceIsRemovedByItsSiblingAndWipesItself) {
  note_fetches();
  sign_out_a();
  ASSERT_TRUE(app->own_departure);
  EXPECT_EQ(app->own_departure->approval_words, "KidWorkDoor");
  EXPECT_TRUE(app->own_departure->wipe_on_completion);
  EXPECT_EQ(app->status_notice, ui_text(ui_key<341>()).to_string());
  EXPECT_EQ(log_lines_starting("SECURITY: departure requested (bilateral, intent release the brand)").size(), 1u);
  const std::vector<network::status::PtSendRequest> sends = sent_by_a();
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].recipient_key, b_key);

  deliver_to_b(sends[0].frame);
  ASSERT_TRUE(b->pending_depart);
  ASSERT_TRUE(b->departure_request);
  EXPECT_EQ(b->departure_request->device, a_key);
  approve_on_b();
  ASSERT_TRUE(b->departure_words_box) << "a request with words opens the prompt";
  EXPECT_EQ(std::ranges::count(names, "countersign"), 0) << "no countersign before the words";

  service.refuse_next("fleet", "stale", "", 0, 3);
  note_fetches();
  type_on_b("  kIDwORK dOOR ");  // a space inside is not white space around the words
  EXPECT_EQ(std::ranges::count(names, "countersign"), 0);
  ASSERT_TRUE(b->departure_words_box) << "a mismatch keeps the prompt";
  EXPECT_EQ(b->departure_words_box->text(), "  kIDwORK dOOR ");
  EXPECT_EQ(b->status_notice, ui_text(ui_key<205>()).to_string());
  type_on_b("  kIDwORKdOOR \t");
  EXPECT_TRUE(b->departure_words_box) << "the prompt keeps its words until the answer";
  countersign_on_b();

  EXPECT_EQ(service.fleet_members(hp), std::vector<Key>{b_key});
  EXPECT_EQ(service.count("fleet") - uploads, 4u) << "three stale answers, then the publish";
  EXPECT_EQ(service.released_devices(), std::vector<Key>{a_key});
  EXPECT_TRUE(released_recorded());
  EXPECT_FALSE(b->pending_depart);
  EXPECT_FALSE(b->departure_words_box);
  EXPECT_EQ(log_lines_starting("FLEET: countersigned ").size(), 1u);
  EXPECT_EQ(log_lines_starting("FLEET: released the brand on ").size(), 1u);

  app->fleet_refresh({hp});
  while (!held.empty()) run_held();
  app->tick(ctx);
  EXPECT_EQ(log_lines_starting("SECURITY: departure approved by a sibling \u2014 we are de-folded; wiping").size(), 1u);
  EXPECT_FALSE(app->own_departure);
  EXPECT_TRUE(app->screen.is(ui::ScreenTag::launch));
  EXPECT_EQ(b_wipes, 0);
}

// Nobody refreshes A by hand here: the notices the service sends of B's
// removal and release reach A's subscription as its attestation opens it, wake
// A's loop, and A's next tick refreshes its fleet, finds itself gone and wipes.
TEST_F(FleetDeparture, TheServicesOwnNoticesTellTheSignedOutDeviceItIsGone) {
  auto a_wakes = std::make_shared<RecordingProxy>();
  app->set_event_proxy(a_wakes);
  auto [tx, rx] = base::channel<ui::FleetEvent>();
  app->fleet_events.emplace(std::move(rx));
  app->fleet_events_stop = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(app->launch_starters.fleet_subscription);
  app->launch_starters.fleet_subscription(std::move(tx), app->fleet_events_stop, app->event_wake);
  ASSERT_TRUE(base::testing::eventually([&] { return notices.open_sockets() == 1; }));

  sign_out_a();
  const std::vector<network::status::PtSendRequest> sends = sent_by_a();
  ASSERT_EQ(sends.size(), 1u);
  deliver_to_b(sends[0].frame);
  approve_on_b();
  type_on_b("KidWorkDoor");
  const std::size_t woken = a_wakes->events().size();
  countersign_on_b();
  ASSERT_EQ(service.fleet_members(hp), std::vector<Key>{b_key});
  ASSERT_TRUE(base::testing::eventually([&] { return a_wakes->events().size() > woken; })) << "A was woken";
  while (!held.empty()) run_held();  // B's own follow-ups
  const std::string wiped = "SECURITY: departure approved by a sibling \u2014 we are de-folded; wiping";
  EXPECT_TRUE(log_lines_starting(wiped).empty());

  app->tick(ctx);
  ASSERT_FALSE(held.empty()) << "the notices had A start its fleet refresh";
  while (!held.empty()) run_held();
  app->tick(ctx);
  EXPECT_EQ(log_lines_starting(wiped).size(), 1u);
  EXPECT_FALSE(app->own_departure);
  EXPECT_TRUE(app->screen.is(ui::ScreenTag::launch));
  EXPECT_TRUE(base::testing::eventually([&] { return notices.open_sockets() == 0; }, std::chrono::seconds(30)))
      << "the wipe ends the subscription";
}

TEST_F(FleetDeparture, FourStaleAnswersKeepTheRequestAndThePrompt) {
  deliver_to_b(request_from_a(1, "KidWorkDoor"));
  approve_on_b();
  service.refuse_next("fleet", "stale", "", 0, 4);
  type_on_b("KidWorkDoor");
  countersign_on_b();
  EXPECT_EQ(log_lines_starting("FLEET: consented remove failed (fleet consented remove: lost too many extension races) "
                               "\u2014 request kept")
                .size(),
            1u);
  EXPECT_EQ(b->status_notice, ui_text(ui_key<338>()).to_string());
  EXPECT_TRUE(b->pending_depart);
  ASSERT_TRUE(b->departure_words_box);
  EXPECT_EQ(b->departure_words_box->text(), "KidWorkDoor");
  EXPECT_EQ(service.fleet_members(hp), (std::vector<Key>{a_key, b_key}));
  EXPECT_TRUE(service.released_devices().empty());

  // Enter again retries with the kept request.
  type_on_b("KidWorkDoor");
  countersign_on_b();
  EXPECT_EQ(service.fleet_members(hp), std::vector<Key>{b_key});
  EXPECT_FALSE(b->pending_depart);
}

TEST_F(FleetDeparture, AnIntentOtherThanANewOwnerNeverReleases) {
  deliver_to_b(request_from_a(2, "WorkWorkKid"));
  approve_on_b();
  type_on_b("workworkkid");
  countersign_on_b();
  EXPECT_EQ(service.fleet_members(hp), std::vector<Key>{b_key});
  EXPECT_EQ(service.count("device_release"), 0u);
  EXPECT_FALSE(released_recorded());
  EXPECT_TRUE(b->status_notice.value_or("").ends_with(" left the fleet.")) << b->status_notice.value_or("");
}

TEST_F(FleetDeparture, ADeviceAlreadyGoneFromTheChainIsNotRemovedAgainButReleased) {
  deliver_to_b(request_from_a(1, "KidWorkDoor"));
  chain_of({0x3D});  // another device wrote the removal first
  approve_on_b();
  type_on_b("KidWorkDoor");
  countersign_on_b();
  EXPECT_EQ(service.count("fleet"), uploads) << "nothing published";
  EXPECT_EQ(service.released_devices(), std::vector<Key>{a_key});
  EXPECT_EQ(log_lines_starting("FLEET: countersigned ").size(), 1u);
}

TEST_F(FleetDeparture, AFailedReleaseLeavesTheRemovalAndTellsOfTheRetiredRow) {
  deliver_to_b(request_from_a(1, "KidWorkDoor"));
  service.refuse_next("device_release", "locked", "nope");
  approve_on_b();
  type_on_b("KidWorkDoor");
  countersign_on_b();
  EXPECT_EQ(service.fleet_members(hp), std::vector<Key>{b_key});
  EXPECT_EQ(log_lines_starting("FLEET: release after countersign failed (zemk device_release locked: nope) \u2014 "
                               "retired row holds the retry")
                .size(),
            1u);
  EXPECT_FALSE(released_recorded());
  EXPECT_TRUE(b->status_notice.value_or("").ends_with(" is unbound, but the release didn't publish \u2014 use Release on "
                                                      "its retired row to retry."))
      << b->status_notice.value_or("");
}

// The refusals of a sign-out: each leaves the device where it was, sends
// nothing and keeps no words.
TEST_F(FleetDeparture, ASignOutIsRefusedOnTheLastDeviceOrWithoutAnIdentity) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> lines;
    std::string notice;
    bool fetches;
  };
  const std::string last = ui_text(ui_key<339>()).to_string();
  const std::vector<Case> cases = {
      {"one member", [this] { chain_of({0x3C}); },
       {"SECURITY: last member \u2014 sign-out refused (an identity must live somewhere)"}, last, true},
      {"no chain at the service",
       [this] { service.drop_fleet_chain(hp); },
       {"SECURITY: last member \u2014 sign-out refused (an identity must live somewhere)"}, last, true},
      {"the fetch fails", [this] { service.store_fleet_values(hp, {{qxd::QxdType::u(7)}}); },
       {"SECURITY: member count fetch failed (", "SECURITY: last member \u2014 sign-out refused"}, last, true},
      {"no session", [this] { app->live_session.reset(); },
       {"SECURITY: no session/keypair to request departure with"}, ui_text(ui_key<340>()).to_string(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    chain_of({0x3C, 0x3D});
    app->live_session = test_roots();
    app->own_departure.reset();
    c.arrange();
    note_fetches();
    app->dispatch_seams.request_sign_out(*app);
    if (c.fetches) {
      run_named("sign-out");
      EXPECT_TRUE(ui::drains_step(*app));
    }
    EXPECT_EQ(std::ranges::count(names, "sign-out"), 0);
    for (const std::string& line : c.lines) EXPECT_EQ(log_lines_starting(line).size(), 1u) << line;
    EXPECT_EQ(app->status_notice, c.notice);
    EXPECT_FALSE(app->own_departure);
    EXPECT_TRUE(sent_by_a().empty());
    // Refused on the spot: no worker, which is the only path to the service here
    // (the service's own fleet notices may make the app pull the chain meanwhile).
    if (!c.fetches) EXPECT_FALSE(app->sign_out_rx);
  }
}

// Self-revoke locks this device only while another device could reinstate it.
TEST_F(FleetDeparture, SelfRevokeNeedsASiblingThatCouldReinstateThisDevice) {
  app->retired_devices = {b_key};
  app->dispatch_seams.self_revoke_device(*app);
  EXPECT_EQ(log_lines_starting("SECURITY: self-revoke refused \u2014 no other device could ever reinstate this one").size(), 1u);
  EXPECT_EQ(app->status_notice, ui_text(ui_key<366>()).to_string());
  ASSERT_TRUE(app->settings);
  EXPECT_FALSE(app->settings->get(app::settings_key::fleet_locked(a_key)));

  app->retired_devices.clear();
  app->dispatch_seams.self_revoke_device(*app);
  EXPECT_EQ(log_lines_starting("SECURITY: revoking THIS device at its owner's request").size(), 1u);
  EXPECT_TRUE(app->settings->get(app::settings_key::fleet_locked(a_key)));
}

}  // namespace
}  // namespace qorvat::testing
