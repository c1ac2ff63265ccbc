// The Security page's buttons through the program's dispatcher: the three
// two-tap arms exclude each other, Lock ends the session, Wipe without an
// identity also clears the log; Kill and the "x" chord leave through the close
// path and the host's way out, under a real host on the in-memory shell.

#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>

#include "dispatch_fixture.hpp"
#include "qorvat/ui/qorvat_app/driver/security_actions.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "vimra/fake_shell.hpp"
#include "vimra/host/app.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

// Revoke, wipe and sign-out are replaced by recorders, so `ran` shows which action a second press
// reached without carrying it out. Lock has no such recorder here: its test looks at the real
// effects on the app.
class SecurityPage : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    app->session_file.forget = [this] { ++forgets; };
    auto& s = app->dispatch_seams;
    s.self_revoke_device = [this](QorvatApp&) { ran.push_back("revoke"); };
    s.clean_device = [this](QorvatApp&) { ran.push_back("wipe"); };
    s.request_sign_out = [this](QorvatApp&) { ran.push_back("sign out"); };
  }
  host::HostRequest slot(std::size_t s) {
    // The screen is set before each press because the slot is an offset from the settings page's
    // hit base, and an earlier press may have left the page.
    app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::security));
    return press(app->blocks.settings_page_hit_base + static_cast<host::HitId>(s));
  }
  // Which of revoke, wipe and sign-out are armed.
  std::array<bool, 3> armed() const {
    return {app->self_revoke_armed.is_armed(), app->wipe_armed.is_armed(), app->sign_out_armed.is_armed()};
  }
  void arm_all() {
    // Arms the rows directly, without a press, so that all three can be armed at once; presses
    // alone never reach that state, since arming one row disarms the others.
    for (BoolArm* a : {&app->self_revoke_armed, &app->wipe_armed, &app->sign_out_armed}) a->armed = Tap{};
  }

  int forgets = 0;
  std::vector<std::string> ran;
};

TEST_F(SecurityPage, TheTwoTapRowsArmAloneAndRunOnTheirSecondPress) {
  struct Case {
    const char* what;
    std::function<void()> before;
    std::vector<std::size_t> presses;
    std::array<bool, 3> armed;
    std::vector<std::string> ran;
  };
  // The first three cases start with the other two rows armed and check that one press moves the
  // arm without running anything. In the last case the revoke press takes the arm away from
  // sign-out, so the third press counts as a first tap again: sign-out is armed and `ran` stays
  // empty.
  const Case cases[] = {
      {"revoke armed alone", [&] { arm_all(); app->self_revoke_armed.disarm(); }, {kSecurityRevokeSlot}, {true, false, false}, {}},
      {"wipe armed alone", [&] { arm_all(); app->wipe_armed.disarm(); }, {kSecurityWipeSlot}, {false, true, false}, {}},
      {"sign-out armed alone", [&] { arm_all(); app->sign_out_armed.disarm(); }, {kSecuritySignOutSlot}, {false, false, true}, {}},
      {"revoke armed, then wipe once", [] {}, {kSecurityRevokeSlot, kSecurityWipeSlot}, {false, true, false}, {}},
      {"revoke twice", [] {}, {kSecurityRevokeSlot, kSecurityRevokeSlot}, {false, false, false}, {"revoke"}},
      {"wipe twice", [] {}, {kSecurityWipeSlot, kSecurityWipeSlot}, {false, false, false}, {"wipe"}},
      {"sign-out twice", [] {}, {kSecuritySignOutSlot, kSecuritySignOutSlot}, {false, false, false}, {"sign out"}},
      {"sign-out, revoke, sign-out", [] {}, {kSecuritySignOutSlot, kSecurityRevokeSlot, kSecuritySignOutSlot},
       {false, false, true}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one app, so arms and records of the previous case must go before `before`
    // sets up its own.
    for (BoolArm* a : {&app->self_revoke_armed, &app->wipe_armed, &app->sign_out_armed}) a->disarm();
    ran.clear();
    c.before();
    for (std::size_t s : c.presses) EXPECT_EQ(slot(s), kTaken);
    EXPECT_EQ(armed(), c.armed);
    EXPECT_EQ(ran, c.ran);
    EXPECT_TRUE(app->live_session) << "none of them ends the session here";
  }
}

TEST_F(SecurityPage, LockEndsTheSessionAndWaitsForTheHandle) {
  // Lock must also drop half-made decisions: an arm that outlived the session would let a single
  // press act later.
  arm_all();
  app->pair_words_box->replace_text("typed before");
  EXPECT_EQ(slot(kSecurityLockSlot), kTaken);
  EXPECT_EQ(armed(), (std::array<bool, 3>{false, false, false}));
  EXPECT_EQ(forgets, 1) << "the session file is removed";
  EXPECT_FALSE(app->live_session) << "the session's keys are dropped";
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Idle));
  EXPECT_EQ(app->pair_words_box->text(), "");
  EXPECT_EQ(app->focus, app->pair_words_box->hit_id());
  EXPECT_EQ(lines_starting("SECURITY:"),
            std::vector<std::string>{"SECURITY: locked \u2014 session cleared, vault kept; re-type handle to unlock"});
  EXPECT_TRUE(ran.empty());
}

