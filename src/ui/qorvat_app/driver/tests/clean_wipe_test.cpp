// The clean wipe as the program runs it from its own start-up: the Security
// page's "Wipe" pressed twice sweeps the program's folders (a link is removed
// as a link, its target kept), removes the contacts backup at the service,
// forgets the identity, discards what workers left waiting and restarts the
// program onto an empty, focused Launch screen.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "fleet_app_fixture.hpp"
#include "held_threads.hpp"
#include "qorvat/storage/contacts_backup.hpp"
#include "qorvat/storage/contacts_clean.hpp"
#include "qorvat/ui/qorvat_app/driver/security_actions.hpp"
#include "qorvat/app/launch/clean_device.hpp"
#include "qorvat/app/lifecycle/local_files.hpp"
#include "qorvat/app/protocol/fleet_folds.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "zemk/blob_service.hpp"
#include "zemk/fleet_key.hpp"

namespace qorvat::testing {
namespace {

namespace fs = std::filesystem;
using base::testing::filled;

void write_kept_file(const fs::path& p) {
  // Opening a file for writing does not create its folders, so these come first.
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "kept by the program";
}

// Fills each place the wipe has to empty: the vault with a fleet key, two backup slots at the
// service, a contact, a friendship and settings. The restart is replaced by a record of the path.
class CleanWipe : public FleetAppTest {
 protected:
  void SetUp() override {
    FleetAppTest::SetUp();
    vault = attach_memory_vault();
    ASSERT_TRUE(::zemk::FleetKeyStore(*vault.vault, "fleet_key").put_key(base::Secret<32>(fleet_key)));
    app->process_replacer = [this](const std::string& path, const std::vector<std::string>&) {
      restarted_into.push_back(path);
      // A real exec would replace the test process; returning an error text lets the test go on
      // and look at the state.
      return std::string("test: no exec");
    };
    const ::zemk::DeviceSigner& keys = *app->services->device_keys();
    // The backup can lie under two names. One comes from the identity seed and the fleet key, the
    // older one from the identity seed and the device's signing seed.
    fleet_slot = storage::contacts_backup_name(app->live_session->parts[ui::kIdentitySeedPart].span(), fleet_key);
    legacy_slot = storage::legacy_contacts_backup_name(app->live_session->parts[ui::kIdentitySeedPart].span(),
                                                       keys.ed25519().seed());
    for (const std::string& slot : {fleet_slot, legacy_slot}) {
      // Both slots are filled beforehand, so their absence at the end shows a removal.
      ASSERT_TRUE(::zemk::zemk_blob_put(service.endpoint(), slot, base::testing::text("sealed"), keys, hp));
    }
    types::Contact friend_contact;
    friend_contact.id = filled(0xC1);
    app->contacts.push_back(std::move(friend_contact));
    app->friendships.emplace_back(filled(0xF1), types::FriendshipChains{});
    // Made present here so that the later check for absent settings means something.
    app->settings.emplace();
  }
  fs::path config() const { return root() / "home" / ".config"; }
  void press_wipe() {
    app->screen = ui::Screen::settings(static_cast<std::uint8_t>(ui::SettingsPage::security));
    // The press goes through the page's hit id, its base plus the slot, and so takes the same
    // dispatch path as a real one.
    app->dispatch_action(app->blocks.settings_page_hit_base + static_cast<vimra::host::HitId>(ui::kSecurityWipeSlot),
                         0, ctx);
  }
  void run_named(std::string_view name) {
    // A missing thread is a test failure, so a removal that never started cannot pass unnoticed.
    if (!run_held_named(names, held, name)) ADD_FAILURE() << "no thread " << name;
  }

