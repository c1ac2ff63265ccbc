// Settings and the roster pushed to the fleet through the one fleet push slot,
// against the in-process discovery service behind its HTTPS front: what is
// sent, what is kept of the siblings' rows, when nothing is sent, and pushes
// made one at a time.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/storage/settings_store.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/fleet/fleet_push.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "service_client/testing/https_front.hpp"
#include "service_client/testing/test_ca.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/seal.hpp"
#include "zemk/fstate.hpp"
#include "zemk/testing/fake_zemk_service.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using qxd::QxdType;
using Fault = zemk::testing::FakeZemkService::Fault;

// Push threads never run by themselves here. A change or a spawn puts the thread's body into held,
// run_push runs it against the fake service, and a tick lets the app see that it ended. Tests can
// therefore stop between start, upload and completion and check each stage.
class SettingsPush : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    const zemk::DeviceSigner me = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x3C)));
    service.store_fleet_chain(hp, zemk::testing::fleet_chain_of(hp, std::span(&me, 1)));
    fresh_app();
    // Both come after fresh_app, which builds a new application with neither; set earlier they
    // would be lost with the old one.
    app->live_session = session();
    app->services->fleet_key().set(fleet_key);
  }
  // The session of the test identity: its handle hash is 0x03...
  static SessionRoots session() {
    // The parts are filled with 1, 2 and 3. The last, filled(3), equals hp, so the app addresses
    // the same slot that the helpers read and write.
    SessionRoots roots;
    for (std::size_t i = 0; i < 3; ++i) roots.parts[i] = base::Secret<32>(filled(static_cast<std::uint8_t>(i + 1)));
    return roots;
  }
  // An application over a fresh vault, with neither a session nor a fleet key.
  void fresh_app() {
    // Held bodies belong to the application that started them, so they go before it does. The same
    // order is kept in TearDown.
    held.clear();
    app.reset();
    auto services = testing::services_with_keys(clock);
    service_client::ServiceConfig config;
    // The client has to match the in-process service on three points: the front's address, the CA
    // that issued its certificate, and the key the service signs with.
    config.base_url = front.url();
    config.ca_pem = ca.certificate_pem();
    config.signing_key = service.service_key();
    services->set_service_clients(std::make_shared<service_client::ServiceClients>(config));
    app = testing::make_test_app(std::move(services));
    // Push threads are held until the test runs them.
    app->thread_starter = [this](std::string name, std::function<void()> body) {
      // Any thread under another name fails the test, so held contains nothing but pushes and its
      // size can be read as the number of pushes waiting.
      EXPECT_EQ(name, "fleet-push");
      held.push_back(std::move(body));
      return true;
    };
    // A new store each time, so settings saved by one case of a table are not loaded by the next.
    vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    ASSERT_TRUE(vault.vault->set_identity(filled(0x02)));
    app->storage = vault.vault;
  }
  void TearDown() override {
    held.clear();
    app.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // Runs the oldest held push.
  void run_push() {
    ASSERT_FALSE(held.empty());
    // The body leaves the queue before it runs, so held already shows the state without it if a
    // push were to be started meanwhile.
    auto body = std::move(held.front());
    held.erase(held.begin());
    body();
  }
  // Running a push does not free the push slot; the app learns of the end only in a tick. Tests
  // that expect a follow-up or a new push tick first.
  bool tick() {
    vimra::host::HostCtx ctx;
    return app->tick(ctx);
  }
  // Empty both when nothing was uploaded and when the bytes do not open under fleet_key, so a
  // value also proves the sealing key. A document that opens but does not decode is not folded
  // into that answer.
  std::optional<zemk::FleetStateDocument> slot() {
    auto sealed = service.fstate(hp);
    if (!sealed) return std::nullopt;
    auto plain = yelb::open_with_key(*sealed, fleet_key.span());
    if (!plain) return std::nullopt;
    return zemk::decode_fstate_document(*plain).value();
  }
  // Writes the slot directly, without the app, to stand for state that siblings uploaded earlier.
  void seal_into_slot(const zemk::FleetStateDocument& doc) {
    service.store_fstate(hp, yelb::seal_with_key(zemk::build_fstate_document(doc, clock), fleet_key.span()).value());
  }
  // The prefix takes in "pushed", "push skipped" and "push failed" alike, so comparing the whole
  // list also shows that no other push line was logged.
  static std::vector<std::string> lines() { return testing::log_lines_starting("SETTINGS: push"); }
  // Tombstoned rows are passed over, so a deleted setting reads the same as one that was never
  // there.
  std::optional<QxdType> slot_value(std::string_view key) {
    auto doc = slot();
    if (!doc) return std::nullopt;
    for (const auto& g : doc->globals) {
      if (g.key == key && !g.tombstone) return g.value;
    }
    return std::nullopt;
  }

  base::ManualClock clock;
  zemk::testing::FakeZemkService service;
  service_client::testing::TestCa ca{"settings push test CA"};
  // The front refers to the service and takes a certificate from the CA, so both must be declared
  // above it. Members are destroyed in reverse, which also takes the front down before the service
  // behind it.
  service_client::testing::HttpsFront front{service, ca.issue({"IP:127.0.0.1"})};
  std::unique_ptr<QorvatApp> app;
  yelb::MemoryVaultHandle vault;
  std::vector<std::function<void()>> held;
  zemk::Key32 hp = filled(0x03);  // the test session's handle hash
  zemk::FleetKey fleet_key{filled(0x42)};
};

