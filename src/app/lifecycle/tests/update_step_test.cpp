// Update reports in the tick: check results filed per channel, notes and
// progress, the end of an install, and the automatic install decided by the
// version, the build's floor stamp, the clock and the user's switch.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "qorvat/network/updates/testing/update_server.hpp"
#include "qorvat/storage/fleet_settings.hpp"
#include "qorvat/app/state/update_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/ui/qorvat_app/settings/page_actions.hpp"
#include "qxd/orven_time.hpp"
#include "text_testing.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;
using network::UpdateVersion;

// A verified manifest entry of version `v` for this platform.
network::ManifestEntry entry_of(UpdateVersion v) {
  // One fixed-seed key both signs the manifest and verifies it, so the entry comes out of the real
  // manifest reader and is not filled in by hand.
  static const auto key = primitives::Ed25519KeyPair::from_seed(std::array<std::uint8_t, 32>{7});
  network::testing::ManifestRow row = network::testing::artefact_row(base::Bytes{1, 2, 3}, "https://127.0.0.1:1/a");
  row.major = qxd::QxdType::z(v.major);
  row.minor = qxd::QxdType::z(v.minor);
  row.patch = qxd::QxdType::z(v.patch);
  auto manifest = network::read_update_manifest(network::testing::make_manifest({row}, &key), 0, key.public_key());
  EXPECT_TRUE(manifest) << manifest.error();
  return manifest->entries.at(0);
}

