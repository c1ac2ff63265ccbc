// The Diagnostics page's "Submit" and the Fleet page's "Add device": what the
// press prepares, what the worker is given, and what the pump does with the
// answer.

#include "app_testing.hpp"
#include "dispatch_fixture.hpp"
#include "logging/log.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/ui/qorvat_app/driver/log_send.hpp"
#include "qorvat/ui/qorvat_app/driver/pairing_worker.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"

namespace qorvat::ui {
namespace {

// Presses go through the dispatcher while the log send itself is replaced by callbacks. A press
// leaves its worker job in `started`, run(i) carries out job i, and tick() lets the pump take in
// the answer, so a test can look at the state between these steps.
class PageWorkers : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    text::set_display_base(10);
    // Both ceremonies done: the pump starts no key generation beside the presses.
    for (types::Contact& c : app->contacts) c.clutch_state = types::ClutchState::Complete;
    app->log_size_of = [this] { return log_size; };
    // Stands in for the real send: it records the note and the device key, then answers with the
    // size sent, which ends up in last_log_sent_size, or with an error text, which the notice
    // shows after "Send failed: ".
    app->submit_log = [this](std::string note, std::shared_ptr<const zemk::DeviceSigner> keys,
                             std::array<std::uint8_t, 32> device_public) -> LogSendResult {
      sent_notes.push_back(note);
      sent_from = device_public;
      EXPECT_EQ(keys->ed25519_public_key(), device_public);
      if (refuse) return std::unexpected(std::string("Server error: busy"));
      return log_size;
    };
  }
  void TearDown() override {
    // The base is set by a free function, not on the app, so it is put back here for the tests
    // that follow.
    text::set_display_base(12);
    DispatchTest::TearDown();
  }
  void submit() {
    // The hit ids count from the settings page's base, so the page must be showing before slot 2
    // means Submit.
    app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::diagnostics));
    press(app->blocks.settings_page_hit_base + 2);
  }

  std::uint64_t log_size = 5000;
  bool refuse = false;
  std::vector<std::string> sent_notes;
  std::array<std::uint8_t, 32> sent_from{};
};

TEST_F(PageWorkers, SubmitSendsALogOnceUntilItChanges) {
  submit();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(app->status_notice, "Sending log (5 KiB)\u2026");
  EXPECT_TRUE(app->log_send_in_flight);
  submit();
  EXPECT_EQ(started.size(), 1u) << "nothing while a send runs";
  run(0);
  tick();
  EXPECT_FALSE(app->log_send_in_flight);
  EXPECT_EQ(app->last_log_sent_size, 5000u);
  EXPECT_EQ(app->status_notice, "Log sent \u221a");
  EXPECT_EQ(sent_from, app->services->device_keys()->ed25519_public_key());
  // The log still measures 5000, equal to last_log_sent_size, so this press starts no worker; the
  // 6000 set below differs and does.
  submit();
  EXPECT_EQ(started.size(), 1u) << "the same log is not sent twice";
  log_size = 6000;
  submit();
  ASSERT_EQ(started.size(), 2u) << "a grown log goes again";
  run(1);
  tick();
  EXPECT_EQ(sent_notes.size(), 2u);
}

TEST_F(PageWorkers, ARefusedSendCanBeTriedAgain) {
  refuse = true;
  submit();
  run(0);
  tick();
  EXPECT_FALSE(app->log_send_in_flight);
  // No size is stored on failure, so the same 5000 bytes can go again on the next press.
  EXPECT_FALSE(app->last_log_sent_size);
  EXPECT_EQ(app->status_notice, "Send failed: Server error: busy");
  refuse = false;
  submit();
  EXPECT_EQ(started.size(), 2u);
}

TEST_F(PageWorkers, ASentLogIsClearedAndARefusedOneKept) {
  struct Case {
    bool refused;
    std::vector<std::string> diag;
  };
  // Refused first: a sent log of this size is not sent again.
  for (const Case& c : {Case{true, {"DIAG: log submit failed: Server error: busy"}},
                        Case{false, {"DIAG: log submitted to ZEMK (5000 bytes)"}}}) {
    SCOPED_TRACE(c.refused ? "refused" : "sent");
    refuse = c.refused;
    // Both rounds share one app: dropping the earlier job makes run(0) mean this round's, and
    // clearing the log leaves just this round's DIAG line to compare.
    started.clear();
    logging::clear_log();
    submit();
    ASSERT_EQ(started.size(), 1u);
    // Logged after the press but before the worker runs, so its absence shows that the log is
    // cleared on the answer, not on the press.
    logging::info("EARLIER: a line of the log being sent");
    run(0);
    tick();
    EXPECT_EQ(testing::log_lines_starting("EARLIER:").size(), c.refused ? 1u : 0u);
    EXPECT_EQ(testing::log_lines_starting("DIAG: log submit"), c.diag);
  }
}

TEST_F(PageWorkers, SubmitStartsNothingForAnEmptyLog) {
  log_size = 0;
  submit();
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(app->status_notice, "No log to send yet");
  EXPECT_FALSE(app->log_send_in_flight);
}

TEST(DeviceLogSeed, EachDeviceSealsUnderItsOwnSeed) {
  auto signer = [](std::uint8_t fill) {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(fill);
    return zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(seed));
  };
  const auto a = device_log_seed(signer(1));
  EXPECT_EQ(a, device_log_seed(signer(1))) << "the same device makes the same seed again";
  EXPECT_NE(a, device_log_seed(signer(2)));
  EXPECT_NE(a, base::Secret<32>());
}

TEST_F(PageWorkers, AddDeviceOpensTheScreenAfresh) {
  // State is left over as if from an earlier visit; the words live both in typed_words and in the
  // box, and both must be emptied.
  app->device_add_busy = true;
  app->device_bound = true;
  app->typed_words = "old words";
  if (app->pair_words_box) app->pair_words_box->replace_text("old words");
  app->join_candidates.emplace_back();
  app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::fleet));
  press(app->blocks.settings_page_hit_base + 0);
  EXPECT_EQ(app->screen, Screen::add_device());
  EXPECT_FALSE(app->device_add_busy);
  EXPECT_FALSE(app->device_bound);
  EXPECT_TRUE(app->typed_words.empty());
  EXPECT_TRUE(app->join_candidates.empty());
  EXPECT_EQ(app->add_device_status, "Type the words shown on the new device");
  ASSERT_TRUE(app->pair_words_box);
  EXPECT_EQ(app->pair_words_box->text(), "");
  EXPECT_EQ(app->focus, app->pair_words_box->hit_id());
}

}  // namespace
}  // namespace qorvat::ui