TEST_F(SettingsPush, AFirstPushFillsAnEmptySlotWithThisDevicesRowsAlone) {
  types::Contact friend_row;
  friend_row.identity_hash = filled(0x71);
  friend_row.identity_key = filled(0x72);
  friend_row.published_name = "Ada";
  types::Contact sibling = friend_row;
  // A copy of the friend with another hash and the sibling flag, so the flag is what keeps it out
  // of the roster.
  sibling.identity_hash = filled(0x81);
  sibling.sibling = true;
  app->contacts = {friend_row, sibling};

  // Setting a value starts the push on its own; no separate call is made.
  ASSERT_TRUE(set_setting(*app, "chat.history", QxdType::u0(true)));
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(service.count("fstate_put"), 0u) << "the push runs on its own thread";
  run_push();
  EXPECT_EQ(slot_value("chat.history"), QxdType::u0(true));
  ASSERT_EQ(slot()->roster.size(), 1u) << "siblings are never listed";
  EXPECT_EQ(slot()->roster[0].proof, filled(0x71));
  EXPECT_EQ(slot()->roster[0].name, "Ada");
  EXPECT_EQ(lines(), std::vector<std::string>{"SETTINGS: pushed to the fleet slot"});
}

TEST_F(SettingsPush, TheSiblingsRowsAreKept) {
  zemk::FleetStateDocument there;
  there.roster = {zemk::RosterRow{filled(0x91), filled(0x92), {}, {}, {}, 1, 5, false, false, 0, "Bo"}};
  there.globals = {zemk::GlobalsRow{"display.lang", QxdType::x("de"), 5, false}};
  // This map belongs to another device. The push has to carry it through unchanged even though
  // this app has no use for its rows.
  there.devices = {zemk::DeviceMap{filled(0x99), 5, {zemk::DeviceMapRow{"waves.hold", QxdType::u0(false), 5, false}}}};
  seal_into_slot(there);
  ASSERT_TRUE(set_setting(*app, "updates.auto", QxdType::u0(false)));
  run_push();
  const auto doc = slot().value();
  // The app holds no contacts here, so it adds no rows of its own and the roster can be compared
  // as a whole.
  EXPECT_EQ(doc.roster, there.roster);
  EXPECT_EQ(slot_value("display.lang"), QxdType::x("de"));
  EXPECT_EQ(slot_value("updates.auto"), QxdType::u0(false));
  ASSERT_EQ(doc.devices.size(), 1u);
  EXPECT_EQ(doc.devices[0], there.devices[0]);
}

