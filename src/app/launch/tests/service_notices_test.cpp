// The service's notices, the roster pull, the one fleet-key sync worker and
// the avatar pin rotation as the flows step of the running program drives
// them, against the in-process discovery service.

#include <gtest/gtest.h>

#include "base/testing/eventually.hpp"
#include "fleet_app_fixture.hpp"
#include "held_threads.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/launch/program_starters.hpp"
#include "qorvat/app/network_events/closing_duties.hpp"
#include "qorvat/app/network_events/status_call.hpp"
#include "qorvat/app/protocol/identity_flows.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/fleet_key.hpp"
#include "zemk/fstate_sync.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using Key = std::array<std::uint8_t, 32>;

// Drives the flows with queued notices and held workers. notify() puts a notice into the channel
// the app reads, and a tick or take_service_notices() acts on it. The workers this starts wait in
// names and held until run_named() runs them on the test's own thread, and their result takes
// effect at a later tick. The calls that would refresh a fleet or upload an avatar are recorded
// instead of made.
class ServiceNotices : public FleetAppTest {
 protected:
  void SetUp() override {
    FleetAppTest::SetUp();
    vault = attach_memory_vault();
    app->settings.emplace(app->services->device_keys()->ed25519_public_key());
    auto [tx, rx] = base::channel<ui::FleetEvent>();
    notices = std::move(tx);
    app->fleet_events.emplace(std::move(rx));
    app->fleet_refresh = [this](std::vector<Key> hashes) { refreshes.push_back(std::move(hashes)); };
    app->spawners.avatar_reupload = [this](ui::AvatarPinRotation r) { reuploads.push_back(std::move(r)); };
    // The one friend the app knows: a fleet notice about 0xF1 leads to a refresh, one about 0x77
    // does not.
    types::Contact& friend_contact = app->contacts.emplace_back();
    friend_contact.identity_hash = filled(0xF1);
  }
  void notify(std::string kind, const Key& identity) { ASSERT_TRUE(notices.send(ui::FleetEvent{std::move(kind), identity})); }
  // Counts the threads that still wait, not all that were ever started, because run_named() takes
  // the name out again.
  std::size_t started(std::string_view name) const { return static_cast<std::size_t>(std::ranges::count(names, name)); }
  void run_named(std::string_view name) {
    if (!run_held_named(names, held, name)) ADD_FAILURE() << "no thread " << name;
  }
  // 64 bytes make a usable pin; the rotation cases pass 63 to get one that is ignored. The last
  // argument is the time of the setting.
  void set_pin(std::uint8_t fill, std::size_t size = 64) {
    app->settings->set(ui::settings_key::avatar_pin, qxd::QxdType::bytes(qxd::Kind::ge, base::Bytes(size, fill)), 1);
  }
  void store_avatar() {
    ASSERT_TRUE(app->storage->put(
        storage::entry_key(storage::entry_names::avatar, app->live_session->parts[ui::kIdentitySeedPart].span()),
        base::Bytes{1, 2, 3}));
  }

  yelb::MemoryVaultHandle vault;
  // Starts on a channel whose receiver is dropped at once; SetUp puts in the sender of the channel
  // the app listens to. The name hides the fixture's own notices, the service's side, which the
  // subscription test below uses.
  base::Sender<ui::FleetEvent> notices = base::channel<ui::FleetEvent>().first;
  std::vector<std::vector<Key>> refreshes;
  std::vector<ui::AvatarPinRotation> reuploads;
};