TEST_F(SecurityPage, WipeWithoutAnIdentityAlsoClearsTheLog) {
  for (const bool identity : {true, false}) {
    SCOPED_TRACE(identity ? "with an identity" : "without one");
    if (identity) sign_in(); else app->live_session.reset();
    ran.clear();
    logging::info("MARK: before the wipe");
    slot(kSecurityWipeSlot);
    slot(kSecurityWipeSlot);
    // The recorder only notes the wipe, so a log cleared in this test was cleared by the code
    // around that call, and only when there is no live session.
    EXPECT_EQ(ran, std::vector<std::string>{"wipe"});
    EXPECT_EQ(lines_starting("MARK:").empty(), !identity);
  }
}

TEST_F(SecurityPage, WithoutAnIdentityOnlyWipeActs) {
  app->live_session.reset();
  app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::security));
  // Wipe is left out because it does act without an identity. The screen check tells an ignored
  // Lock from a real one, which would move to the launch screen.
  for (std::size_t s : {kSecurityLockSlot, kSecurityRevokeSlot, kSecuritySignOutSlot, kSecurityKillSlot}) {
    EXPECT_EQ(slot(s), kTaken) << s;
    EXPECT_TRUE(app->screen.is(ScreenTag::settings)) << s;
  }
  EXPECT_EQ(armed(), (std::array<bool, 3>{false, false, false}));
  EXPECT_FALSE(app->quit_requested);
  EXPECT_EQ(forgets, 0);
}

// The application under a real host on the in-memory shell, its way out
// recorded instead of taken. A durable write is held until the close path
// waits for it; the exit records whether it had landed by then.
class HostedQuit : public testing::TickTest {
 protected:
  // Hands the host to `act` once its window is ready.
  class WhenReady final : public vimra::ShellHandler {
   public:
    WhenReady(host::Host& h, std::function<void(host::Host&)> act) : host_(h), act_(std::move(act)) {}
    void handle_event(vimra::ActiveLoop& loop, const vimra::ShellEvent& event) override {
      host_.handle_event(loop, event);
      // The host sees the event first, so its window can become ready within this same call. The
      // surfaces are checked for being empty before the home one is looked up.
      if (!act_ || host_.exited() || host_.surfaces().empty() || !host_.surfaces()[host_.home()].ready) return;
      // The exchange empties act_ before the call, so the action runs once even if it causes
      // further events to be handled here.
      std::exchange(act_, nullptr)(host_);
    }

   private:
    host::Host& host_;
    std::function<void(host::Host&)> act_;
  };

  void SetUp() override {
    TickTest::SetUp();
    app = testing::make_test_app(testing::services_with_keys(clock, vault.vault));
    shell.set_displays({{"display", {0, 0, 1000, 700}, {0, 0, 1000, 700}}});
    app->session_file.forget = [this] { ++forgets; };
  }
  // A write in flight on the seal worker that finishes only once the close
  // path waits for it.
  void hold_a_durable_write() {
    // The ticket is raised before the job is posted, so the write already counts as pending when
    // the close path looks. It is shared with the job, which gives it up on the worker.
    auto ticket = std::make_shared<std::optional<base::DurableWrites::Ticket>>(base::DurableWrites::raise(app->durable_writes));
    ASSERT_TRUE(app->seal_worker.post([this, ticket] {
      go.wait();
      // Set before the ticket is given up, so a close path that has waited for the ticket finds it
      // true.
      written = true;
      ticket->reset();
    }));
    // A thread of its own opens the latch, because the thread running the shell will be blocked in
    // the drain by then. The wait is bounded: after 60 seconds the latch opens anyway and the test
    // cannot hang on it.
    releaser = std::thread([this] {
      app->durable_writes->wait_for_drainer(std::chrono::steady_clock::now() + std::chrono::seconds(60));
      go.count_down();
    });
  }
  void run(std::function<void(host::Host&)> act) {
    // This callback replaces the way out: it notes whether the write had landed and ends the loop,
    // so that shell.run returns and the test can check what is left.
    host::Host h(*app, clock, [this](vimra::ActiveLoop& loop) {
      ++exits;
      written_at_exit = written;
      loop.exit();
    });
    WhenReady handler(h, std::move(act));
    ASSERT_TRUE(shell.run(handler).has_value());
    h.release_windows();
    // Destroying a thread that is still joinable ends the program, so it is joined here; a test
    // that held no write has nothing to join.
    if (releaser.joinable()) releaser.join();
  }
  yelb::MemoryVaultHandle vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  vimra::FakeEventLoop shell;
  // The latch opens once and cannot be closed again, so a test can hold one write with it.
  std::latch go{1};
  std::thread releaser;
  bool written = false;
  bool written_at_exit = false;
  int exits = 0;
  int forgets = 0;
};