// Each test queues events on the app's update channel and runs update_step by itself, not a whole
// tick. The installer is replaced by one that only records the version, so nothing is downloaded
// and no end is reported: update_in_flight stays set until a test sends Applied or Failed, or
// clears it.
class UpdateStep : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    // The wall clock is set before `now` is read from it. Every stamp in the tests is an offset
    // from `now`, which makes the cases exact to one tick.
    clock.set_wall(base::Clock::Wall(std::chrono::seconds(1'800'000'000)));
    now = qxd::OrvenTime::now(clock);
    app->build_version = kBuild;
    // The floor lies 1000 ticks back, which leaves room for stamps above it that are not ahead of
    // the clock: -1000 is on the floor, -999 is just past it.
    app->build_floor_stamp = now - 1'000;
    app->update_installer = [this](network::DownloadJob job) { installs.push_back(job.entry.version()); };
    tx.emplace(update_channel_sender(*app));
  }
  // Only queues the candidate; nothing is decided until step() drains the channel.
  void offer(UpdateVersion v, std::int64_t stamp) {
    ASSERT_TRUE(tx->send(network::updates::AutoCheckResult{static_cast<std::uint64_t>(stamp), entry_of(v)}));
  }
  // Runs the step; whether it asked for a redraw.
  bool step() {
    // The result is the pass's own dirty flag; asks recorded by an earlier step are dropped first.
    app->redraw_asks.clear();
    TickPass pass{clock.monotonic_now()};
    update_step(*app, pass);
    return pass.dirty;
  }
  // Returns the lines logged since the last clear_log, so a test that steps more than once either
  // clears in between or expects the lines to add up.
  static std::vector<std::string> update_lines() { return testing::log_lines_starting("UPDATE:"); }

  // The running version. kNext is one minor above it, and the expected log lines spell both out,
  // so they change together.
  static constexpr UpdateVersion kBuild{0, 118, 0};
  static constexpr UpdateVersion kNext{0, 119, 0};
  std::int64_t now = 0;
  std::vector<UpdateVersion> installs;
  std::optional<base::Sender<network::UpdateEvent>> tx;
};

// Compared whole and in order: an automatic install logs the decision first and then the start.
constexpr std::string_view kApplying = "UPDATE: auto-applying release 0.119.0 over a release build (stamp window clear)";
constexpr std::string_view kStarted = "UPDATE: applying release 0.119.0";
constexpr std::string_view kFloor = "UPDATE: manifest stamp at/below this build's floor \u2014 replay or stale edge, ignored";
// Without a verdict this line comes first and kLater follows it; with a verdict that does not
// reach the stamp, kLater comes alone.
constexpr std::string_view kNoVerdict =
    "UPDATE: manifest ahead of the system clock and no consensus verdict in hand \u2014 requesting one, deferring";
constexpr std::string_view kLater = "UPDATE: manifest is forward-dated \u2014 not yet (re-evaluated next cadence)";

TEST_F(UpdateStep, TheAutomaticInstallFollowsVersionFloorAndClock) {
  struct Case {
    const char* name;
    UpdateVersion version;
    std::int64_t stamp_from_now;
    // The lead of the first number over the second is what lets a forward stamp through: for a
    // stamp 1 tick ahead, {5, 4} leads by 1 and installs, while {4, 4} leads by 0 and defers.
    std::optional<std::pair<std::int64_t, std::int64_t>> verdict;
    std::vector<std::string_view> lines;
    bool installs;
  } cases[] = {
      {"same version", kBuild, 0, {}, {}, false},
      {"older version", {0, 117, 5}, 0, {}, {}, false},
      {"at the floor", kNext, -1'000, {}, {kFloor}, false},
      {"one tick past the floor", kNext, -999, {}, {kApplying, kStarted}, true},
      {"stamped now", kNext, 0, {}, {kApplying, kStarted}, true},
      {"a tick ahead, verdict a tick ahead", kNext, 1, std::pair<std::int64_t, std::int64_t>{5, 4}, {kApplying, kStarted}, true},
      {"a tick ahead, verdict behind", kNext, 1, std::pair<std::int64_t, std::int64_t>{4, 4}, {kLater}, false},
      {"a tick ahead, no verdict", kNext, 1, {}, {kNoVerdict, kLater}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    installs.clear();
    // An installing case leaves the flag set, and the deferring cases after it would then read
    // true.
    app->update_in_flight = false;
    // Set back to unsettled so that the last check of the loop sees only what this case filed.
    app->release_manifest = CheckUnsettled{};
    app->clock_verdict = c.verdict;
    offer(c.version, now + c.stamp_from_now);
    // A dropped candidate still asks for a redraw.
    EXPECT_TRUE(step());
    EXPECT_EQ(update_lines(), std::vector<std::string>(c.lines.begin(), c.lines.end()));
    EXPECT_EQ(installs.size(), c.installs ? 1u : 0u);
    EXPECT_EQ(app->update_in_flight, c.installs);
    // A dropped candidate leaves the page's slot alone.
    EXPECT_EQ(std::holds_alternative<network::ManifestEntry>(app->release_manifest), c.installs);
  }
}

TEST_F(UpdateStep, WithoutAVerdictOneConsensusRequestGoesOut) {
  app->worker_channels.emplace();
  // One tick ahead is the smallest stamp that needs a verdict; a stamp equal to `now` would
  // install without asking.
  offer(kNext, now + 1);
  step();
  // The first receive must give a message with nothing in it and the second must find the channel
  // empty, so one deferred candidate sends exactly one request.
  auto verdict = app->worker_channels->clock_verdicts.rx.try_recv();
  ASSERT_TRUE(verdict);
  EXPECT_FALSE(*verdict);
  EXPECT_FALSE(app->worker_channels->clock_verdicts.rx.try_recv());
}

TEST_F(UpdateStep, OfTwoCandidatesInOneTickOnlyTheLaterCounts) {
  // The higher version goes first on purpose: each candidate would install if it came alone, and
  // arrival order decides, not the version number.
  offer({0, 120, 0}, now);
  offer(kNext, now);
  step();
  EXPECT_EQ(installs, std::vector<UpdateVersion>{kNext});
}

TEST_F(UpdateStep, WithAutomaticInstallsOffACandidateIsDropped) {
  app->settings.emplace(app->services->device_keys()->ed25519_public_key());
  // The switch can be stored as a boolean or as a number, and both false and 0 mean off.
  for (const qxd::QxdType& off : {qxd::QxdType::u0(false), qxd::QxdType::u6(0)}) {
    app->settings->set("updates.auto", off, 1);
    offer(kNext, now);
    step();
    EXPECT_TRUE(installs.empty());
    EXPECT_FALSE(app->update_in_flight);
  }
  // The log is not cleared inside the loop, so this is one line for each of the two dropped
  // candidates.
  EXPECT_EQ(update_lines().size(), 2u);
  app->settings->set("updates.auto", qxd::QxdType::u6(2), 2);  // a number other than 0 is on
  offer(kNext, now);
  step();
  // Exactly one install after three offers: the two dropped earlier are not revived when the
  // switch goes on.
  EXPECT_EQ(installs, std::vector<UpdateVersion>{kNext});
}

TEST_F(UpdateStep, CheckResultsAreFiledPerChannelAndLogged) {
  // Channel 0 is release and 1 is dev. The release entry is older than the running build, yet it
  // is still filed for the page.
  ASSERT_TRUE(tx->send(network::updates::CheckResult{0, entry_of({0, 117, 0})}));
  ASSERT_TRUE(tx->send(network::updates::CheckResult{1, entry_of({0, 119, 2})}));
  EXPECT_TRUE(step());
  // The arrow and its suffix appear only where the manifest is ahead of the running build: 0.119.2
  // gets them, 0.117.0 does not.
  EXPECT_EQ(update_lines(), (std::vector<std::string>{
                                "UPDATE: release check settled \u2014 manifest has 0.117.0, running 0.118.0",
                                "UPDATE: dev check settled \u2014 manifest has 0.119.2, running 0.118.0 \u2192 UPDATE AVAILABLE"}));
  ASSERT_TRUE(std::holds_alternative<network::ManifestEntry>(app->release_manifest));
  EXPECT_EQ(std::get<network::ManifestEntry>(app->release_manifest).version(), (UpdateVersion{0, 117, 0}));
  EXPECT_EQ(std::get<network::ManifestEntry>(app->dev_manifest).version(), (UpdateVersion{0, 119, 2}));
  EXPECT_TRUE(installs.empty()) << "a check result installs nothing";

  logging::clear_log();
  ASSERT_TRUE(tx->send(network::updates::CheckResult{0, std::unexpected(std::string("manifest fetch: refused"))}));
  // An empty optional is a check that succeeded and found no row for this platform. It fills the
  // slot with NoArtefactRow, whereas an error gives CheckFailedSlot.
  ASSERT_TRUE(tx->send(network::updates::CheckResult{1, std::optional<network::ManifestEntry>()}));
  step();
  EXPECT_EQ(update_lines(), (std::vector<std::string>{"UPDATE: release check failed: manifest fetch: refused",
                                                      "UPDATE: release check settled (failed)",
                                                      "UPDATE: dev check settled \u2014 no artefact row for this platform"}));
  // Both slots held entries from the first half, so a later result replaces an earlier good one
  // even when the check failed.
  EXPECT_TRUE(std::holds_alternative<CheckFailedSlot>(app->release_manifest));
  EXPECT_TRUE(std::holds_alternative<NoArtefactRow>(app->dev_manifest));
}

TEST_F(UpdateStep, NotesProgressAndTheEndOfAnInstallShowOnThePage) {
  EXPECT_FALSE(step()) << "nothing arrived, nothing to draw";
  app->update_in_flight = true;
  // Set beforehand so that the step is seen to clear it once progress takes its place on the page.
  app->update_status = "Installing release 119…";
  ASSERT_TRUE(tx->send(network::updates::ReleaseNotes{"notes"}));
  ASSERT_TRUE(tx->send(network::updates::Progress{10, 100}));
  EXPECT_TRUE(step());
  EXPECT_EQ(app->update_notes, "notes");
  EXPECT_EQ(app->update_progress, (std::pair<std::uint64_t, std::uint64_t>{10, 100}));
  EXPECT_FALSE(app->update_status);

  // A failure ends the install: it clears the flag and the progress, puts the reason in the
  // status, and leaves reexec_path empty so that there is nothing to restart into.
  ASSERT_TRUE(tx->send(network::updates::Failed{"hash mismatch"}));
  step();
  EXPECT_FALSE(app->update_in_flight);
  EXPECT_FALSE(app->update_progress);
  EXPECT_EQ(app->update_status, "Update failed (nothing changed): hash mismatch");
  EXPECT_EQ(update_lines(), std::vector<std::string>{"UPDATE: apply failed: hash mismatch"});
  EXPECT_FALSE(app->reexec_path);

  // The failure above cleared the flag, so it is set again for the successful ending.
  app->update_in_flight = true;
  ASSERT_TRUE(tx->send(network::updates::Applied{"/opt/qorvat/first"}));
  // Two endings in one step: the later path is the one kept.
  ASSERT_TRUE(tx->send(network::updates::Applied{"/opt/qorvat/second"}));
  step();
  EXPECT_FALSE(app->update_in_flight);
  EXPECT_EQ(app->update_status, "Updated \u221a restarting\u2026");
  EXPECT_EQ(app->reexec_path, "/opt/qorvat/second");
}

TEST_F(UpdateStep, AnInstallStartsOnlyForANewerBuildAndOnlyOnce) {
  testing::BaseScope base{10};
  // An equal version and an older one are both refused without setting the flag.
  app->release_manifest = entry_of(kBuild);
  start_update_install(*app, kReleaseChannel);
  app->release_manifest = entry_of({0, 117, 0});
  start_update_install(*app, kReleaseChannel);
  EXPECT_TRUE(installs.empty());
  EXPECT_FALSE(app->update_in_flight);
  // The major number is compared first: 1.0.2 is newer than 0.118.0 although its minor is 0.
  app->dev_manifest = entry_of({1, 0, 2});
  start_update_install(*app, kDevChannel);
  EXPECT_EQ(installs, (std::vector<UpdateVersion>{{1, 0, 2}}));
  EXPECT_EQ(app->update_status, "Installing dev 1.0.2\u2026");
  start_update_install(*app, kDevChannel);  // a second tap while it runs
  // The first install is still marked as in flight, so the second call starts nothing.
  EXPECT_EQ(installs.size(), 1u);
}

}  // namespace
}  // namespace qorvat::ui

namespace qorvat::ui {
namespace {

// The Updates page's two buttons against each state a channel can be in.
TEST_F(UpdateStep, TheUpdatesButtonsInstallOnlyANewerBuildOnce) {
  testing::BaseScope base{10};
  struct Case {
    const char* what;
    ManifestSlot slot;
    bool installs;
  };
  const Case cases[] = {
      {"checking", CheckUnsettled{}, false},
      {"unavailable", CheckFailedSlot{}, false},
      {"no build for this device", NoArtefactRow{}, false},
      {"the running version", entry_of(kBuild), false},
      {"an older version", entry_of({0, 117, 0}), false},
      {"a newer version", entry_of(kNext), true},
  };
  // The presses below pass only a slot number, so the Updates page has to be the current screen.
  app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::updates));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    installs.clear();
    // The flag and the status are reset for each case, so whatever is checked below comes from
    // this press.
    app->update_in_flight = false;
    app->update_status.reset();
    app->release_manifest = c.slot;
    // Slot 1 is the release button and slot 2 the dev button.
    press_page_slot(*app, 1, ctx);
    EXPECT_EQ(app->update_in_flight, c.installs);
    EXPECT_EQ(installs.size(), c.installs ? 1u : 0u);
    if (!c.installs) {
      EXPECT_TRUE(update_lines().empty());
      EXPECT_FALSE(app->update_status);
      continue;
    }
    EXPECT_EQ(app->installing_channel, kReleaseChannel);
    // The page shortens 0.119.0 to 119, while the log line keeps the full version.
    EXPECT_EQ(app->update_status, "Installing release 119\u2026");
    EXPECT_EQ(update_lines(), std::vector<std::string>{"UPDATE: applying release 0.119.0"});
    // The dev channel is given a build that could be installed, so only the install already
    // running can be what stops the press on slot 2.
    app->dev_manifest = entry_of({0, 120, 0});
    press_page_slot(*app, 2, ctx);  // the other channel while it runs
    press_page_slot(*app, 1, ctx);
    EXPECT_EQ(installs.size(), 1u);
    EXPECT_EQ(app->installing_channel, kReleaseChannel);
    EXPECT_EQ(update_lines().size(), 1u) << "a second tap logs nothing";
  }
}

}  // namespace
}  // namespace qorvat::ui