TEST_F(SettingsPush, NothingIsSentWithoutKeysOrAMergeBase) {
  const std::string not_ready =
      "SETTINGS: push skipped \xE2\x80\x94 hp/keypair/fleet key not ready yet (will re-push when settled)";
  struct Case {
    const char* name;
    bool session, fleet_key, pull_fails;
    std::vector<std::string> lines;
  };
  // Columns are session, fleet key, failing pull. The first two cases each lack one key; the third
  // has both and fails later.
  const std::vector<Case> cases = {
      {"no fleet key", true, false, false, {not_ready}},
      {"no handle proof", false, true, false, {not_ready}},
      {"the pull fails", true, true, true,
       {"SETTINGS: push skipped \xE2\x80\x94 pull failed (Couldn't reach ZEMK), so the merge base is unknown; "
        "pushing now would overwrite the fleet's roster"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    fresh_app();
    if (c.session) app->live_session = session();
    if (c.fleet_key) app->services->fleet_key().set(fleet_key);
    if (c.pull_fails) service.inject(Fault::connect, "fstate_get");
    ASSERT_TRUE(set_setting(*app, "chat.history", QxdType::u0(true)));
    // Missing keys are noticed before a thread is started, so nothing is held. The pull runs on
    // the push's own thread, so its failure shows only after one push has been started and run.
    EXPECT_EQ(held.size(), c.pull_fails ? 1u : 0u);
    if (!held.empty()) run_push();
    EXPECT_EQ(lines(), c.lines);
    // The service outlives fresh_app, so this count covers all the cases so far and not just the
    // current one.
    EXPECT_EQ(service.count("fstate_put"), 0u);
    // The change is kept in the vault all the same.
    const auto device = app->services->device_keys()->ed25519_public_key();
    // Read from the vault rather than from the app's memory, which shows that saving does not
    // depend on the push.
    EXPECT_EQ(**storage::load_settings_store(*vault.vault, device).get("chat.history"), QxdType::u0(true));
  }
}

TEST_F(SettingsPush, AFailedUploadIsLoggedAndTheNextChangePushesAgain) {
  // The fault spends itself on one upload: the second push below goes through without anything
  // being reset.
  service.inject(Fault::unavailable, "fstate_put");
  ASSERT_TRUE(set_setting(*app, "chat.history", QxdType::u0(true)));
  run_push();
  EXPECT_EQ(lines(), std::vector<std::string>{"SETTINGS: push failed: ZEMK transport 503"});
  EXPECT_FALSE(slot());
  // Without this tick the first push would still count as running, and the next change would wait
  // for a follow-up instead of starting its own thread.
  tick();
  ASSERT_TRUE(set_setting(*app, "chat.history", QxdType::u0(false)));
  run_push();
  EXPECT_EQ(slot_value("chat.history"), QxdType::u0(false));
}

// Changes made while a push runs are carried by one more push after it, which
// gathers the store as it then is: an older store can never land last.
TEST_F(SettingsPush, ChangesDuringARunningPushGoInOneMorePushAfterIt) {
  ASSERT_TRUE(set_setting(*app, "notify.vibrate_msg", QxdType::u0(true)));
  ASSERT_EQ(held.size(), 1u);
  // Three changes during one push leave a single wish to push again, not a queue of three.
  ASSERT_TRUE(set_setting(*app, "chat.history", QxdType::u0(true)));
  ASSERT_TRUE(set_setting(*app, "updates.auto", QxdType::u0(false)));
  ASSERT_TRUE(set_setting(*app, "display.base", QxdType::u3(10)));
  EXPECT_EQ(held.size(), 1u) << "one push at a time";

  // The body has not run yet, so there is no completion to see and the tick must not start a
  // second push.
  tick();
  EXPECT_EQ(held.size(), 1u) << "still running";
  run_push();
  EXPECT_EQ(service.count("fstate_put"), 1u);
  // chat.history was set before the body ran and is still missing. The document's settings are
  // therefore gathered when the push starts, not when its thread gets to run.
  EXPECT_FALSE(slot_value("chat.history")) << "the first push carries the store of its start";

  tick();
  ASSERT_EQ(held.size(), 1u) << "push-again";
  run_push();
  EXPECT_EQ(service.count("fstate_put"), 2u);
  EXPECT_EQ(slot_value("notify.vibrate_msg"), QxdType::u0(true));
  EXPECT_EQ(slot_value("chat.history"), QxdType::u0(true));
  EXPECT_EQ(slot_value("updates.auto"), QxdType::u0(false));
  EXPECT_EQ(slot_value("display.base"), QxdType::u3(10));

  // The first tick takes in the follow-up's end and the second shows that nothing else is pending.
  // Four changes cost two uploads in all.
  tick();
  tick();
  EXPECT_TRUE(held.empty());
  EXPECT_EQ(service.count("fstate_put"), 2u);
}

// A roster push asked for while a settings push runs folds into the one after it.
TEST_F(SettingsPush, RosterPushesShareTheSlot) {
  types::Contact friend_row;
  friend_row.identity_hash = filled(0x71);
  app->contacts = {friend_row};
  ASSERT_TRUE(set_setting(*app, "chat.history", QxdType::u0(true)));
  // The settings push started just above holds the one slot, so both requests only mark it for
  // another round.
  sync::start_fleet_push(*app, sync::FleetPushKind::roster);
  sync::start_fleet_push(*app, sync::FleetPushKind::roster);
  EXPECT_EQ(held.size(), 1u);
  run_push();
  tick();
  ASSERT_EQ(held.size(), 1u);
  run_push();
  EXPECT_EQ(service.count("fstate_put"), 2u);
  // The follow-up is a roster push: it carries the settings too, and logs nothing.
  EXPECT_EQ(lines(), std::vector<std::string>{"SETTINGS: pushed to the fleet slot"});
  // The friend was there before the first push, and two uploads later it is still listed once.
  EXPECT_EQ(slot()->roster.size(), 1u);
}

// Three roster pushes asked for before the first completes: one thread at
// once, exactly one more once the completion is seen, then none.
TEST_F(SettingsPush, ThreeRosterPushesBeforeTheFirstEndsStartOneAndThenOneMore) {
  types::Contact friend_row;
  friend_row.identity_hash = filled(0x71);
  app->contacts = {friend_row};
  for (int i = 0; i < 3; ++i) sync::spawn_fleet_push(*app);
  EXPECT_EQ(held.size(), 1u);
  tick();
  EXPECT_EQ(held.size(), 1u) << "no completion seen yet";
  // Running the body ends the push but starts nothing; the follow-up comes from the tick after it.
  run_push();
  EXPECT_TRUE(held.empty());
  tick();
  EXPECT_EQ(held.size(), 1u) << "push-again";
  run_push();
  tick();
  tick();
  EXPECT_TRUE(held.empty());
  EXPECT_EQ(service.count("fstate_put"), 2u);
}

TEST_F(SettingsPush, ARosterPushNeedsRowsAFleetKeyAndOurKeysAndSaysNothingWithout) {
  types::Contact friend_row;
  friend_row.identity_hash = filled(0x71);
  types::Contact sibling = friend_row;
  sibling.sibling = true;
  // Here the flags stand in the order fleet key, session, the reverse of the table in
  // NothingIsSentWithoutKeysOrAMergeBase.
  struct Case {
    const char* name;
    std::vector<types::Contact> contacts;
    bool fleet_key, session;
  };
  const std::vector<Case> cases = {
      {"no fleet key", {friend_row}, false, true},
      {"only siblings: no rows", {sibling}, true, true},
      {"no handle proof", {friend_row}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    fresh_app();
    // Contacts are assigned after fresh_app, since they live in the application it replaces.
    app->contacts = c.contacts;
    if (c.session) app->live_session = session();
    if (c.fleet_key) app->services->fleet_key().set(fleet_key);
    sync::spawn_fleet_push(*app);
    EXPECT_TRUE(held.empty());
    // No completion is left outstanding either. A refused push that occupied the slot would hold
    // back every later one.
    EXPECT_FALSE(app->fleet_push_done.has_value());
    // A settings push logs a skipped line in the same situation; a roster push stays silent under
    // both prefixes.
    EXPECT_TRUE(testing::log_lines_starting("FLEET:").empty());
    EXPECT_TRUE(testing::log_lines_starting("SETTINGS:").empty());
  }
}

// A booted friend reaches the fleet slot as a tombstone, so the siblings drop it too.
TEST_F(SettingsPush, ABootedFriendIsPushedAsATombstone) {
  // The app has no contacts, so the single roster row can only come from the booted list. That
  // list alone is also enough to make a push worth starting.
  app->booted_contacts = {storage::BootedRow{filled(0x81), filled(0x82), 5'000}};
  sync::spawn_fleet_push(*app);
  run_push();
  auto doc = slot();
  ASSERT_TRUE(doc.has_value());
  ASSERT_EQ(doc->roster.size(), 1u);
  EXPECT_TRUE(doc->roster[0].tombstone);
  EXPECT_EQ(doc->roster[0].proof, filled(0x81));
  // The time of the booting is carried as it is, 5'000 in and 5'000 out, rather than replaced by
  // the time of the push.
  EXPECT_EQ(doc->roster[0].updated, 5'000);
}

}  // namespace
}  // namespace qorvat::ui