TEST_F(ServiceNotices, TheNoticesOfOneTick) {
  EXPECT_FALSE(ui::take_service_notices(*app)) << "no notices, no redraw";

  notify("release", filled(0x99));
  EXPECT_TRUE(ui::take_service_notices(*app));
  EXPECT_EQ(app->manifest_poll_due, 1);
  EXPECT_EQ(log_lines_starting("UPDATE: release notice from the hub \u2014 manifest poll due now").size(), 1u);

  // Three notices taken in one pass become one call with one hash: the repeated 0xF1 is folded.
  notify("fleet", filled(0xF1));
  notify("fleet", filled(0xF1));
  notify("fleet", filled(0x77));  // nobody we know
  ui::take_service_notices(*app);
  EXPECT_EQ(refreshes, std::vector<std::vector<Key>>{{filled(0xF1)}});

  // A pull outstanding: a notice about our state starts no other.
  auto [pull_tx, pull_rx] = base::channel<::zemk::FleetStatePull>();
  // pull_tx lives until the end of the test and sends nothing, so the pull stays unanswered.
  app->roster_pull_rx.emplace(std::move(pull_rx));
  // Clears the names but not the bodies in held, so no held thread is run by name after this.
  names.clear();
  notify("fstate", hp);
  notify("friendship", hp);
  ui::take_service_notices(*app);
  EXPECT_TRUE(names.empty());
}

TEST_F(ServiceNotices, ReleaseNoticesBeforeTheDutiesRunMakeOneManifestCheck) {
  app->online = true;
  for (int i = 0; i < 3; ++i) notify("release", filled(0x99));
  ui::take_service_notices(*app);
  names.clear();
  ui::StatusCall call;
  ui::run_update_check_schedule(*app, call);
  // The first run used up the notices, so the second starts nothing. Three notices thus make one
  // check, and the single notice sent afterwards brings the count to 2.
  ui::run_update_check_schedule(*app, call);
  EXPECT_EQ(started("update-check"), 1u);
  notify("release", filled(0x99));
  ui::take_service_notices(*app);
  ui::run_update_check_schedule(*app, call);
  EXPECT_EQ(started("update-check"), 2u) << "a later notice polls again";
}

TEST_F(ServiceNotices, ABoundJoinWaitsForTheSponsorsKeyThroughTheProgramsWaiter) {
  // The sponsor's side: the fleet key, wrapped for this device.
  ui::spawn_fleet_key_sync(*app);
  run_named("fleet-key-sync");
  // Takes in the result of the worker before the key is read from the vault.
  tick();
  const std::optional<::zemk::FleetKey> key = ::zemk::FleetKeyStore(*vault.vault, "fleet_key").key().value();
  ASSERT_TRUE(key);

  auto [tx, rx] = base::channel<ui::JoinResult>();
  app->join_results.emplace(std::move(rx));
  ui::JoinResult bound{ui::JoinResult::kBound};
  bound.roots = network::SessionRoots{handle_seed, handle_seed, hp};
  bound.identity = hp;
  ASSERT_TRUE(tx.send(std::move(bound)));
  { auto gone = std::move(tx); }  // the join worker ends once it reported the bind
  // The earlier sync may have left threads in held, so the test looks for one more instead of an
  // absolute number.
  const std::size_t before = held.size();
  EXPECT_TRUE(ui::take_join_results(*app));
  EXPECT_TRUE(app->joining);
  ASSERT_EQ(held.size(), before + 1) << "the program starts the confirmation waiter";
  EXPECT_EQ(names.back(), "");
  // The join worker's sender is gone, yet this does not end the join, because the waiter has still
  // to report.
  EXPECT_FALSE(ui::take_join_results(*app)) << "nothing yet, and the join has not ended";
  EXPECT_TRUE(app->joining);
  EXPECT_FALSE(app->join_status);

  // The waiter has no name of its own, so it is taken from the back, where it was just added. It
  // is moved out before it runs, since a body that starts another thread may reallocate held, and
  // its name is removed with it to keep the two lists in step.
  std::function<void()> waiter = std::move(held.back());
  held.pop_back();
  names.pop_back();
  waiter();
  EXPECT_TRUE(ui::take_join_results(*app));
  EXPECT_FALSE(app->joining);
  EXPECT_EQ(app->joined_identity, std::optional<network::Key32>(hp));
  ASSERT_TRUE(app->pending_fleet_key);
  // The service handed back the very key the sync stored in the vault. Comparing inside
  // EXPECT_TRUE also keeps the key's bytes out of a failure message.
  EXPECT_TRUE(*app->pending_fleet_key == *key);
}

