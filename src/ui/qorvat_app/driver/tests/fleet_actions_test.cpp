// The Fleet page's row buttons through the program's dispatcher: the per-device
// arms, revoke and reinstate handing over to the Launch screen, the release on
// a worker whose answer the tick applies, the departure approval and its words
// box, rename, and that no slot reaches past the eighth row. Then a revoke
// carried out by typing the handle on the Launch screen against the in-process
// discovery service.

#include <latch>
#include <thread>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "dispatch_fixture.hpp"
#include "launch_fixture.hpp"
#include "lookup_double.hpp"
#include "qorvat/ui/qorvat_app/driver/fleet_actions.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/app/launch/query_results.hpp"
#include "qorvat/ui/qorvat_app/render/pages/fleet_page.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using base::testing::filled;
using Key = std::array<std::uint8_t, 32>;

// Tests press row buttons by action and row number and read the outcome from app state, from the
// recorders at the end of the class and from the log. A row number is an index into
// sync::fleet_page_rows, so it depends on which devices are listed and in what state.
class FleetRowActions : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    // The storage is in place before the settings are loaded. If the load fails, the ASSERT keeps
    // the test body from running, since later code dereferences app->settings.
    app->storage = h.vault;
    ASSERT_TRUE(ensure_settings_loaded(*app));
    // Forgetting the session is only counted. A hand-over to the Launch screen adds one, so 0
    // shows that a press merely armed.
    app->session_file.forget = [this] { ++forgets; };
    // Row 0 is this device, rows 1 and 2 the siblings A and B.
    app->contacts[kSibling].pubkey = kA;
    add_sibling(kB);
    auto& s = app->dispatch_seams;
    // Both seams record instead of acting and keep the order of calls, so comparing the whole
    // vector also catches an extra or repeated call.
    s.open_bridge_conversation = [this](QorvatApp&, const Key& d) { bridged.push_back(d); };
    s.handle_departure_request = [this](QorvatApp&, const Key& d, std::uint8_t mode) {
      countersigned.emplace_back(d, mode);
    };
  }
  // One key serves as contact id and device key, so a row's device can be compared with the key
  // passed in.
  void add_sibling(const Key& key) {
    types::Contact c;
    c.id = key;
    c.sibling = true;
    c.pubkey = key;
    app->contacts.push_back(std::move(c));
  }
  // The hit id is the page's base plus the action's first slot plus the row. The Fleet page is set
  // again before each press because a completed revoke or reinstate leaves the app on the Launch
  // screen. The row is not checked, which lets tests press slots with no row behind them.
  host::HostRequest slot(host::HitId action, std::size_t row) {
    app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::fleet));
    return press(app->blocks.settings_page_hit_base + action + static_cast<host::HitId>(row));
  }
  // Retired rows are passed over. A miss records a non-fatal failure and returns 0, this device's
  // own row, and the calling test runs on with it.
  std::size_t row_of(const Key& key) {
    const std::vector<sync::FleetPageRow> rows = sync::fleet_page_rows(*app);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].device == key && !rows[i].retired) return i;
    }
    ADD_FAILURE() << "no active row";
    return 0;
  }
  // Unlike row_of this also finds retired rows, whose names the release tests need. An unknown key
  // gives an empty string and no failure.
  std::string name_of(const Key& key) {
    for (const sync::FleetPageRow& r : sync::fleet_page_rows(*app)) {
      if (r.device == key) return r.name;
    }
    return {};
  }
  // Dereferences live_session, so the app must be signed in. A test that hands over to the Launch
  // screen has to call this beforehand, because the hand-over resets the session.
  Key own_hash() const {
    Key k{};
    std::copy_n(app->live_session->parts[kHandleHashPart].span().begin(), 32, k.begin());
    return k;
  }

  static constexpr Key kA = {0xA1, 1};
  static constexpr Key kB = {0xB1, 2};
  // This key gets no contact in SetUp; it becomes a row when a test puts it in retired_devices.
  static constexpr Key kRetired = {0xC1, 3};
  int forgets = 0;
  std::vector<Key> bridged;
  std::vector<std::pair<Key, std::uint8_t>> countersigned;
};

