// A writer of the device vault killed at random, its files damaged between
// the kill and the next open, and the files opened again by the program's
// own opener: every batch the writer heard committed is whole, the batch in
// flight is whole or absent, nothing never written appears, and a loss from
// both files is counted and logged. QORVAT_SOAK_SEEDS sets the number of kill
// cycles (make soak raises it).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "base/format.hpp"
#include "log_capture.hpp"
#include "vault_files_fixture.hpp"

namespace yelb {
namespace {

using namespace belmistrad;
using testing::BlockFileView;
using testing::file_state;
using testing::key_of;
using testing::value_of;

constexpr std::uint32_t kPerBatch = 4;

std::uint64_t kill_cycles(std::uint64_t fallback) {
  if (const char* env = std::getenv("QORVAT_SOAK_SEEDS")) {
    char* end = nullptr;
    auto n = std::strtoull(env, &end, 10);
    if (end != env && n > 0) return n;
  }
  return fallback;
}

std::uint32_t key_number(std::uint32_t batch, std::uint32_t j) { return batch * kPerBatch + j; }
std::size_t size_for(std::uint32_t n) { return n % 7 == 0 ? 6000 : 100 + n % 300; }

std::vector<VaultWrite> batch_writes(std::uint32_t batch) {
  std::vector<VaultWrite> out;
  for (std::uint32_t j = 0; j < kPerBatch; ++j) {
    const std::uint32_t n = key_number(batch, j);
    out.push_back({key_of(n), value_of(n, size_for(n))});
  }
  return out;
}

// The child: opens the files, writes batches from `first` on, one write
// phase each, and reports every batch it heard committed until it is killed.
// Like the storage thread, it hears of the commit before the reclaim runs.
[[noreturn]] void write_until_killed(const VaultPaths& paths, std::uint32_t first, int fd) {
  auto opened = open_vault_engine(paths);
  if (!opened) _exit(2);
  auto vault = engine_pass_vault(std::move(opened->vault));
  for (std::uint32_t b = first;; ++b) {
    const WritePhase phase = commit_writes(*vault, batch_writes(b), base::system_clock());
    if (!phase.outcome) _exit(3);
    if (::write(fd, &b, sizeof b) != static_cast<ssize_t>(sizeof b)) _exit(4);
    if (phase.committed) reclaim(*vault, base::system_clock());
  }
}

// The writer runs in a fresh image of this binary, never in a bare fork: a fork
// keeps only the forking thread, and a lock that another thread of the test
// held (the task pool's workers live on once a vault was opened) would stay
// taken in the child forever. Its orders: "FIRST FD".
constexpr const char* kWriterOrders = "QORVAT_VAULT_KILL_WRITER";
constexpr const char* kWriterFilter = "--gtest_filter=VaultKillWriter.DISABLED_WritesUntilKilled";
// The longest the test waits for the writer's next report.
constexpr int kReportWaitMs = 120'000;

// Started by the kill test only (disabled in a plain run).
TEST(VaultKillWriter, DISABLED_WritesUntilKilled) {
  const char* orders = std::getenv(kWriterOrders);
  if (orders == nullptr) GTEST_SKIP() << "runs as the kill test's writer";
  unsigned first = 0;
  int fd = -1;
  if (std::sscanf(orders, "%u %d", &first, &fd) != 2) _exit(5);
  write_until_killed(testing::sandbox_vault_paths(), first, fd);
}

// Starts the writer from batch `first`, reporting on `fd`, with its output
// dropped; gives its pid.
pid_t start_writer(std::uint32_t first, int fd, int unused_fd) {
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with(std::string(kWriterOrders) + "=")) env.emplace_back(*e);
  }
  env.push_back(base::format("{}={} {}", kWriterOrders, first, fd));
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "yelb_tests", filter = kWriterFilter, disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(unused_fd);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execve("/proc/self/exe", argv, envp.data());
    ::_exit(6);
  }
  if (null >= 0) ::close(null);
  return pid;
}

// Reads one report; none when the writer ended, or said nothing for `wait_ms`.
std::optional<std::uint32_t> next_report(int fd, int wait_ms) {
  pollfd p{fd, POLLIN, 0};
  const int ready = ::poll(&p, 1, wait_ms);
  if (ready == 0) ADD_FAILURE() << "the writer said nothing for " << wait_ms << " ms";
  if (ready != 1) return std::nullopt;
  std::uint32_t b = 0;
  if (::read(fd, &b, sizeof b) != static_cast<ssize_t>(sizeof b)) return std::nullopt;
  return b;
}