TEST_F(ServiceNotices, AFleetNoticeAboutUsWithoutOurKeysStillRefreshesOurFleet) {
  // These services never get install_device_keys, which is what sets this app apart from the
  // fixture's.
  auto keyless = std::make_shared<services::Services>(nullptr, clock);
  auto bare = make_test_app(keyless);
  bare->live_session = test_roots();
  bare->storage = vault.vault;
  std::vector<std::vector<Key>> asked;
  std::vector<std::string> threads;
  bare->fleet_refresh = [&](std::vector<Key> hashes) { asked.push_back(std::move(hashes)); };
  // Notes the name and drops the body, so a sync worker started by the program's own starters
  // would be seen without running.
  bare->thread_starter = [&](std::string name, std::function<void()>) {
    threads.push_back(std::move(name));
    return true;
  };
  ui::fill_program_starters(*bare);
  auto [tx, rx] = base::channel<ui::FleetEvent>();
  bare->fleet_events.emplace(std::move(rx));
  ASSERT_TRUE(tx.send(ui::FleetEvent{"fleet", hp}));
  ui::take_service_notices(*bare);
  EXPECT_EQ(asked, std::vector<std::vector<Key>>{{hp}});
  EXPECT_TRUE(threads.empty()) << "no sync worker without this device's keys";
}

// Overlapping workers could each heal a shrink and mint a fleet key of its own.
TEST_F(ServiceNotices, ThreeFleetNoticesForUsWhileASyncRunsGiveTwoSyncs) {
  for (int i = 0; i < 3; ++i) notify("fleet", hp);
  tick();
  EXPECT_EQ(started("fleet-key-sync"), 1u);
  EXPECT_EQ(refreshes, std::vector<std::vector<Key>>{{hp}});
  // These arrive while the first worker is still held. They start nothing now but leave one
  // further run owed, so five notices end in two syncs.
  for (int i = 0; i < 2; ++i) notify("fleet", hp);
  tick();
  EXPECT_EQ(started("fleet-key-sync"), 1u) << "the first still runs";
  // Running the worker removes its name, so the 1 counted after the next tick is a new worker.
  run_named("fleet-key-sync");
  tick();
  EXPECT_EQ(started("fleet-key-sync"), 1u) << "one more, for all the notices that came meanwhile";
  run_named("fleet-key-sync");
  tick();
  // Nothing arrived during the second run, so no third follows.
  EXPECT_EQ(started("fleet-key-sync"), 0u);
}

TEST_F(ServiceNotices, AShrinkHealAtTheServiceSignalsThePinRotation) {
  const ::zemk::DeviceSigner& me = *app->services->device_keys();
  const ::zemk::DeviceSigner other =
      ::zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0xB2)));
  service.store_fleet_chain(hp, ::zemk::testing::fleet_chain_of(hp, std::vector<::zemk::DeviceSigner>{me, other}));
  ui::spawn_fleet_key_sync(*app);
  run_named("fleet-key-sync");
  tick();
  ASSERT_TRUE(::zemk::FleetKeyStore(*vault.vault, "fleet_key").key().value()) << "the first sync mints our key";
  // A first key is not a shrink and must not rotate the pin. Were a signal waiting here, the later
  // tick could no longer be credited with the heal.
  EXPECT_FALSE(app->pin_rotations.rx.try_recv());

  // The other device is locked: the fleet shrank and this device heals it.
  set_pin(0x5A);
  store_avatar();
  const Key locked = other.ed25519_public_key();
  // The test leaves the chain at the service with both devices; it is this setting that takes the
  // other one out of the fleet and makes the next sync heal.
  app->settings->set(ui::settings_key::fleet_locked(locked),
                     qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(locked.begin(), locked.end())), 2);
  ui::spawn_fleet_key_sync(*app);
  run_named("fleet-key-sync");
  EXPECT_EQ(log_lines_starting("FLEET: shrink heal \u2014 minted at revision").size(), 1u);
  // Cleared after the worker has run, so that true afterwards comes from the tick that takes the
  // signal.
  app->mint_wanted = false;
  tick();
  EXPECT_TRUE(app->mint_wanted);
  ASSERT_EQ(reuploads.size(), 1u);
  const std::optional<ui::AvatarPin> pin = ui::profile_avatar_pin(*app);
  ASSERT_TRUE(pin);
  // The settings already hold the new pin, while the request carries both: the old one, 64 bytes
  // of 0x5A, and its replacement.
  EXPECT_NE(*pin, reuploads[0].old_pin.value());
  EXPECT_EQ(reuploads[0].new_pin, *pin);
  // The profile slots must follow the settings, or the two would name different pins.
  EXPECT_EQ(app->services->profile_slots()->read_avatar_pin(), pin);
}

