// The unattended-reboot switch once the handle proof answers, and the reboot
// capsule that follows the device flag.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "launch_fixture.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/services/device_flags.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "qorvat/app/launch/unattended_switch.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

// Goes into the app's key inputs and into the keys the tests derive. Both sides must see the same
// bytes, newline included, or the capsule does not open.
const base::Bytes kSwitchFingerprint = base::testing::text("switch-host\n");

// Drives the switch as the settings screen does: proof() queues the answer to a handle proof, a
// tick takes it, and flag(), capsule() and ticked() read the outcome from the vault and the
// checkbox. fresh_app() supplies what a capsule is made of, which is a live session to seal and
// the fingerprint and install secret its key is derived from.
class UnattendedSwitch : public LaunchFlow {
 protected:
  void fresh_app() override {
    LaunchFlow::fresh_app();
    app->device_key_inputs = {[]() -> std::optional<base::Bytes> { return kSwitchFingerprint; },
                              []() -> std::expected<base::Secret<32>, yelb::YelbError> {
                                return base::Secret<32>(filled(0x51));
                              }};
    SessionRoots live;
    // The parts are filled with 1, 2 and 3, so a capsule that swapped two of them would not
    // compare equal to the session.
    for (std::size_t i = 0; i < 3; ++i) live.parts[i] = base::Secret<32>(filled(static_cast<std::uint8_t>(i + 1)));
    app->live_session = live;
    // ticked() dereferences the checkbox, so it has to exist before a test runs.
    app->settings_checkbox(SettingsCheck::unattended_reboot).emplace(app->hit_ids.next(), "auto-attest");
  }
  // The user asked for `wanted`; the proof answers `passed`.
  void proof(bool wanted, bool passed) {
    auto [tx, rx] = base::channel<bool>();
    app->proof_channel.emplace(std::move(rx));
    app->proof_wanted = wanted;
    // A correct answer moves this on to 2, a wrong one leaves it at 1.
    app->proof_prompt = 1;
    // The sender dies when this helper returns, but the answer is already queued and the next tick
    // still receives it.
    ASSERT_TRUE(tx.send(passed));
  }
  bool flag(std::string_view name) { return services::read_device_flag(*app->services, name); }
  std::optional<base::Bytes> capsule() {
    auto got = h.vault->get_device(storage::kRebootCapsuleEntry);
    // A failed read and a missing entry both come out empty here.
    return got ? *got : std::nullopt;
  }
  bool ticked() { return app->unattended_checkbox()->ticked; }
};

TEST_F(UnattendedSwitch, ArmingWritesBothFlagsACapsuleTheRestoreOpensTheCheckboxAndTheNotice) {
  // The user had opted out of running in the background. Arming has to take that back, because the
  // box must come up again by itself after a reboot.
  ASSERT_TRUE(h.vault->put_device(services::kBackgroundOptout, base::Bytes{1}));
  // Gives the focus to some box, so that its absence further down is the switch's doing.
  app->set_focus(app->pair_words_box->hit_id());
  app->screen = Screen::settings(6);
  proof(true, true);
  EXPECT_TRUE(tick());

  EXPECT_FALSE(app->proof_channel);
  EXPECT_EQ(app->proof_prompt, 2);
  EXPECT_TRUE(app->unattended_reboot);
  EXPECT_TRUE(app->resident);
  EXPECT_TRUE(flag(services::kUnattendedReboot));
  EXPECT_FALSE(flag(services::kBackgroundOptout));
  ASSERT_TRUE(capsule());
  // What the session restore reads it with: the fingerprint and the install secret.
  auto opened = storage::open_reboot_capsule(storage::reboot_capsule_key(kSwitchFingerprint, base::Secret<32>(filled(0x51))),
                                             *capsule());
  EXPECT_EQ(opened, app->live_session);
  EXPECT_TRUE(ticked());
  EXPECT_FALSE(app->focus);
  const std::optional<std::string> armed("Unattended auto-attest ARMED \u2014 this box reboots as you");
  EXPECT_EQ(app->status_notice, armed);
  // The notice survives further ticks while the screen stays settings(6) and is gone after the
  // first tick on settings(7).
  tick();
  tick();
  EXPECT_EQ(app->status_notice, armed);
  app->screen = Screen::settings(7);
  tick();
  EXPECT_FALSE(app->status_notice);
  // The order counts too: the capsule is written before the switch is reported as enabled.
  EXPECT_EQ(lines_starting("UNATTENDED: "),
            (std::vector<std::string>{
                "UNATTENDED: reboot capsule refreshed (device-bound; opens only on this hardware)",
                "UNATTENDED: auto-attest-on-reboot ENABLED (also forced background/autostart on)"}));
}