TEST_F(HostedQuit, KillLogsDrainsThePendingWriteAndReachesTheWayOut) {
  hold_a_durable_write();
  run([this](host::Host& h) {
    app->live_session = test_roots();
    app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::security));
    // The click goes through the host rather than straight to the app, so the quit it asks for can
    // travel on to the host's way out.
    h.dispatch_click(app->blocks.settings_page_hit_base + static_cast<host::HitId>(kSecurityKillSlot));
  });
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(written_at_exit) << "the durable write landed before the exit";
  EXPECT_FALSE(app->live_session);
  EXPECT_EQ(forgets, 1);
  EXPECT_EQ(lines_starting("SECURITY:"),
            std::vector<std::string>{"SECURITY: kill \u2014 session cleared, vault kept; ending the process"});
  EXPECT_EQ(lines_starting("EXIT: deliberate quit"),
            std::vector<std::string>{"EXIT: deliberate quit (Kill) \u2014 bypassing resident hide"});
  EXPECT_EQ(lines_starting("EXIT: draining").size(), 1u);
}

TEST_F(HostedQuit, TheXChordDrainsThenWipesAndLeaves) {
  // XDG_CONFIG_HOME must be set by now, as a path cannot be built from a null pointer.
  const std::filesystem::path dir = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "qorvat";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "one.qxd") << "vault";
  hold_a_durable_write();
  bool files_at_write = false;
  // Queued behind the held write on the same worker, so it looks at the folder once that write is
  // done. The job writes to a local, which therefore has to outlive the run below.
  ASSERT_TRUE(app->seal_worker.post([&] { files_at_write = std::filesystem::exists(dir / "one.qxd"); }));
  logging::info("MARK: before the chord");
  ::testing::internal::CaptureStderr();
  run([this](host::Host& h) {
    auto vault = app->services->device_vault();
    ASSERT_TRUE(vault);
    ASSERT_TRUE(vault->put_device("binding/party", base::as_bytes(std::string("marker"))));
    app->live_session = test_roots();
    app->screen = Screen::ready();
    // The keys are posted to the loop in the order of the chord, "[", "]", "x", and so pass
    // through the host's normal event handling.
    for (const char* k : {"[", "]"}) shell.post_to(h.home(), vimra::window_event::KeyboardInput{host::KeyEvent::character(k)});
    shell.post_to(h.home(), vimra::window_event::KeyboardInput{host::KeyEvent::character("x")});
  });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(written_at_exit);
  EXPECT_TRUE(files_at_write) << "the files went only after the writes";
  EXPECT_FALSE(std::filesystem::exists(dir / "one.qxd"));
  EXPECT_EQ(forgets, 1);
  const auto marker = app->services->device_vault()->get_device("binding/party");
  ASSERT_TRUE(marker);
  // There are two layers: the outer result says that the read worked, the inner one that no value
  // is stored.
  EXPECT_FALSE(*marker) << "the binding marker is gone";
  const std::string line = " vault file(s) + de-attested + cleared device binding + wiped logs; exiting for a clean relaunch\n";
  // The number of files stands between the two pieces of text, so they are searched for
  // separately, the second from where the first was found.
  const std::size_t at = err.find("\n[]x nuked ");
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_NE(err.find(line, at), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::is_empty(dir)) << "everything in the program's folder went";
  EXPECT_TRUE(lines_starting("MARK:").empty()) << "the log went too";
}

}  // namespace
}  // namespace qorvat::ui