// The rows share one revoke arm: row 1 arms A, then row 2 re-arms for B and carries out nothing.
// Confirming therefore takes two presses in succession on the same device.
TEST_F(FleetRowActions, ARevokeArmMovesToTheLastDevicePressedAndRunsNothing) {
  slot(kFleetRevokeSlot, 1);
  EXPECT_TRUE(app->fleet_page.revoke_armed.is_armed_for(kA));
  slot(kFleetRevokeSlot, 2);
  EXPECT_TRUE(app->fleet_page.revoke_armed.is_armed_for(kB));
  EXPECT_TRUE(app->live_session);
  EXPECT_FALSE(app->armed_lockout);
  EXPECT_TRUE(app->screen.is(ScreenTag::settings));
  EXPECT_EQ(forgets, 0);
}

// The warning is due when no other sibling could reinstate B later: with A retired or
// fleet-locked, just the device in hand remains.
TEST_F(FleetRowActions, TheSecondRevokeHandsOverToTheLaunchScreenWithItsPrompt) {
  struct Case {
    const char* what;
    // Runs after the previous case is undone and before B's name and row are looked up, so it may
    // change the list of rows.
    std::function<void()> others;
    bool warning;
  };
  const Case cases[] = {
      {"another active sibling", [] {}, false},
      {"the other sibling retired", [&] { app->retired_devices = {kA}; }, true},
      {"the other sibling fleet-locked",
       [&] {
         // The lock is A's own key stored as bytes under A's settings key. The loop takes it back
         // by storing a false u0 under the same key.
         ASSERT_TRUE(set_setting(*app, settings_key::fleet_locked(kA),
                                 qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(kA.begin(), kA.end()))));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case's hand-over dropped the session, and a revoke without one only disarms.
    sign_in();
    // If A stayed retired from the second case, the third would show the warning even with the
    // fleet lock ignored.
    app->retired_devices.clear();
    (void)set_setting(*app, settings_key::fleet_locked(kA), qxd::QxdType::u0(false));
    app->armed_lockout.reset();
    // The last check compares the full list of FLEET: lines, so those of the previous case must be
    // gone.
    logging::clear_log();
    c.others();
    const std::string name = name_of(kB);
    const Key hash = own_hash();
    // Stale text, so that the check below proves the hand-over empties the box before the handle
    // is typed.
    app->pair_words_box->replace_text("left over");
    // B's row is looked up instead of taken as 2, because a change to A's state can move the rows.
    slot(kFleetRevokeSlot, row_of(kB));
    slot(kFleetRevokeSlot, row_of(kB));
    ASSERT_TRUE(app->armed_lockout);
    EXPECT_EQ(app->armed_lockout->device, kB);
    EXPECT_EQ(app->armed_lockout->handle_hash, hash);
    EXPECT_EQ(app->armed_lockout->label, name);
    EXPECT_FALSE(app->fleet_page.revoke_armed.is_armed());
    EXPECT_FALSE(app->live_session) << "de-attested";
    std::string prompt = "Enter your handle to confirm revoking " + name + ".";
    if (c.warning) prompt += " WARNING: this leaves the device you are holding as the ONLY one able to reinstate it.";
    EXPECT_EQ(app->screen, Screen::launch(LaunchStatus::Message, prompt));
    EXPECT_EQ(app->pair_words_box->text(), "");
    EXPECT_EQ(app->focus, app->pair_words_box->hit_id());
    EXPECT_EQ(lines_starting("FLEET:"),
              std::vector<std::string>{"FLEET: lock-out of " + name +
                                       " armed \u2014 de-attested, awaiting handle confirmation"});
  }
}

TEST_F(FleetRowActions, ReinstateArmsTheUnlockAndWithoutAnIdentityOnlyDisarms) {
  const std::string name = name_of(kA);
  slot(kFleetReinstateSlot, 1);
  slot(kFleetReinstateSlot, 1);
  ASSERT_TRUE(app->armed_unlock);
  EXPECT_EQ(app->armed_unlock->device, kA);
  EXPECT_FALSE(app->armed_lockout);
  EXPECT_EQ(app->screen, Screen::launch(LaunchStatus::Message, "Enter your handle to confirm reinstating " + name + "."));
  EXPECT_EQ(lines_starting("FLEET: unlock of").size(), 1u);


  // Without an identity a press only disarms.
  for (host::HitId action : {kFleetRevokeSlot, kFleetReinstateSlot}) {
    sign_in();
    // The hand-over above left this set, and the check after the second press expects neither arm
    // on the app.
    app->armed_unlock.reset();
    slot(action, 1);
    ASSERT_TRUE(app->fleet_page.revoke_armed.is_armed_for(kA) || app->fleet_page.reinstate_armed.is_armed_for(kA));
    // The session goes while the arm is still set, so the next press is a proper second press that
    // stops for want of an identity alone.
    app->live_session.reset();
    slot(action, 1);
    EXPECT_FALSE(app->fleet_page.revoke_armed.is_armed() || app->fleet_page.reinstate_armed.is_armed());
    EXPECT_FALSE(app->armed_lockout || app->armed_unlock);
    EXPECT_TRUE(app->screen.is(ScreenTag::settings));
  }
  EXPECT_EQ(forgets, 1);
}

// The count takes siblings that are neither the given device, retired nor locked, and leaves out
// this device as well. For B it finds A, so 1; with A locked it is 0. The unlisted key filled(9)
// excludes nobody, so A and B give 2.
TEST_F(FleetRowActions, CountingTheOtherActiveDevices) {
  const std::vector<sync::FleetPageRow> rows = {
      {.name = "me", .device = filled(1), .this_device = true},
      {.name = "a", .device = kA},
      {.name = "b", .device = kB},
      {.name = "old", .device = kRetired, .retired = true},
  };
  struct Case {
    Key device;
    std::vector<Key> locked;
    std::size_t count;
  };
  const Case cases[] = {
      {kB, {}, 1}, {kA, {}, 1}, {filled(9), {}, 2}, {kB, {kA}, 0}, {filled(1), {}, 2}, {kRetired, {kB}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(count_other_active_devices(rows, c.device, c.locked), c.count);
}

// The second press starts a job, the job keeps the service's answer, and take_device_release
// applies it on the UI thread. The latch holds the job inside the service call, so the state in
// between can be checked without relying on timing.
TEST_F(FleetRowActions, ReleaseActsOnlyOnRetiredRowsAndNeverWaitsOnTheUiThread) {
  app->retired_devices = {kRetired};  // row 3
  std::latch answer(1);
  std::expected<void, std::string> outcome;
  app->dispatch_seams.build_device_release_frame = [&](std::shared_ptr<const zemk::DeviceSigner> keys, Key proof,
                                                       Key device) -> std::expected<void, std::string> {
    EXPECT_TRUE(keys);
    // own_hash reads live_session on the worker here, so the test must stay signed in until the
    // job is joined.
    EXPECT_EQ(proof, own_hash());
    EXPECT_EQ(device, kRetired);
    answer.wait();
    return outcome;
  };
  // Not retired: nothing at all.
  slot(kFleetReleaseSlot, 1);
  slot(kFleetReleaseSlot, 1);
  EXPECT_FALSE(app->fleet_page.release_armed.is_armed());
  EXPECT_TRUE(started.empty());

  const std::string name = name_of(kRetired);
  slot(kFleetReleaseSlot, 3);
  EXPECT_TRUE(app->fleet_page.release_armed.is_armed_for(kRetired));
  EXPECT_TRUE(started.empty());
  slot(kFleetReleaseSlot, 3);
  ASSERT_EQ(started.size(), 1u) << "the release runs on a worker";
  // Use only EXPECT between here and the join: an ASSERT that returned early would destroy a
  // joinable std::thread, which ends the whole program.
  std::thread worker(started[0].second);
  // The publisher blocks; the UI thread goes on: nothing to take, and a press
  // meanwhile starts nothing.
  EXPECT_FALSE(take_device_release(*app));
  slot(kFleetReleaseSlot, 3);
  slot(kFleetReleaseSlot, 3);
  EXPECT_EQ(started.size(), 1u);
  // A default-made expected<void> means success, so the failure has to be written before the latch
  // opens. count_down synchronizes with wait, so the worker reads this value without a race.
  outcome = std::unexpected(std::string("service said no"));
  answer.count_down();
  // Once joined, the job has finished and its answer is there to be taken.
  worker.join();
  EXPECT_TRUE(take_device_release(*app));
  EXPECT_EQ(app->status_notice, "Couldn't release \u2014 check connection and retry.");
  EXPECT_EQ(app->retired_devices, std::vector<Key>{kRetired}) << "still retired";
  EXPECT_FALSE(app->settings->get(settings_key::fleet_released(kRetired)));
  EXPECT_EQ(lines_starting("FLEET: release"),
            std::vector<std::string>{"FLEET: release failed (service said no) \u2014 brand kept"});
}

TEST_F(FleetRowActions, AReleaseTheServiceTakesWritesTheKeyAndTheText) {
  app->retired_devices = {kRetired};
  app->dispatch_seams.build_device_release_frame = [](auto, Key, Key) -> std::expected<void, std::string> { return {}; };
  // The name is read now because the row exists through retired_devices alone, and applying the
  // release empties that list.
  const std::string name = name_of(kRetired);
  slot(kFleetReleaseSlot, 3);
  slot(kFleetReleaseSlot, 3);
  ASSERT_EQ(started.size(), 1u);
  run(0);
  EXPECT_TRUE(take_device_release(*app));
  EXPECT_TRUE(app->retired_devices.empty());
  EXPECT_EQ(app->status_notice, name + " released \u2014 it can join a new identity now.");
  // The settings key is spelled out with the device's 64 hex digits instead of coming from
  // settings_key::fleet_released, so a change to the stored name fails here even when the helper
  // changes with it.
  const auto stored = app->settings->get("fleet.released." + base::to_hex(base::ByteView(kRetired)));
  ASSERT_TRUE(stored);
  EXPECT_EQ(**stored, qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(kRetired.begin(), kRetired.end())));
  EXPECT_EQ(lines_starting("FLEET: released"),
            std::vector<std::string>{"FLEET: released the brand on " + name +
                                     " \u2014 hardware free for a new identity"});
  EXPECT_FALSE(take_device_release(*app)) << "taken once";
}

// A request that carries the words' hash opens the prompt; one without it is
// countersigned at once.
TEST_F(FleetRowActions, ApprovingADepartureToANewOwnerAsksForTheWordsThenCountersigns) {
  app->departure_request = DepartureRequest{kB, 1};
  // The last member picks the path: set here, it makes the second press open the prompt; as
  // nullopt in the loop below, it lets the second press countersign.
  app->pending_depart = app::DepartRequest{{}, 1, kB, 1, Key{}};
  slot(kFleetDepartureSlot, 2);
  EXPECT_TRUE(app->fleet_page.departure_armed.is_armed_for(kB));
  slot(kFleetDepartureSlot, 1);  // A asked for nothing: disarms
  EXPECT_FALSE(app->fleet_page.departure_armed.is_armed());
  slot(kFleetDepartureSlot, 2);
  slot(kFleetDepartureSlot, 2);
  ASSERT_TRUE(app->departure_words_box);
  EXPECT_EQ(app->fleet_page.words_box_device, kB);
  EXPECT_EQ(app->focus, app->departure_words_box->hit_id());
  EXPECT_TRUE(countersigned.empty());
  // With the box already open for B, another pair of presses countersigns instead of opening it
  // again.
  slot(kFleetDepartureSlot, 2);
  slot(kFleetDepartureSlot, 2);
  EXPECT_EQ(countersigned, (std::vector<std::pair<Key, std::uint8_t>>{{kB, 1}}));

  // Keeping the hardware, or without flags (taken as 2): countersigned at once.
  app->departure_words_box.reset();
  // Mode 0 must reach the seam as 2, the same as 2 itself.
  for (std::uint8_t mode : {2, 0}) {
    countersigned.clear();
    app->departure_request = DepartureRequest{kA, mode};
    app->pending_depart = app::DepartRequest{{}, 1, kA, mode, std::nullopt};
    slot(kFleetDepartureSlot, 1);
    slot(kFleetDepartureSlot, 1);
    EXPECT_EQ(countersigned, (std::vector<std::pair<Key, std::uint8_t>>{{kA, 2}}));
    EXPECT_FALSE(app->departure_words_box);
  }
}

TEST_F(FleetRowActions, RenameBridgeAndCopyActOnTheirRow) {
  const std::string name = name_of(kA);
  app->device_name_box.emplace(app->hit_ids.next());
  slot(kFleetRenameSlot, 1);
  ASSERT_TRUE(app->device_name_box);
  EXPECT_EQ(app->device_name_box->text(), name);
  EXPECT_EQ(app->fleet_page.name_box_device, kA);
  EXPECT_EQ(app->focus, app->device_name_box->hit_id());
  slot(kFleetBridgeSlot, 2);
  EXPECT_EQ(bridged, std::vector<Key>{kB});
  slot(kFleetNameSlot, 1);
  // The name slot copies the whole device key as 64 hex digits, not the name the row shows.
  EXPECT_EQ(loop.windows().back()->clipboard, base::to_hex(base::ByteView(kA)));
  // A row slot past the rows does nothing.
  slot(kFleetBridgeSlot, 5);
  EXPECT_EQ(bridged, std::vector<Key>{kB});
}

TEST_F(FleetRowActions, NoSlotReachesTheNinthRow) {
  // Rows: this device, A, B and eight more siblings; row 8 is the seventh of those.
  for (std::uint8_t i = 0; i < 8; ++i) add_sibling(filled(static_cast<std::uint8_t>(0x60 + i)));
  const std::vector<sync::FleetPageRow> rows = sync::fleet_page_rows(*app);
  ASSERT_GT(rows.size(), 9u);
  const Key ninth = rows[8].device;
  // A departure slot arms for the device that asked to leave, so the request has to come from the
  // ninth row for an overreaching slot to show up.
  app->departure_request = DepartureRequest{ninth, 2};
  // The row stays 0 and s alone walks through the slots, so each action's slots for rows 0 to 7
  // are pressed in turn.
  for (host::HitId s = kFleetBridgeSlot; s < kSettingsSlots; ++s) {
    SCOPED_TRACE(s);
    app->fleet_page.revoke_armed.disarm();
    app->fleet_page.reinstate_armed.disarm();
    app->fleet_page.departure_armed.disarm();
    slot(s, 0);
    const auto& f = app->fleet_page;
    EXPECT_FALSE(f.revoke_armed.is_armed_for(ninth) || f.reinstate_armed.is_armed_for(ninth) ||
                 f.departure_armed.is_armed_for(ninth) || f.name_box_device == ninth);
    EXPECT_TRUE(std::ranges::find(bridged, ninth) == bridged.end());
    EXPECT_NE(loop.windows().back()->clipboard, base::to_hex(base::ByteView(ninth)));
  }
  EXPECT_EQ(bridged.size(), 8u) << "rows 0 to 7 each bridged once";
}

// The lock-out confirmed on the Launch screen: the handle typed again is
// probed and attested at the in-process discovery service, and the attestation
// carries out the armed revoke.
class RevokeThroughLaunch : public LaunchFlow {};

// The first attestation takes two confirmations, one to probe the handle and one to mint it. The
// revoke then ends that session, and typing the same handle again both signs in and locks the
// sibling.
TEST_F(RevokeThroughLaunch, TypingTheHandleCarriesOutTheLockOut) {
  testing::LookupDouble lookup;
  auto running = lookup.start_scoped(*app);
  // An ASSERT inside a lambda returns from the lambda alone, so the test goes on after a missing
  // answer and the ASSERT on the screen or session that follows has to stop it.
  const auto answer = [&] {
    auto got = testing::LookupDouble::next_answer(*app);
    ASSERT_TRUE(got) << "the query worker never answered";
    on_query_result(*app, std::move(*got));
  };
  type("alice");
  confirm_attestation(*app);
  answer();
  ASSERT_TRUE(app->screen.is_launch(LaunchStatus::ConfirmMint));
  confirm_attestation(*app);
  answer();
  ASSERT_TRUE(app->live_session);
  ASSERT_TRUE(ensure_settings_loaded(*app));

  const Key sibling = filled(0x5B);
  types::Contact c;
  c.id = sibling;
  c.sibling = true;
  c.pubkey = sibling;
  app->contacts.push_back(c);
  vimra::host::HostCtx ctx;
  app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::fleet));
  const std::size_t row = 1;
  // This call takes the slot within the page, without the settings_page_hit_base that a press
  // through the dispatcher carries.
  press_fleet_slot(*app, kFleetRevokeSlot + row, ctx);
  press_fleet_slot(*app, kFleetRevokeSlot + row, ctx);
  ASSERT_TRUE(app->screen.is_launch(LaunchStatus::Message));
  ASSERT_FALSE(app->live_session);
  // Arming locks nothing yet; the sibling's key appears after the handle is confirmed.
  EXPECT_TRUE(locked_device_keys(*app).empty());

  // Earlier records are dropped so they cannot pass for work started by the second attestation.
  started.clear();
  type("alice");
  confirm_attestation(*app);
  answer();
  // The attestation may need one answer or two. Waiting for a second one unconditionally would
  // fail when the first has already finished it.
  if (app->screen.is_launch(LaunchStatus::Attesting)) answer();
  ASSERT_TRUE(app->live_session) << "attested again";
  EXPECT_FALSE(app->armed_lockout) << "consumed";
  EXPECT_EQ(locked_device_keys(*app), std::vector<Key>{sibling});
  // std::to_string prints the byte in decimal, so a first byte of 0x5B is looked for as "lock 91".
  EXPECT_GE(count("lock " + std::to_string(sibling[0])), 1u) << "the lock-out is pushed to the fleet";
  EXPECT_TRUE(lines_starting("FLEET: armed lock-out").empty()) << "not discarded";
  EXPECT_TRUE(app->status_notice && app->status_notice->ends_with(" revoked \u2014 it can no longer act in this fleet."));
}

}  // namespace
}  // namespace qorvat::ui
