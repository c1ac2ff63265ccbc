// A writer of the device vault killed at random, its files damaged between
// the kill and the next open, and the files opened again by the program's
// own opener: every batch the writer heard committed is whole, the batch in
// flight is whole or absent, nothing never written appears, and a loss from
// both files is counted and logged. Two more modes: a second opener while
// the writer runs is refused; and a primary put back to an older copy, with
// the heal that brings it up killed at a random write. QORVAT_SOAK_SEEDS sets
// the number of kill cycles (make soak raises it).

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "base/format.hpp"
#include "log_capture.hpp"
#include "yelb/testing/kill_cycles.hpp"
#include "yelb/testing/vault_files.hpp"

namespace yelb {
namespace {

using namespace belmistrad;
using testing::Damage;
using testing::key_of;
using testing::kill_cycles;
using testing::value_of;

constexpr std::uint32_t kPerBatch = 4;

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

// The writer's orders: "FIRST FD"; the healer's: "WRITES".
const testing::KillChild kWriter{"yelb_tests", "VaultKillWriter.DISABLED_WritesUntilKilled",
                                 "QORVAT_VAULT_KILL_WRITER"};
const testing::KillChild kHealer{"yelb_tests", "VaultKillWriter.DISABLED_HealsUntilKilled",
                                 "QORVAT_VAULT_KILL_HEALER"};

// The writer: opens the files, writes batches from the first of its orders
// on, one write phase each, and reports every batch it heard committed until
// it is killed. Started by the kill test only (disabled in a plain run).
TEST(VaultKillWriter, DISABLED_WritesUntilKilled) {
  const auto orders = testing::writer_orders(kWriter);
  if (!orders) GTEST_SKIP() << "runs as the kill test's writer";
  auto opened = open_vault_engine(testing::sandbox_vault_paths());
  if (!opened) _exit(2);
  auto vault = engine_pass_vault(std::move(opened->vault));
  for (std::uint32_t b = orders->first;; ++b) {
    if (!run_write_phase(*vault, batch_writes(b), base::system_clock())) _exit(3);
    testing::report_group(orders->fd, b);
  }
}

TEST(VaultKillWriter, DISABLED_HealsUntilKilled) {
  const char* orders = std::getenv(kHealer.orders_var.c_str());
  if (orders == nullptr) GTEST_SKIP() << "runs as the kill test's healer";
  unsigned long long writes = 0;
  if (std::sscanf(orders, "%llu", &writes) != 1) _exit(5);
  heal_until_killed(testing::sandbox_vault_paths(), writes);
}

// What a cycle does besides the kill: damage the files, or one of the modes
// that test one writer per vault and the heal of an older primary.
enum class Mode { damage, second_writer, older_primary_heal_killed };
struct Cycle {
  Mode mode = Mode::damage;
  Damage damage = Damage::none;
  auto operator<=>(const Cycle&) const = default;
};

const char* name_of(const Cycle& c) {
  switch (c.mode) {
    case Mode::damage: return testing::name_of(c.damage);
    case Mode::second_writer: return "a second writer";
    case Mode::older_primary_heal_killed: return "older primary, heal killed";
  }
  return "?";
}

class VaultKillTest : public testing::VaultFilesTest {
 protected:
  // Kills a writer that starts at batch `first` after it reported a random
  // number of batches; gives the last batch it reported, if any. With
  // `second_writer`, a second opener tries the vault while the writer has it,
  // and must be refused.
  std::optional<std::uint32_t> run_and_kill(std::uint32_t first, std::mt19937_64& rng,
                                            bool second_writer) {
    if (!second_writer) return testing::run_and_kill(kWriter, first, rng);
    return testing::run_and_kill(kWriter, first, rng, [&] {
      auto second = open_vault_engine(paths());
      EXPECT_FALSE(second) << "a second writer opened the vault";
      if (!second) {
        EXPECT_EQ(second.error().kind, YelbError::Kind::InUse) << second.error().text;
        EXPECT_NE(second.error().text.find(paths().token), std::string::npos);
      }
    });
  }

  // Puts the older copy of the primary back and runs the heal in a child
  // killed at a random write; says what it did.
  std::string restore_and_kill_heal(const std::filesystem::path& older, std::mt19937_64& rng) {
    std::filesystem::copy_file(older, paths().primary_file,
                               std::filesystem::copy_options::overwrite_existing);
    const std::uint64_t writes = rng() % 24;
    const pid_t pid = testing::start_child(kHealer, std::to_string(writes), -1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const bool killed = WIFEXITED(status) && WEXITSTATUS(status) == kKilledInTheHeal;
    EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "the healer failed: " << status;
    if (killed) ++heals_killed_;
    return base::format("heal killed at write {}", writes);
  }

  std::uint64_t heals_killed_ = 0;  // heals the healer did not finish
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
  std::map<Cycle, Tally> tally;
  for (std::uint64_t cycle = 0; cycle < cycles; ++cycle) {
    // The first cycles damage nothing: a vault must exist before it can be
    // damaged. Every fourth cycle from the third tries a second writer, every
    // fourth from the fourth heals an older primary; the rest pick a damage.
    Cycle c;
    if (cycle >= 2) {
      if (cycle % 4 == 2) {
        c.mode = Mode::second_writer;
      } else if (cycle % 4 == 3 && have_older) {
        c.mode = Mode::older_primary_heal_killed;
      } else {
        c.damage = static_cast<Damage>(rng() % testing::kDamages);
      }
    }
    const Damage d = c.damage;
    const std::optional<std::uint32_t> last = run_and_kill(next, rng, c.mode == Mode::second_writer);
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
    const std::string done = c.mode == Mode::older_primary_heal_killed
                                 ? restore_and_kill_heal(older, rng)
                                 : testing::damage_files(paths(), d, rng);
    SCOPED_TRACE(::testing::Message() << "cycle " << cycle << ", " << name_of(c) << ": " << done);

    testing::LogCapture log;
    std::string error;
    // Every other cycle the open leaves the index below its top to be read
    // after the values are looked up, as the program's open does.
    const IndexRead index = cycle % 2 == 0 ? IndexRead::at_open : IndexRead::in_background;
    auto v = open(&error, index);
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
    if (index == IndexRead::in_background) settle(*v, 64);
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
    ++tally[c].cycles;
    tally[c].lost += missing;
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
  for (const auto& [c, t] : tally) {
    std::printf("kill cycles, %s: %llu, committed values lost: %llu\n", name_of(c),
                static_cast<unsigned long long>(t.cycles),
                static_cast<unsigned long long>(t.lost));
  }
}

}  // namespace
}  // namespace yelb
