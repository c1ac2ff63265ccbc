/*
 * Starts a writer as a child process, kills it with SIGKILL at a random moment and then damages
 * the vault files it left, with the random choices drawn from the caller's generator. The writer
 * is this same executable run again with a test filter; its orders, a first group number and a
 * pipe descriptor, travel in an environment variable. It reports groups as raw 32-bit numbers over
 * that pipe, and run_and_kill returns the last one read. damage_files looks up the primary's
 * newest state, strikes a live block or a whole file, and returns a text telling what was hit.
 */
#include "yelb/testing/kill_cycles.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/format.hpp"
#include "yelb/testing/vault_files.hpp"

namespace yelb::testing {
namespace {

// The longest the test waits for the writer's next report.
constexpr int kReportWaitMs = 120'000;

// Reads one report; none when the writer ended, or said nothing for `wait_ms`.
std::optional<std::uint32_t> next_report(int fd, int wait_ms) {
  pollfd p{fd, POLLIN, 0};
  const int ready = ::poll(&p, 1, wait_ms);
  // Zero means the time ran out. A negative wait never runs out, so then the call ends with a
  // report, the closed pipe or an error.
  if (ready == 0) ADD_FAILURE() << "the writer said nothing for " << wait_ms << " ms";
  if (ready != 1) return std::nullopt;
  std::uint32_t b = 0;
  // Once no write end is open, read gives 0 bytes, which is how the writer's death shows here.
  // Four bytes are few enough for a pipe to pass in one piece, so a report does not arrive in
  // halves.
  if (::read(fd, &b, sizeof b) != static_cast<ssize_t>(sizeof b)) return std::nullopt;
  return b;
}

// A live block of the primary's newest state outside `spared`; leaves only
// if asked.
std::optional<std::uint64_t> live_block(const FileState& s, bool leaf, std::mt19937_64& rng,
                                        const std::set<std::uint64_t>* spared = nullptr) {
  std::vector<std::uint64_t> blocks;
  for (const auto& l : s.live) {
    const bool is_leaf = l.kind == belmistrad::testing::RecordKind::lone_leaf ||
                         l.kind == belmistrad::testing::RecordKind::extent_leaf;
    if (spared && spared->contains(l.block)) continue;
    if (!leaf || is_leaf) blocks.push_back(l.block);
  }
  // Must come before the remainder below, which would divide by zero.
  if (blocks.empty()) return std::nullopt;
  return blocks[rng() % blocks.size()];
}

}  // namespace

pid_t start_child(const KillChild& child, const std::string& orders, int unused_fd) {
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> env;
  const std::string prefix = child.orders_var + "=";
  for (char** e = environ; *e != nullptr; ++e) {
    // An older value of the variable is dropped, so the child finds only the one added below.
    if (!std::string_view(*e).starts_with(prefix)) env.emplace_back(*e);
  }
  env.push_back(prefix + orders);
  std::vector<char*> envp;
  // These pointers lead into the strings of env, so env must not change from here until execve.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = child.binary, filter = "--gtest_filter=" + child.test_filter,
              disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
  // The flag closes this descriptor at execve; the copies that dup2 makes as 1 and 2 do not carry
  // it and stay open.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The read end belongs to the parent. The write end stays open across execve under the number
    // given in the orders.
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

// A count from the environment wins when it begins with a number above zero: "200" gives 200,
// while "abc" and "0" give the fallback.
std::uint64_t kill_cycles(std::uint64_t fallback) {
  if (const char* env = std::getenv("QORVAT_SOAK_SEEDS")) {
    char* end = nullptr;
    auto n = std::strtoull(env, &end, 10);
    if (end != env && n > 0) return n;
  }
  return fallback;
}

// Reads what run_and_kill wrote: "7 5" means start at group 7 and report on descriptor 5. No
// variable means the test was not started as a writer.
std::optional<WriterOrders> writer_orders(const KillChild& writer) {
  const char* orders = std::getenv(writer.orders_var.c_str());
  if (orders == nullptr) return std::nullopt;
  unsigned first = 0;
  int fd = -1;
  if (std::sscanf(orders, "%u %d", &first, &fd) != 2) return std::nullopt;
  return WriterOrders{first, fd};
}

// Runs in the child. A failed write ends the process at once with status 4, which run_and_kill
// then reports as a writer that ended on its own.
void report_group(int fd, std::uint32_t group) {
  if (::write(fd, &group, sizeof group) != static_cast<ssize_t>(sizeof group)) _exit(4);
}

std::optional<std::uint32_t> run_and_kill(const KillChild& writer, std::uint32_t first,
                                          std::mt19937_64& rng,
                                          const std::function<void()>& while_writing) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  // The parent's own write end has to be closed right after the start: while it is open, reading
  // would not see the end of the pipe when the writer is dead.
  const pid_t pid = start_child(writer, base::format("{} {}", first, fds[1]), fds[0]);
  ::close(fds[1]);
  if (pid <= 0) {
    ADD_FAILURE() << "the writer could not be started";
    ::close(fds[0]);
    return std::nullopt;
  }
  std::optional<std::uint32_t> last;
  // Zero to five reports, or one to six with while_writing, which is to run only once a first
  // report is in.
  const std::uint64_t reports = rng() % 6 + (while_writing ? 1 : 0);
  for (std::uint64_t i = 0; i < reports; ++i) {
    const auto b = next_report(fds[0], kReportWaitMs);
    if (!b) break;
    last = b;
  }
  if (while_writing && last) while_writing();
  // In half of the runs up to 3999 microseconds pass, so the kill can also land between two
  // reports.
  if (rng() % 2) ::usleep(static_cast<useconds_t>(rng() % 4000));
  ::kill(pid, SIGKILL);
  while (const auto b = next_report(fds[0], -1)) last = b;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The reports left in the pipe outlived the writer and are read by now. An exit before the kill,
  // such as status 4 or 6, fails here.
  EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own with " << WEXITSTATUS(status);
  return last;
}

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

std::string damage_files(const VaultPaths& paths, Damage d, std::mt19937_64& rng,
                         std::set<std::uint64_t>* zeroed_in_mirror) {
  const BlockFileView primary(paths.primary_file), mirror(paths.mirror_file);
  auto state = file_state(paths.primary_file);
  auto other = file_state(paths.mirror_file);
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
  // Live blocks the mirror holds otherwise already: damage to the primary
  // there strikes what neither file holds whole any more.
  if (other) {
    std::uint64_t apart = 0;
    for (const auto& l : state->live) apart += primary.read(l.block) != mirror.read(l.block) ? 1 : 0;
    if (apart > 0) what += base::format(" ({} live block(s) differ on the mirror)", apart);
  }
  const std::uint64_t blocks = primary.blocks();
  // The bounds come from the primary for both files. With a tract start of 256 and 4352 blocks the
  // new length is 256 to 4351 blocks: what lies before the tract stays.
  auto cut = [&](const BlockFileView& f) {
    const std::uint64_t from = state->tract_start;
    if (blocks <= from) return what;
    const std::uint64_t to = from + rng() % (blocks - from);
    f.truncate(to);
    return what + base::format(", cut to {} of {} blocks", to, blocks);
  };
  auto at = [&](std::uint64_t b) { return what + base::format(", {} at block {}", kind(b), b); };
  Block junk;
  // Drawn for each kind of damage, used or not, so the generator stands at the same place
  // whichever kind was asked for.
  for (auto& byte : junk) byte = static_cast<std::uint8_t>(rng());
  switch (d) {
    case Damage::none: return what;
    case Damage::primary_truncated: return cut(primary);
    case Damage::mirror_truncated: return cut(mirror);
    case Damage::mirror_deleted: std::filesystem::remove(paths.mirror_file); return what;
    case Damage::primary_block_zeroed:
      // Blocks zeroed in the mirror earlier are spared, so this damage does not take the second
      // copy of one of them.
      if (auto b = live_block(*state, false, rng, zeroed_in_mirror)) {
        primary.zero(*b);
        return at(*b);
      }
      return what;
    case Damage::primary_garbage:
      if (auto b = live_block(*state, false, rng, zeroed_in_mirror)) {
        primary.write(*b, junk);
        return at(*b);
      }
      return what;
    case Damage::mirror_block_zeroed:
      if (auto b = live_block(*state, false, rng)) {
        mirror.zero(*b);
        // Remembered for later calls, which then leave the primary's copy of this block alone.
        if (zeroed_in_mirror) zeroed_in_mirror->insert(*b);
        return at(*b);
      }
      return what;
    case Damage::both_leaf_zeroed:
      // Leaves only: with the block gone from both files neither can supply it to the other, so
      // the loss is kept to a leaf.
      if (auto b = live_block(*state, true, rng)) {
        primary.zero(*b);
        mirror.zero(*b);
        return at(*b);
      }
      return what;
  }
  return what;
}

}  // namespace yelb::testing