// The capsule's key is not the hash of the machine's name alone: knowing the
// host name does not open it.
TEST_F(UnattendedSwitch, ARefreshedCapsuleDoesNotOpenUnderThePlainHostNameKey) {
  // The flag in the vault and the live session are enough for a refresh; no proof is involved.
  ASSERT_TRUE(h.vault->put_device(services::kUnattendedReboot, base::Bytes{1}));
  refresh_reboot_capsule(*app);
  ASSERT_TRUE(capsule());
  const base::Secret<32> plain(primitives::blake3(kSwitchFingerprint));
  EXPECT_FALSE(storage::open_reboot_capsule(plain, *capsule()));
}

TEST_F(UnattendedSwitch, EachRefreshSealsAnewAndAClearFlagShredsEvenWithASession) {
  ASSERT_TRUE(h.vault->put_device(services::kUnattendedReboot, base::Bytes{1}));
  refresh_reboot_capsule(*app);
  const auto first = capsule();
  refresh_reboot_capsule(*app);
  ASSERT_TRUE(first && capsule());
  // Session, fingerprint and secret have not changed in between, so the difference comes from the
  // sealing. Capsules therefore have to be opened to be compared, not matched byte for byte.
  EXPECT_NE(*first, *capsule());

  // The live session stays in place; the missing flag alone makes the refresh delete the capsule
  // instead of renewing it.
  ASSERT_TRUE(h.vault->delete_device(services::kUnattendedReboot));
  refresh_reboot_capsule(*app);
  EXPECT_FALSE(capsule());
}

TEST_F(UnattendedSwitch, AnUnreadableInstallSecretIsLoggedAndWritesNoCapsule) {
  ASSERT_TRUE(h.vault->put_device(services::kUnattendedReboot, base::Bytes{1}));
  // The fingerprint still answers, so one unreadable input is enough to stop the write.
  app->device_key_inputs.install_secret = []() -> std::expected<base::Secret<32>, yelb::YelbError> {
    return std::unexpected(yelb::YelbError::vault("install secret unreadable"));
  };
  refresh_reboot_capsule(*app);
  EXPECT_FALSE(capsule());
  EXPECT_EQ(lines_starting("UNATTENDED: reboot capsule write failed: ").size(), 1u);
}

TEST_F(UnattendedSwitch, DisarmingShredsTheCapsuleAndClearsTheFlag) {
  proof(true, true);
  tick();
  ASSERT_TRUE(capsule());
  // Disarming needs a passed proof as well, on a new channel, since the first one was dropped once
  // its answer was taken.
  proof(false, true);
  tick();
  EXPECT_FALSE(capsule());
  EXPECT_FALSE(flag(services::kUnattendedReboot));
  EXPECT_FALSE(ticked());
  EXPECT_FALSE(app->unattended_reboot);
  EXPECT_EQ(app->status_notice, std::optional<std::string>("Unattended auto-attest disarmed"));
}

TEST_F(UnattendedSwitch, DisarmingWithoutAVaultStillLogsDisabled) {
  // This app replaces the fixture's and has no vault, no live session and no checkbox, so the
  // outcome is read from the log. The write of the flag fails and is logged, and the disarming is
  // reported all the same.
  app = testing::make_test_app(testing::services_with_keys(clock));
  proof(false, true);
  EXPECT_TRUE(tick());
  EXPECT_EQ(lines_starting("UNATTENDED: auto-attest-on-reboot DISABLED"),
            std::vector<std::string>{"UNATTENDED: auto-attest-on-reboot DISABLED (capsule shredded)"});
  EXPECT_EQ(lines_starting("STORAGE: device flag flags/unattended_reboot write failed: ").size(), 1u);
}

TEST_F(UnattendedSwitch, AWrongHandleOnlyMarksTheProofFailed) {
  // Starts from the armed state while the queued request is to disarm, so a failed proof that was
  // carried out anyway would show in both values.
  app->unattended_checkbox()->ticked = true;
  app->unattended_reboot = true;
  proof(false, false);
  EXPECT_TRUE(tick());
  EXPECT_TRUE(app->proof_failed);
  EXPECT_FALSE(app->proof_channel);
  EXPECT_EQ(app->proof_prompt, 1);
  EXPECT_TRUE(ticked());
  EXPECT_TRUE(app->unattended_reboot);
  EXPECT_FALSE(app->status_notice);
  EXPECT_TRUE(lines_starting("UNATTENDED:").empty());
}

TEST_F(UnattendedSwitch, AProofWhoseSenderDiedIsPolledWithoutEffect) {
  {
    // The sender ends with this block without having sent anything, unlike the one in proof().
    auto [tx, rx] = base::channel<bool>();
    app->proof_channel.emplace(std::move(rx));
  }
  EXPECT_FALSE(take_unattended_proof(*app));
  // The second poll shows that the first left the channel in place: a dead sender counts neither
  // as an answer nor as a wrong handle.
  EXPECT_FALSE(take_unattended_proof(*app));
  EXPECT_TRUE(app->proof_channel);
  EXPECT_FALSE(app->proof_failed);
}

}  // namespace
}  // namespace qorvat::ui