enum class Damage {
  none,
  primary_truncated,
  primary_block_zeroed,
  primary_garbage,
  mirror_deleted,
  mirror_truncated,
  mirror_block_zeroed,
  both_leaf_zeroed,
};
constexpr int kDamages = 8;

const char* name_of(Damage d) {
  switch (d) {
    case Damage::none: return "none";
    case Damage::primary_truncated: return "primary truncated";
    case Damage::primary_block_zeroed: return "primary block zeroed";
    case Damage::primary_garbage: return "garbage in the primary";
    case Damage::mirror_deleted: return "mirror deleted";
    case Damage::mirror_truncated: return "mirror truncated";
    case Damage::mirror_block_zeroed: return "mirror block zeroed";
    case Damage::both_leaf_zeroed: return "one leaf zeroed on both files";
  }
  return "?";
}

class VaultKillTest : public testing::VaultFilesTest {
 protected:
  // Kills a writer that starts at batch `first` after it reported a random
  // number of batches; gives the last batch it reported, if any.
  std::optional<std::uint32_t> run_and_kill(std::uint32_t first, std::mt19937_64& rng) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = start_writer(first, fds[1], fds[0]);
    ::close(fds[1]);
    if (pid <= 0) {
      ADD_FAILURE() << "the writer could not be started";
      ::close(fds[0]);
      return std::nullopt;
    }
    std::optional<std::uint32_t> last;
    const std::uint64_t reports = rng() % 6;
    for (std::uint64_t i = 0; i < reports; ++i) {
      const auto b = next_report(fds[0], kReportWaitMs);
      if (!b) break;
      last = b;
    }
    if (rng() % 2) ::usleep(static_cast<useconds_t>(rng() % 4000));
    ::kill(pid, SIGKILL);
    while (const auto b = next_report(fds[0], -1)) last = b;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own with " << WEXITSTATUS(status);
    return last;
  }

  // Picks a live block of the primary's newest state; leaves only if asked.
  static std::optional<std::uint64_t> live_block(const testing::FileState& s, bool leaf,
                                                 std::mt19937_64& rng) {
    std::vector<std::uint64_t> blocks;
    for (const auto& l : s.live) {
      const bool is_leaf = l.kind == belmistrad::testing::RecordKind::lone_leaf ||
                           l.kind == belmistrad::testing::RecordKind::extent_leaf;
      if (!leaf || is_leaf) blocks.push_back(l.block);
    }
    if (blocks.empty()) return std::nullopt;
    return blocks[rng() % blocks.size()];
  }

  // Damages the files; says what it did.
  std::string damage(Damage d, std::mt19937_64& rng) {
    auto state = file_state(paths().primary_file);
    auto other = file_state(paths().mirror_file);
    if (!state) return "no state on the primary";
    std::string what = base::format("heads {} / {}", state->head.gen,
                                    other ? std::to_string(other->head.gen) : std::string("-"));
    auto kind = [&](std::uint64_t b) {
      for (const auto& l : state->live) {
        if (l.block != b) continue;
        if (l.kind == belmistrad::testing::RecordKind::node) return "node";
        if (l.kind == belmistrad::testing::RecordKind::furrow) return "furrow";
        return "leaf";
      }
      return "?";
    };
    const std::uint64_t blocks = primary().blocks();
    auto cut = [&](const BlockFileView& f) {
      const std::uint64_t from = state->tract_start;
      if (blocks <= from) return what;
      const std::uint64_t to = from + rng() % (blocks - from);
      f.truncate(to);
      return what + base::format(", cut to {} of {} blocks", to, blocks);
    };
    auto at = [&](std::uint64_t b) { return what + base::format(", {} at block {}", kind(b), b); };
    Block junk;
    for (auto& byte : junk) byte = static_cast<std::uint8_t>(rng());
    switch (d) {
      case Damage::none: return what;
      case Damage::primary_truncated: return cut(primary());
      case Damage::mirror_truncated: return cut(mirror());
      case Damage::mirror_deleted: std::filesystem::remove(paths().mirror_file); return what;
      case Damage::primary_block_zeroed:
        if (auto b = live_block(*state, false, rng)) {
          primary().zero(*b);
          return at(*b);
        }
        return what;
      case Damage::primary_garbage:
        if (auto b = live_block(*state, false, rng)) {
          primary().write(*b, junk);
          return at(*b);
        }
        return what;
      case Damage::mirror_block_zeroed:
        if (auto b = live_block(*state, false, rng)) {
          mirror().zero(*b);
          return at(*b);
        }
        return what;
      case Damage::both_leaf_zeroed:
        if (auto b = live_block(*state, true, rng)) {
          primary().zero(*b);
          mirror().zero(*b);
          return at(*b);
        }
        return what;
    }
    return what;
  }
};

