// A writer of the device vault killed at random, its files damaged between
// the kill and the next open, and the files opened again by the program's
// own opener: every batch the writer heard committed is whole, the batch in
// flight is whole or absent, nothing never written appears, and a loss from
// both files is counted and logged. Two more modes: a second opener while
// the writer runs is refused; and a primary put back to an older copy, with
// the heal that brings it up killed at a random write. QORVAT_SOAK_SEEDS sets
// the number of kill cycles (make soak raises it).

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

// How the healer ends when its heal is cut short.
constexpr int kKilledInTheHeal = 11;

// A block file that ends its process at the N-th write (counted over every
// file sharing the counter), before that write lands: a kill at that write.
class DyingFile final : public BlockFile {
 public:
  DyingFile(std::unique_ptr<BlockFile> file, std::shared_ptr<std::uint64_t> writes_left)
      : file_(std::move(file)), left_(std::move(writes_left)) {}
  std::expected<std::size_t, FileError> read_at(std::uint64_t offset,
                                                std::span<std::uint8_t> out) override {
    return file_->read_at(offset, out);
  }
  std::expected<std::size_t, FileError> write_at(std::uint64_t offset,
                                                 base::ByteView data) override {
    if ((*left_)-- == 0) _exit(kKilledInTheHeal);
    return file_->write_at(offset, data);
  }
  std::expected<void, FileError> sync() override { return file_->sync(); }
  std::expected<void, FileError> set_length(std::uint64_t bytes) override {
    return file_->set_length(bytes);
  }
  std::expected<std::uint64_t, FileError> length() override { return file_->length(); }

 private:
  std::unique_ptr<BlockFile> file_;
  std::shared_ptr<std::uint64_t> left_;
};

// The healer: runs the opener's heal over the two files and dies at write
// `writes` (or ends when the heal needs fewer).
[[noreturn]] void heal_until_killed(const VaultPaths& paths, std::uint64_t writes) {
  auto left = std::make_shared<std::uint64_t>(writes);
  std::unique_ptr<BlockDevice> devices[2];
  int i = 0;
  for (const auto& path : {paths.primary_file, paths.mirror_file}) {
    auto file = PosixBlockFile::open(path, PosixBlockFile::Create::no);
    if (!file) _exit(7);
    auto locked = (*file)->try_lock();
    if (!locked || !*locked) _exit(8);
    auto device = BlockDevice::open(std::make_unique<DyingFile>(std::move(*file), left));
    if (!device) _exit(9);
    devices[i++] = std::move(*device);
  }
  (void)heal_mirror(*devices[0], *devices[1]);
  _exit(0);
}

// The children run in a fresh image of this binary, never in a bare fork: a fork
// keeps only the forking thread, and a lock that another thread of the test
// held (the task pool's workers live on once a vault was opened) would stay
// taken in the child forever. The writer's orders: "FIRST FD"; the healer's:
// "WRITES".
constexpr const char* kWriterOrders = "QORVAT_VAULT_KILL_WRITER";
constexpr const char* kWriterFilter = "--gtest_filter=VaultKillWriter.DISABLED_WritesUntilKilled";
constexpr const char* kHealerOrders = "QORVAT_VAULT_KILL_HEALER";
constexpr const char* kHealerFilter = "--gtest_filter=VaultKillWriter.DISABLED_HealsUntilKilled";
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

TEST(VaultKillWriter, DISABLED_HealsUntilKilled) {
  const char* orders = std::getenv(kHealerOrders);
  if (orders == nullptr) GTEST_SKIP() << "runs as the kill test's healer";
  unsigned long long writes = 0;
  if (std::sscanf(orders, "%llu", &writes) != 1) _exit(5);
  heal_until_killed(testing::sandbox_vault_paths(), writes);
}

// Starts this binary running the test `filter` with `orders` in the
// environment variable `var` and its output dropped; gives its pid.
pid_t start_child(const char* var, const std::string& orders, const char* filter, int unused_fd) {
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with(std::string(kWriterOrders) + "=") &&
        !entry.starts_with(std::string(kHealerOrders) + "=")) {
      env.emplace_back(*e);
    }
  }
  env.push_back(base::format("{}={}", var, orders));
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "yelb_tests", chosen = filter, disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), chosen.data(), disabled.data(), nullptr};
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (unused_fd >= 0) ::close(unused_fd);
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

