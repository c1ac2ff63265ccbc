// The built program from a fresh start to a resumed session: five runs in one
// sandbox, each ended by SIGTERM. Between runs the test writes what the
// program would have left (the unattended flag, a reboot capsule) with the
// library's own codec.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "pemv/device_id.hpp"
#include "pemv/session.hpp"
#include "platform_testing.hpp"
#include "primitives/blake3.hpp"
#include "program_runner.hpp"
#include "qorvat/services/device_flags.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "yelb/process_vault.hpp"
#include "yelb/vault_files.hpp"

namespace qorvat::startup {
namespace {

namespace fs = std::filesystem;
using qorvat::testing::Child;

class ProgramResume : public qorvat::testing::ProgramSandbox {
 protected:

  // The log's rendered lines from record `from` on.
  std::vector<std::string> log_from(std::size_t from) {
    std::vector<std::string> out;
    auto dir = logging::log_dir();
    if (!dir) return out;
    const std::string raw = Child::slurp(*dir / std::string(logging::kLogFileName));
    const auto parsed = logging::parse_log_records(base::as_bytes(raw));
    for (std::size_t i = from; i < parsed.entries.size(); ++i) out.push_back(parsed.entries[i].text);
    return out;
  }
  std::size_t log_size() { return log_from(0).size(); }

  static std::vector<std::string> starting(const std::vector<std::string>& lines, std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
      if (l.starts_with(prefix)) out.push_back(l);
    }
    return out;
  }

  // Starts the program and waits (at most a minute) until its log holds a line
  // beginning with `until`; then ends it with SIGTERM. The run's log lines.
  std::vector<std::string> run_until(std::string_view until) {
    const std::size_t before = log_size();
    running_ =
        qorvat::testing::spawn_program(qorvat::testing::built_program(), {}, root() / "capture");
    std::vector<std::string> lines;
    bool ended = false;
    base::testing::eventually([&] {
      lines = log_from(before);
      if (!starting(lines, until).empty()) return true;
      int status = 0;
      ended = ::waitpid(running_.pid, &status, WNOHANG) == running_.pid;
      return ended;
    });
    if (ended) {
      running_.pid = -1;
      ADD_FAILURE() << "the program ended early: " << running_.err();
      return lines;
    }
    EXPECT_FALSE(starting(lines, until).empty()) << "no \"" << until << "\" line";
    EXPECT_EQ(::kill(running_.pid, SIGTERM), 0);
    EXPECT_EQ(running_.wait(), 0) << running_.err();
    lines = log_from(before);
    // The quit path ran with nothing queued: no drain to report.
    EXPECT_TRUE(starting(lines, "EXIT:").empty());
    return lines;
  }

  // Writes device-scope entries while the program is stopped.
  void with_vault(const std::function<void(yelb::DeviceVault&)>& write) {
    auto vault = yelb::open_device_vault();
    ASSERT_TRUE(vault);
    write(*vault);
  }

  static pemv::SessionSecret roots(std::uint8_t v) {
    pemv::SessionSecret r;
    for (std::size_t i = 0; i < 3; ++i) r.parts[i] = base::Secret<32>(base::testing::filled(static_cast<std::uint8_t>(v + i)));
    return r;
  }

  static std::string device_key_of(const std::vector<std::string>& lines) {
    auto init = starting(lines, "INIT: device key ");
    if (init.size() != 1) return {};
    return init[0].substr(0, init[0].find(','));
  }

};

TEST_F(ProgramResume, FromAFreshStartThroughTheRebootCapsuleToAResumedSession) {
  // (1) A fresh start: the network comes up, no session.
  const auto fresh = run_until("INIT:");
  EXPECT_FALSE(starting(fresh, "Network: Using port ").empty());
  EXPECT_EQ(starting(fresh, "UI: status checker started (presence + CLUTCH)").size(), 1u);
  const auto init = starting(fresh, "INIT:");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_TRUE(init[0].ends_with(", device vault open, session: none, Launch screen")) << init[0];
  EXPECT_TRUE(starting(fresh, "RESUME:").empty());
  const std::string device_key = device_key_of(fresh);
  ASSERT_FALSE(device_key.empty());

  const auto id = yelb::cached_device_id();
  ASSERT_TRUE(id);
  const auto paths = yelb::vault_paths(yelb::vault_path_token("qorvat", *id));
  ASSERT_TRUE(paths);
  struct stat st {};
  ASSERT_EQ(::stat(paths->secret_file.c_str(), &st), 0) << paths->secret_file;
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // (2) Stopped: the unattended flag and a capsule of R for this machine and install.
  const pemv::SessionSecret r = roots(0x10);
  with_vault([&](yelb::DeviceVault& vault) {
    auto fingerprint = pemv::read_device_id();
    auto secret = yelb::process_install_secret();
    ASSERT_TRUE(secret);
    ASSERT_TRUE(vault.put_device(services::kUnattendedReboot, base::Bytes{1}));
    ASSERT_TRUE(vault.put_device(storage::kRebootCapsuleEntry,
                                 storage::seal_reboot_capsule(storage::reboot_capsule_key(fingerprint, *secret), r)));
  });
  ASSERT_FALSE(pemv::open_session());

  // (3) The capsule becomes this boot's session; the vault opens off the UI thread.
  const auto capsule = run_until("PERF: resume load");
  EXPECT_EQ(starting(capsule, "RESUME: unattended reboot capsule opened").size(), 1u);
  EXPECT_EQ(starting(capsule, "RESUME: vault opening off the UI thread").size(), 1u);
  EXPECT_EQ(pemv::open_session(), r);
  EXPECT_EQ(device_key_of(capsule), device_key);
  EXPECT_TRUE(starting(capsule, "STORAGE: init failed").empty());

  // (4) The next start takes the stored session, not the capsule.
  const auto again = run_until("PERF: resume load");
  EXPECT_TRUE(starting(again, "RESUME: unattended").empty());
  EXPECT_EQ(starting(again, "RESUME: vault opening off the UI thread").size(), 1u);
  EXPECT_EQ(starting(again, "UI: loaded 0 contact(s) from local vault on resume").size(), 1u);
  EXPECT_EQ(device_key_of(again), device_key);

  // (5) A reboot (the session file is gone) with a capsule under the bare
  // fingerprint hash, which anyone who knows the host could make: Launch.
  pemv::forget_session();
  with_vault([&](yelb::DeviceVault& vault) {
    base::Secret<32> plain_key;
    primitives::Blake3().update(pemv::read_device_id()).finalize(plain_key.span());
    ASSERT_TRUE(vault.put_device(storage::kRebootCapsuleEntry, storage::seal_reboot_capsule(plain_key, roots(0x40))));
  });
  const auto rebooted = run_until("INIT:");
  EXPECT_TRUE(starting(rebooted, "RESUME:").empty());
  const auto init5 = starting(rebooted, "INIT:");
  ASSERT_EQ(init5.size(), 1u);
  EXPECT_TRUE(init5[0].ends_with("session: none, Launch screen")) << init5[0];
  EXPECT_FALSE(pemv::open_session());
}

}  // namespace
}  // namespace qorvat::startup
