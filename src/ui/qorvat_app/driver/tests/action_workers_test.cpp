// The workers presses start: one shape (a replaced slot drops a late answer,
// a thread that cannot start ends the program), the log view, and the
// recording export into the download folder.

#include <filesystem>
#include <fstream>

#include "dispatch_fixture.hpp"
#include "qorvat/platform/download_dir.hpp"
#include "qorvat/ui/qorvat_app/driver/workers.hpp"
#include "qorvat/ui/qorvat_app/log_viewer.hpp"

namespace qorvat::ui {
namespace {

namespace fs = std::filesystem;

class ActionWorkers : public DispatchTest {};

TEST_F(ActionWorkers, AReplacedSlotDropsTheLateAnswer) {
  std::optional<base::Receiver<int>> slot;
  start_worker(app->thread_starter, slot, "first", [](base::Sender<int> tx) { (void)tx.send(1); });
  start_worker(app->thread_starter, slot, "second", [](base::Sender<int> tx) { (void)tx.send(2); });
  ASSERT_EQ(started.size(), 2u);
  run(0);
  EXPECT_FALSE(slot->try_recv()) << "the first run's answer has no receiver";
  run(1);
  EXPECT_EQ(slot->try_recv().value_or(0), 2);
}

TEST(ActionWorkerStart, AThreadThatCannotStartEndsTheProgram) {
  const ThreadStarter refuses = [](std::string, std::function<void()>) { return false; };
  std::optional<base::Receiver<int>> slot;
  EXPECT_DEATH(start_worker(refuses, slot, "nope", [](base::Sender<int>) {}), "could not start");
}

TEST_F(ActionWorkers, ClosingAndOpeningTheLogViewDropsTheFirstReading) {
  logging::info("VIEW: one");
  logging::flush_log();
  app->screen = Screen::settings(kDiagnosticsPage);
  open_log_view(*app);
  app->log_viewer_open = false;
  open_log_view(*app);
  ASSERT_EQ(started.size(), 2u);
  run(0);
  tick();
  EXPECT_TRUE(app->log_rows.empty()) << "the first reader answered nobody";
  EXPECT_TRUE(app->log_loader_channel);
  run(1);
  tick();
  EXPECT_FALSE(app->log_rows.empty());
}

TEST_F(ActionWorkers, NoExportWithoutAnIdentity) {
  app->live_session.reset();
  EXPECT_FALSE(start_recording_export(*app, kFriend, {}, kExportWav));
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(app->export_rx);
}

TEST_F(ActionWorkers, AnExportIsNamedSafelyInsideTheDownloadFolder) {
  const fs::path downloads = root() / "downloads";
  fs::create_directories(downloads);
  fs::create_symlink(root() / "elsewhere.wav", downloads / "Eve.wav");
  app->download_folder = [downloads] { return downloads; };
  app->export_wave_recording = [](const std::array<std::uint8_t, 32>&, std::uint8_t) {
    return std::expected<base::Bytes, std::string>(base::Bytes{'R', 'I', 'F', 'F'});
  };
  struct Named {
    std::string published;
    std::string file;
  };
  const std::vector<Named> names = {
      {"../../x", "x.wav"}, {"a/b", "b.wav"}, {"..", "wave-recording.wav"},
      {"", "b1b1b1b1.wav"}, {"Eve", "Eve (1).wav"}, {"bell\x07", "wave-recording.wav"},
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i].published);
    app->contacts[kFriend].published_name = names[i].published;
    ASSERT_TRUE(start_recording_export(*app, kFriend, {}, kExportWav));
    run(i);
    const auto written = app->export_rx->try_recv();
    ASSERT_TRUE(written && *written) << (written && !*written ? written->error() : "");
    EXPECT_EQ(fs::path(**written).parent_path(), downloads);
    EXPECT_EQ(fs::path(**written).filename(), names[i].file);
    fs::remove(**written);
  }
  EXPECT_FALSE(fs::exists(root() / "elsewhere.wav")) << "the link was not followed";
  EXPECT_FALSE(fs::exists(root() / "x.wav"));
}

TEST_F(ActionWorkers, AnEncoderErrorIsTheAnswer) {
  app->download_folder = [this] { return root(); };
  app->export_wave_recording = [](const std::array<std::uint8_t, 32>&, std::uint8_t) {
    return std::expected<base::Bytes, std::string>(std::unexpected(std::string("recording gone")));
  };
  ASSERT_TRUE(start_recording_export(*app, kFriend, {}, kExportQxd));
  EXPECT_EQ(started.at(0).first, "wave-export");
  run(0);
  const auto written = app->export_rx->try_recv();
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, std::unexpected(std::string("recording gone")));
}

TEST(DownloadFolder, TheDesktopSettingOrHomeDownloads) {
  const fs::path home = "/home/u";
  struct Case {
    std::string text;
    std::optional<fs::path> entry;
  };
  const std::vector<Case> cases = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n", home / "Fetched"},
      {"# c\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOWNLOAD_DIR=\"/data/dl\"\n", fs::path("/data/dl")},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"relative\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=$HOME/unquoted\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::download_entry(c.text, home), c.entry) << c.text;
}

class DownloadDir : public base::testing::SandboxTest {};

TEST_F(DownloadDir, IsReadFromTheConfigurationFolderAndMade) {
  const fs::path home = root() / "home";
  const fs::path config = root() / "config";
  fs::create_directories(config);
  std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n";
  const auto env = [&](bool with_config) {
    return [=](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "HOME") return home.string();
      if (with_config && std::string_view(name) == "XDG_CONFIG_HOME") return config.string();
      return std::nullopt;
    };
  };
  EXPECT_EQ(platform::download_dir(env(true)), home / "Fetched");
  EXPECT_TRUE(fs::is_directory(home / "Fetched"));
  EXPECT_EQ(platform::download_dir(env(false)), home / "Downloads");
  EXPECT_FALSE(platform::download_dir([](const char*) { return std::optional<std::string>(); }));
}

}  // namespace
}  // namespace qorvat::ui