  yelb::MemoryVaultHandle vault;
  std::array<std::uint8_t, 32> fleet_key = filled(0x4F);
  std::string fleet_slot, legacy_slot;
  std::vector<std::string> restarted_into;
};

TEST_F(CleanWipe, WipeSureSweepsForgetsAndRestartsOntoAnEmptyFocusedLaunch) {
  const fs::path xdg_config = std::getenv("XDG_CONFIG_HOME");
  const fs::path xdg_data = std::getenv("XDG_DATA_HOME");
  // Three files here, two under the capitalised folder and one deep in the data folder make the
  // six that the log line counts.
  for (const char* name : {"a", "b", "c"}) write_kept_file(xdg_config / "qorvat" / name);
  for (const char* name : {"d", "e"}) write_kept_file(xdg_config / "Qorvat" / name);
  write_kept_file(xdg_data / "qorvat" / "nested" / "deeper" / "x");

  press_wipe();
  EXPECT_EQ(log_lines_starting("CLEAN:").size(), 0u) << "the first press only arms";
  press_wipe();

  // The empty last part adds a slash to the prefix, so only the five files below the configuration
  // folder match.
  EXPECT_EQ(log_lines_starting("clean deleted " + (xdg_config / "").string()).size(), 5u);
  EXPECT_EQ(log_lines_starting("CLEAN: wiped 6 vault file(s) + cleared session").size(), 1u);
  // is_empty needs the folder to exist: its content is swept, while the folder itself stays.
  EXPECT_TRUE(fs::is_empty(xdg_config / "qorvat"));
  EXPECT_TRUE(fs::is_empty(xdg_config / "Qorvat"));
  EXPECT_TRUE(fs::is_empty(xdg_data / "qorvat")) << "the nested folder went whole";

  // The session and all that was loaded for it are already gone when the second press returns,
  // before any held thread has run.
  EXPECT_FALSE(app->live_session);
  EXPECT_FALSE(app->identity.user_identity_seed);
  EXPECT_TRUE(app->contacts.empty());
  EXPECT_TRUE(app->friendships.empty());
  EXPECT_FALSE(app->settings);
  EXPECT_FALSE(app->storage);
  EXPECT_TRUE(app->roster_pull_due);
  EXPECT_FALSE(app->mint_wanted);

  // The backup goes on a thread of its own: both slots are gone at the service.
  run_named("clean");
  EXPECT_FALSE(service.blob(fleet_slot));
  EXPECT_FALSE(service.blob(legacy_slot));
  EXPECT_EQ(log_lines_starting("CLEAN: contacts backup (fleet-keyed) deleted from ZEMK").size(), 1u);

  tick();
  std::error_code ec;
  // Exactly one restart, into the running program's own file, which the /proc link names.
  ASSERT_EQ(restarted_into, std::vector<std::string>{fs::read_symlink("/proc/self/exe", ec).string()});
  EXPECT_TRUE(app->screen.is_launch(ui::LaunchStatus::Idle));
  // An ASSERT, because the next two checks dereference the box.
  ASSERT_TRUE(app->attest_box());
  EXPECT_EQ(app->focus, app->attest_box()->hit_id());
  EXPECT_EQ(app->attest_box()->text(), "");
}

TEST_F(CleanWipe, WithoutALiveSessionNoBackupRemovalStartsAndTheRestRuns) {
  // The slot names are built from the session's identity seed. clean_device is called directly
  // here, and without the session the backup stays at the service while the local part goes on.
  app->live_session.reset();
  ui::clean_device(*app);
  EXPECT_EQ(std::ranges::count(names, "clean"), 0);
  EXPECT_TRUE(service.blob(fleet_slot));
  // This test wrote no files, so the sweep reports zero.
  EXPECT_EQ(log_lines_starting("CLEAN: wiped 0 vault file(s)").size(), 1u);
  EXPECT_TRUE(app->contacts.empty());
  EXPECT_TRUE(app->screen.is_launch(ui::LaunchStatus::Idle));
}

TEST_F(CleanWipe, WithoutAHomeFolderNothingIsSwept) {
  // The path is worked out before the variables are removed, since it is read from one of them.
  const fs::path kept = fs::path(std::getenv("XDG_CONFIG_HOME")) / "qorvat" / "a";
  write_kept_file(kept);
  // All three go, as each of them can lead the sweep to a folder.
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::unsetenv(v);
  ui::clean_device(*app);
  EXPECT_EQ(log_lines_starting("CLEAN: wiped 0 vault file(s)").size(), 1u);
  EXPECT_TRUE(fs::exists(kept));
}

TEST_F(CleanWipe, AJoinRunningAtTheWipeIsDroppedAndNothingItLeftIsApplied) {
  auto [tx, rx] = base::channel<ui::JoinResult>();
  // The result is already waiting in the channel when the wipe starts, which is the case that
  // could bring old words back.
  ASSERT_TRUE(tx.send(ui::JoinResult{ui::JoinResult::kWords, "alpha bravo"}));
  app->join_results.emplace(std::move(rx));
  app->pairing_words = "charlie delta";
  app->join_status = "Preparing\u2026";
  ui::clean_device(*app);
  EXPECT_FALSE(app->join_results);
  EXPECT_FALSE(app->pairing_words);
  // Sending fails once the receiver is destroyed, so a join thread still running can deliver
  // nothing.
  EXPECT_FALSE(tx.send(ui::JoinResult{ui::JoinResult::kWords, "echo"})) << "the join's channel is closed";
  // A tick is when waiting results would be applied; the words staying empty shows that the queued
  // one went with its channel.
  tick();
  EXPECT_FALSE(app->pairing_words);
  EXPECT_FALSE(app->join_status);
}

TEST_F(CleanWipe, AnApprovedDepartureWithTheWipeFlagWipesThroughTheSeamInitFilled) {
  // The single file in the data folder, which the log line below counts as one.
  write_kept_file(fs::path(std::getenv("XDG_DATA_HOME")) / "Qorvat" / "vault.db");
  app->own_departure.emplace().wipe_on_completion = true;
  // No button is pressed here: applying the report is what sets off the wipe, through the
  // departure flagged above.
  ui::apply_fold_reports(*app, {ui::FoldReport{{filled(0xA3)}, hp, 3, filled(0x0E), true}});
  EXPECT_EQ(log_lines_starting("CLEAN: wiped 1 vault file(s)").size(), 1u);
  EXPECT_FALSE(app->live_session);
  EXPECT_TRUE(app->contacts.empty());
}

// The sweep on its own, in a folder of the sandbox.
class LocalSweep : public base::testing::SandboxTest {
 protected:
  fs::path folder() const { return root() / "home" / "sweep"; }
};

TEST_F(LocalSweep, ALinkIsRemovedAsALinkAndWhatItPointsAtIsKept) {
  const fs::path outside = root() / "outside";
  write_kept_file(outside / "keep" / "precious");
  write_kept_file(outside / "file");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  // Three entries are links themselves; the fourth is a real folder, so the sweep has to go into
  // it and still stop at the link inside.
  const Case cases[] = {
      {"a link to a folder outside", [&](const fs::path& p) { fs::create_directory_symlink(outside / "keep", p); }},
      {"a link to a file outside", [&](const fs::path& p) { fs::create_symlink(outside / "file", p); }},
      {"a link to nothing", [&](const fs::path& p) { fs::create_symlink(outside / "gone", p); }},
      {"a folder holding a link to a folder outside",
       [&](const fs::path& p) {
         fs::create_directories(p);
         fs::create_directory_symlink(outside / "keep", p / "inner");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same path serves every case, so each sweep must have removed its entry before the next
    // one can be made.
    const fs::path entry = folder() / "qorvat" / "entry";
    fs::create_directories(entry.parent_path());
    c.make(entry);
    std::uint64_t count = 0;
    ui::clean_local_files("clean", folder(), count);
    // The real folder and the link inside it together add one, the same as a bare link, and
    // nothing behind a link is counted.
    EXPECT_EQ(count, 1u);
    // symlink_status looks at the entry itself. A plain exists follows links and would report a
    // dangling link as absent even if it were still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(entry)));
    EXPECT_TRUE(fs::exists(outside / "keep" / "precious"));
    EXPECT_TRUE(fs::exists(outside / "file"));
  }
}

}  // namespace
}  // namespace qorvat::testing
