// The workers presses start: one shape (a replaced slot drops a late answer,
// a thread that cannot start ends the program), the log view, and the
// recording export into the download folder.

#include <filesystem>
#include <fstream>

#include "dispatch_fixture.hpp"
#include "qorvat/platform/download_dir.hpp"
#include "qorvat/ui/qorvat_app/driver/workers.hpp"
#include "qorvat/ui/qorvat_app/log_viewer.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/wave/recording.hpp"
#include "qorvat/wave/wave_export.hpp"

namespace qorvat::ui {
namespace {

namespace fs = std::filesystem;

// A started thread is held in `started` until run(i) runs it, so each test chooses the order in
// which workers answer.
class ActionWorkers : public DispatchTest {};

TEST_F(ActionWorkers, AReplacedSlotDropsTheLateAnswer) {
  std::optional<base::Receiver<int>> slot;
  start_worker(app->thread_starter, slot, "first", [](base::Sender<int> tx) { (void)tx.send(1); });
  // Filling the same slot again destroys the first receiver, so the first worker sends into a
  // closed channel.
  start_worker(app->thread_starter, slot, "second", [](base::Sender<int> tx) { (void)tx.send(2); });
  ASSERT_EQ(started.size(), 2u);
  run(0);
  EXPECT_FALSE(slot->try_recv()) << "the first run's answer has no receiver";
  run(1);
  EXPECT_EQ(slot->try_recv().value_or(0), 2);
}

TEST(ActionWorkerStart, AThreadThatCannotStartEndsTheProgram) {
  // This starter reports failure without running the body. The death test runs the call in a child
  // process and looks for the message there.
  const ThreadStarter refuses = [](std::string, std::function<void()>) { return false; };
  std::optional<base::Receiver<int>> slot;
  EXPECT_DEATH(start_worker(refuses, slot, "nope", [](base::Sender<int>) {}), "could not start");
}

TEST_F(ActionWorkers, ClosingAndOpeningTheLogViewDropsTheFirstReading) {
  logging::info("VIEW: one");
  // Flushed so that the line is already written when a reader runs.
  logging::flush_log();
  app->screen = Screen::settings(kDiagnosticsPage);
  open_log_view(*app);
  // Only the open flag is cleared, with the first reader still unanswered; opening again must put
  // a new channel in place of the old one.
  app->log_viewer_open = false;
  open_log_view(*app);
  ASSERT_EQ(started.size(), 2u);
  run(0);
  tick();
  EXPECT_TRUE(app->log_rows.empty()) << "the first reader answered nobody";
  // The channel still waits, now for the second reader, whose answer fills the rows after the next
  // tick.
  EXPECT_TRUE(app->log_loader_channel);
  run(1);
  tick();
  EXPECT_FALSE(app->log_rows.empty());
}

TEST_F(ActionWorkers, NoExportWithoutAnIdentity) {
  app->live_session.reset();
  // The refusal comes before any thread is started or a receiver is made, as the two checks below
  // show.
  EXPECT_FALSE(start_recording_export(*app, kFriend, {}, kExportWav));
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(app->export_rx);
}

// A kept recording of half a second of raw frames on one channel, stored in the vault.
std::array<std::uint8_t, 32> stored_recording(services::Services& services, const std::array<std::uint8_t, 32>& secret) {
  std::vector<wave::SpoolRecord> records;
  // One million seconds in ticks; the export test derives the expected file name from the same
  // moment.
  const std::uint64_t base = 1'000'000 * static_cast<std::uint64_t>(wave::kOrvenTicksPerSecond);
  for (std::uint64_t f = 0; f < 100; ++f) {
    wave::SpoolRecord r;
    r.flags = wave::kSpoolPcm;
    // Frames are 1/200 of a second apart, so 100 of them span half a second.
    r.stamp = base + f * wave::kOrvenTicksPerSecond / 200;
    for (std::size_t i = 0; i < wave::kWireFrameSamples; ++i) {
      // A ramp that repeats every 48 samples, from -9600 up to 47 * 400 - 9600 = 9200, well inside
      // 16 bits.
      const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>((i % 48) * 400 - 9600));
      // Low byte first: -9600 is 0xDA80 as an unsigned value and is stored as 80, DA.
      r.payload.push_back(static_cast<std::uint8_t>(v));
      r.payload.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    records.push_back(std::move(r));
  }
  const std::optional<wave::BuiltRecording> built = wave::build_wave_recording(records);
  EXPECT_TRUE(built);
  // An ASSERT cannot be used in a function that returns a value, so a failed build returns a
  // default hash after the EXPECT has reported it.
  if (!built) return {};
  const std::array<std::uint8_t, 32> hash = primitives::blake3(built->recording);
  EXPECT_TRUE(storage::save_blob(services, secret, hash, built->recording));
  return hash;
}

std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order, so the names are sorted before they are compared.
  std::ranges::sort(out);
  return out;
}

TEST_F(ActionWorkers, AKeptRecordingGoesToTheDownloadFolderAndNeverOverAnotherFile) {
  const fs::path downloads = root() / "downloads";
  fs::create_directories(downloads);
  app->download_folder = [downloads] { return downloads; };
  // The name holds an accent, a space and a slash. The accent stays in the file name, while the
  // other two become underscores; a slash left in place would split the path.
  app->contacts[kFriend].published_name = "Ana María/2";
  const auto recording = stored_recording(*app->services, blob_secret);
  const std::string stem = wave::export_stem(1'000'000 * wave::kOrvenTicksPerSecond, "Ana María/2");
  EXPECT_TRUE(stem.ends_with("-Ana_María_2")) << stem;
  // A link where the first name would go is never written through.
  fs::create_symlink(root() / "elsewhere.wav", downloads / (stem + ".wav"));
  ASSERT_TRUE(start_recording_export(*app, kFriend, recording, kExportWav)) << "the program's start-up filled the encoder";
  EXPECT_EQ(started.at(0).first, "wave-export");
  run(0);
  // Started after the first export has been written, so it meets both the link and the \" (1)\"
  // file and has to take the next number.
  ASSERT_TRUE(start_recording_export(*app, kFriend, recording, kExportWav));
  run(1);
  // A space sorts before a dot, so the numbered files come first; the last name is the link
  // itself.
  EXPECT_EQ(files_in(downloads), (std::vector<std::string>{stem + " (1).wav", stem + " (2).wav", stem + ".wav"}));
  EXPECT_FALSE(fs::exists(root() / "elsewhere.wav")) << "the link was not followed";
  // The second start replaced the receiver, so the answer read here is that of the second file.
  const auto written = app->export_rx->try_recv();
  ASSERT_TRUE(written && *written) << (written && !*written ? written->error() : "");
  EXPECT_EQ(fs::path(**written), downloads / (stem + " (2).wav"));
  std::ifstream wav(**written, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
  // Half a second is 50 steps of 10 ms, so 48000 bytes of samples follow the 44-byte header, 48044
  // in all.
  ASSERT_EQ(bytes.size(), 44u + 50 * 960) << "one channel, 960 bytes a 10 ms step";
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(qorvat::testing::log_lines_starting("WAVE: exported ").size(), 2u);
}

TEST_F(ActionWorkers, AFailedExportIsTheAnswer) {
  // The exports go into the sandbox root itself, where the last check looks for leftovers.
  app->download_folder = [this] { return root(); };
  struct Case {
    const char* name;
    std::function<void(wave::WaveExportJob)> encoder;
  } cases[] = {
      {"the encoder answers nothing", [](wave::WaveExportJob job) { (void)job.result.send(std::nullopt); }},
      {"the recording is not in the vault", wave::export_wave_recording},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    app->export_wave_recording = cases[i].encoder;
    // This hash was never stored, so the real encoder in the second case has nothing to load.
    ASSERT_TRUE(start_recording_export(*app, kFriend, std::array<std::uint8_t, 32>{0x71}, kExportQxd));
    // Each case starts one thread, so the case number is also the thread's index.
    run(i);
    const auto written = app->export_rx->try_recv();
    ASSERT_TRUE(written);
    // Both failures arrive as the same error text through the worker's channel; the start itself
    // succeeded.
    EXPECT_EQ(*written, std::unexpected("the recording could not be exported into " + root().string()));
  }
  for (const std::string& n : files_in(root())) EXPECT_FALSE(n.starts_with("wave-")) << n << " was left by a failed export";
}

TEST(DownloadFolder, TheDesktopSettingOrHomeDownloads) {
  const fs::path home = "/home/u";
  struct Case {
    std::string text;
    std::optional<fs::path> entry;
  };
  // $HOME is replaced by the given folder and an absolute path is taken as it is, also after a
  // comment and leading spaces. The home folder alone, a relative path, an unquoted value and an
  // empty text all give no entry.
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
    // The returned function copies what it uses, since `with_config` is gone once `env` has
    // returned.
    return [=](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "HOME") return home.string();
      if (with_config && std::string_view(name) == "XDG_CONFIG_HOME") return config.string();
      return std::nullopt;
    };
  };
  EXPECT_EQ(platform::download_dir(env(true)), home / "Fetched");
  // The folder was not made by the test, so the call above must have created it.
  EXPECT_TRUE(fs::is_directory(home / "Fetched"));
  // Without the configuration variable the entry is not found, and the folder falls back to
  // Downloads under home.
  EXPECT_EQ(platform::download_dir(env(false)), home / "Downloads");
  // With no HOME either there is nothing to build a path from, and the result is empty.
  EXPECT_FALSE(platform::download_dir([](const char*) { return std::optional<std::string>(); }));
}

}  // namespace
}  // namespace qorvat::ui