// Starts the writer from batch `first`, reporting on `fd`; gives its pid.
pid_t start_writer(std::uint32_t first, int fd, int unused_fd) {
  return start_child(kWriterOrders, base::format("{} {}", first, fd), kWriterFilter, unused_fd);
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
  // Not damage to the files: the modes of the cycles that test one writer
  // per vault and the heal of an older primary.
  second_writer,
  older_primary_heal_killed,
};
constexpr int kDamages = 8;  // the ones picked at random
constexpr int kModes = 10;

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
    case Damage::second_writer: return "a second writer";
    case Damage::older_primary_heal_killed: return "older primary, heal killed";
  }
  return "?";
}

class VaultKillTest : public testing::VaultFilesTest {
 protected:
  // Kills a writer that starts at batch `first` after it reported a random
  // number of batches; gives the last batch it reported, if any.
  // With `second_writer`, a second opener tries the vault while the writer
  // has it, and must be refused.
  std::optional<std::uint32_t> run_and_kill(std::uint32_t first, std::mt19937_64& rng,
                                            bool second_writer) {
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
    const std::uint64_t reports = rng() % 6 + (second_writer ? 1 : 0);
    for (std::uint64_t i = 0; i < reports; ++i) {
      const auto b = next_report(fds[0], kReportWaitMs);
      if (!b) break;
      last = b;
    }
    if (second_writer && last) {
      auto second = open_vault_engine(paths());
      EXPECT_FALSE(second) << "a second writer opened the vault";
      if (!second) {
        EXPECT_EQ(second.error().kind, YelbError::Kind::InUse) << second.error().text;
        EXPECT_NE(second.error().text.find(paths().token), std::string::npos);
      }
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

  // Puts the older copy of the primary back and runs the heal in a child
  // killed at a random write; says what it did.
  std::string restore_and_kill_heal(const std::filesystem::path& older, std::mt19937_64& rng) {
    std::filesystem::copy_file(older, paths().primary_file,
                               std::filesystem::copy_options::overwrite_existing);
    const std::uint64_t writes = rng() % 24;
    const pid_t pid = start_child(kHealerOrders, std::to_string(writes), kHealerFilter, -1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const bool killed = WIFEXITED(status) && WEXITSTATUS(status) == kKilledInTheHeal;
    EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "the healer failed: " << status;
    if (killed) ++heals_killed_;
    return base::format("heal killed at write {}", writes);
  }

  std::uint64_t heals_killed_ = 0;  // heals the healer did not finish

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
      case Damage::second_writer:
      case Damage::older_primary_heal_killed:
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
  // An older copy of the primary, taken after an earlier cycle.
  const std::filesystem::path older = paths().primary_file.string() + ".older";
  bool have_older = false;
  struct Tally {
    std::uint64_t cycles = 0;
    std::uint64_t lost = 0;
  };
  std::map<Damage, Tally> tally;
  for (std::uint64_t cycle = 0; cycle < cycles; ++cycle) {
    // The first cycles damage nothing: a vault must exist before it can be
    // damaged. Every fourth cycle from the third tries a second writer, every
    // fourth from the fourth heals an older primary; the rest pick a damage.
    Damage d = Damage::none;
    if (cycle >= 2) {
      d = cycle % 4 == 2                 ? Damage::second_writer
          : cycle % 4 == 3 && have_older ? Damage::older_primary_heal_killed
                                         : static_cast<Damage>(rng() % kDamages);
    }
    const std::optional<std::uint32_t> last = run_and_kill(next, rng, d == Damage::second_writer);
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
    const std::string done = d == Damage::older_primary_heal_killed
                                 ? restore_and_kill_heal(older, rng)
                                 : damage(d, rng);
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
    // No damage here touches a spine: a warning that a commit was lost is false.
    EXPECT_EQ(log.count_starting("yelb: the last commit may be LOST"), 0u);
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
    ++tally[d].cycles;
    tally[d].lost += missing;
    if (cycle % 4 == 1) {
      std::filesystem::copy_file(paths().primary_file, older,
                                 std::filesystem::copy_options::overwrite_existing);
      have_older = true;
    }
    next = in_flight + (present == kPerBatch ? 1 : 0);
    if (present != 0 && present != kPerBatch) next = in_flight + 1;
  }
  EXPECT_FALSE(held.empty()) << "the writer never reported a commit";
  std::printf("heals killed before their end: %llu\n",
              static_cast<unsigned long long>(heals_killed_));
  for (int m = 0; m < kModes; ++m) {
    const auto it = tally.find(static_cast<Damage>(m));
    if (it == tally.end()) continue;
    std::printf("kill cycles, %s: %llu, committed values lost: %llu\n",
                name_of(it->first), static_cast<unsigned long long>(it->second.cycles),
                static_cast<unsigned long long>(it->second.lost));
  }
}

}  // namespace
}  // namespace yelb