TEST_F(VaultKillTest, AKilledWriterLosesNothingItHeardCommittedWhateverOneFileSuffers) {
  const std::uint64_t cycles = kill_cycles(8);
  std::mt19937_64 rng(0x6B696C6C);
  std::map<std::uint32_t, base::Bytes> held;  // key number: value of a batch heard committed
  std::uint32_t next = 0;
  for (std::uint64_t cycle = 0; cycle < cycles; ++cycle) {
    const std::optional<std::uint32_t> last = run_and_kill(next, rng);
    if (::testing::Test::HasFailure()) return;
    if (last) {
      for (std::uint32_t b = next; b <= *last; ++b) {
        for (std::uint32_t j = 0; j < kPerBatch; ++j) {
          const std::uint32_t n = key_number(b, j);
          held[n] = value_of(n, size_for(n));
        }
      }
    }
    const std::uint32_t in_flight = last ? *last + 1 : next;
    // The first cycles damage nothing: a vault must exist before it can be damaged.
    const Damage d = cycle < 2 ? Damage::none : static_cast<Damage>(rng() % kDamages);
    const std::string done = damage(d, rng);
    SCOPED_TRACE(::testing::Message() << "cycle " << cycle << ", " << name_of(d) << ": " << done);

    testing::LogCapture log;
    std::string error;
    auto v = open(&error);
    ASSERT_TRUE(v) << error;
    std::uint64_t missing = 0;
    for (auto it = held.begin(); it != held.end();) {
      auto got = v->vault->lookup(key_of(it->first));
      ASSERT_TRUE(got) << got.error().message();
      if (*got && **got == it->second) {
        ++it;
        continue;
      }
      ASSERT_FALSE(*got) << "key " << it->first << " holds bytes never written";
      if (d != Damage::both_leaf_zeroed) {
        for (const auto& line : log.lines()) ADD_FAILURE() << line;
      }
      ASSERT_EQ(d, Damage::both_leaf_zeroed)
          << "key " << it->first << " of a batch heard committed is gone";
      ++missing;
      it = held.erase(it);
    }
    std::uint32_t present = 0;
    for (std::uint32_t j = 0; j < kPerBatch; ++j) {
      const std::uint32_t n = key_number(in_flight, j);
      auto got = v->vault->lookup(key_of(n));
      ASSERT_TRUE(got);
      if (*got) {
        EXPECT_EQ(**got, value_of(n, size_for(n))) << n;
        held[n] = **got;
        ++present;
      }
      auto after = v->vault->lookup(key_of(key_number(in_flight + 1, j)));
      ASSERT_TRUE(after);
      EXPECT_FALSE(*after) << "a batch never started holds key " << key_number(in_flight + 1, j);
    }
    if (d != Damage::both_leaf_zeroed) {
      EXPECT_TRUE(present == 0 || present == kPerBatch)
          << present << " of the batch in flight came back";
      EXPECT_EQ(v->values_lost, 0u);
    } else {
      EXPECT_GE(v->values_lost, missing);
      EXPECT_LE(v->values_lost, missing + kPerBatch);
      if (v->values_lost != 0) {
        EXPECT_GE(log.count_starting(base::format("yelb: {} value(s) LOST", v->values_lost)), 1u);
      }
    }
    // The storage thread checks the mirror after each open: damage a cycle
    // left in the mirror is mended before the next one strikes.
    const MirrorCheckStep check = check_mirror_fully(*v->vault, 1024);
    EXPECT_TRUE(check.done);
    EXPECT_EQ(check.unrepaired, 0u);
    next = in_flight + (present == kPerBatch ? 1 : 0);
    if (present != 0 && present != kPerBatch) next = in_flight + 1;
  }
  EXPECT_FALSE(held.empty()) << "the writer never reported a commit";
}

}  // namespace
}  // namespace yelb