TEST_F(ServiceNotices, PinRotationSignals) {
  // A case prepares the pin and the vault copy in before, queues its signals and then rotates
  // once; the last two fields are the uploads and skip lines expected.
  struct Case {
    const char* what;
    std::size_t signals;
    std::function<void()> before;
    std::size_t reuploads;
    std::size_t skip_lines;
  };
  const std::vector<Case> cases = {
      {"two signals in one tick: one rotation", 2, [&] { set_pin(0x5A); store_avatar(); }, 1, 0},
      {"no pin: nothing, no line", 1, [] {}, 0, 0},
      {"a pin of 63 bytes: nothing, no line", 1, [&] { set_pin(0x5A, 63); store_avatar(); }, 0, 0},
      {"no vault copy: the skip line", 1, [&] { set_pin(0x5A); }, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    reuploads.clear();
    // New settings and a deleted avatar keep the pin and the copy of one case out of the next. The
    // result of the deletion is ignored, as there may be nothing to delete.
    app->settings.emplace(app->services->device_keys()->ed25519_public_key());
    (void)app->storage->delete_entry(
        storage::entry_key(storage::entry_names::avatar, app->live_session->parts[ui::kIdentitySeedPart].span()));
    app->mint_wanted = false;
    c.before();
    for (std::size_t i = 0; i < c.signals; ++i) ASSERT_TRUE(app->pin_rotations.tx.send(::zemk::FleetKeyChanged{}));
    ui::rotate_avatar_pin(*app);
    // Holds in all four cases, even without a pin: the signal itself asks for the mint, whether or
    // not an avatar is uploaded again.
    EXPECT_TRUE(app->mint_wanted);
    EXPECT_EQ(reuploads.size(), c.reuploads);
    EXPECT_EQ(log_lines_starting("AVATAR: pin rotate skipped").size(), c.skip_lines);
  }
}

TEST_F(ServiceNotices, ARosterPullWaitsForTheFleetKeyAndIsAnsweredFromTheFleetSlot) {
  app->roster_pull_due = true;
  // Without a fleet key the sealed state could not be opened, so the pull stays due and is neither
  // logged nor started.
  tick();
  EXPECT_TRUE(app->roster_pull_due);
  EXPECT_TRUE(log_lines_starting("FLEET: initial roster pull").empty());
  EXPECT_FALSE(app->roster_pull_rx);

  const base::Secret<32> key(filled(0x4F));
  ASSERT_TRUE(::zemk::FleetKeyStore(*vault.vault, "fleet_key").put_key(key));
  ::zemk::FleetStateDocument state;
  state.globals.push_back(::zemk::GlobalsRow{"display.base", qxd::QxdType::n(12), 5, false});
  // Sealed with the key just put in the vault, so the pull can open what it fetches.
  ASSERT_TRUE(::zemk::push_fleet_state_sealed(service.endpoint(), hp, app->services->device_keys()->ed25519(),
                                              key.span(), state, clock));
  std::optional<::zemk::FleetStatePull> pulled;
  // Takes the place of the program's handler before any answer can arrive, so the test sees the
  // pull's result itself.
  app->launch_starters.roster_pull_result = [&](ui::AppState&, ::zemk::FleetStatePull got) { pulled = std::move(got); };
  tick();
  EXPECT_FALSE(app->roster_pull_due);
  EXPECT_EQ(log_lines_starting("FLEET: initial roster pull (wake-up catch-up)").size(), 1u);
  ASSERT_TRUE(app->roster_pull_rx);
  // The pull's worker has an empty name. This run fetches the answer, and the tick after it hands
  // the answer on.
  run_named("");
  tick();
  EXPECT_FALSE(app->roster_pull_rx);
  ASSERT_TRUE(pulled);
  // The inner value is a result that may hold an error, so it is checked before the rows are read.
  ASSERT_TRUE(*pulled) << pulled->error().message;
  EXPECT_EQ((*pulled)->globals, state.globals);
  tick();
  EXPECT_EQ(log_lines_starting("FLEET: initial roster pull").size(), 1u) << "once";
}

// The program's own subscription, as an attestation starts it: the service's
// notices of the four kinds the flows act on reach the notices channel.
using NoticeSubscription = FleetAppTest;

TEST_F(NoticeSubscription, TheServicesNoticesOfTheFlowsKindsReachTheChannelUntilItStops) {
  ASSERT_TRUE(app->launch_starters.fleet_subscription) << "the program leaves the seam empty";
  auto [tx, rx] = base::channel<ui::FleetEvent>();
  // Shared with the subscription, which watches it to know when to close.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  app->launch_starters.fleet_subscription(std::move(tx), stop, app->event_wake);
  // Waits for the open socket first, since a notice pushed with nobody connected might not arrive.
  // Here notices is the service's side, not the sender of the class above.
  ASSERT_TRUE(base::testing::eventually([&] { return notices.open_sockets() == 1; }));
  for (const char* kind : {"request", "release", "offline", "Fleet", "fleet ", "fleet", "fstate", "friendship"}) {
    notices.push_notice(kind, hp);  // the kinds are matched exactly, letter case included
  }
  std::vector<std::string> kinds;
  ASSERT_TRUE(base::testing::eventually([&] {
    while (auto e = rx.try_recv()) {
      EXPECT_EQ(e->identity, hp);
      kinds.push_back(e->notice);
    }
    // The kinds to be ignored are pushed ahead of fleet, so one that slipped through would be in
    // the list by the time the fourth entry arrives and would fail the comparison.
    return kinds.size() >= 4;
  }));
  EXPECT_EQ(kinds, (std::vector<std::string>{"release", "fleet", "fstate", "friendship"}));
  stop->store(true);
  ASSERT_TRUE(base::testing::eventually([&] { return notices.open_sockets() == 0; }, std::chrono::seconds(30)))
      << "a stopped subscription closes within a pass";
}

// The pause before a dropped notice socket is opened again: 10 s for the
// lowest draw, growing with it, always under 20 s.
TEST(NoticeReconnect, TheDelayLiesBetweenTenAndTwentySeconds) {
  using std::chrono::milliseconds;
  struct Case {
    std::uint64_t random;
    milliseconds delay;
  };
  // The draw is scaled from the whole 64-bit range onto ten seconds and added to ten: 2^63 is half
  // the range and gives 10 + 5 s, 2^62 is a quarter and gives 10 + 2.5 s. The largest draw stays a
  // fraction below 20 s and is cut to 19,999 ms.
  const Case cases[] = {
      {0, milliseconds(10'000)},
      {std::uint64_t{1} << 63, milliseconds(15'000)},
      {std::uint64_t{1} << 62, milliseconds(12'500)},
      {~std::uint64_t{0}, milliseconds(19'999)},
  };
  for (const Case& c : cases) EXPECT_EQ(app::notice_reconnect_delay(c.random), c.delay) << c.random;
}

}  // namespace
}  // namespace qorvat::testing
