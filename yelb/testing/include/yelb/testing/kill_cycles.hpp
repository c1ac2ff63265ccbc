#pragma once
// Kill cycles: a writer runs in a fresh image of the test binary, reports on a
// pipe every group it heard committed, and is killed at random; the test then
// damages one file of the vault (or both at one leaf) and opens it again.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "yelb/vault_files.hpp"

namespace yelb::testing {

// QORVAT_SOAK_SEEDS, when set to a positive number, else `fallback`.
std::uint64_t kill_cycles(std::uint64_t fallback);

// A child a kill test starts: this test binary in a fresh image, running one
// disabled test, its orders in an environment variable. The writer's orders
// are "FIRST FD".
struct KillChild {
  std::string binary;       // argv[0] the child sees
  std::string test_filter;  // e.g. "VaultKillWriter.DISABLED_WritesUntilKilled"
  std::string orders_var;
};

// Starts `child` with `orders` and its output dropped, closing `unused_fd` in
// it unless negative; gives its pid. The child runs in a fresh image of this
// binary, never in a bare fork: a fork keeps only the forking thread, and a
// lock that another thread of the test held (the task pool's workers live on
// once a vault was opened) would stay taken in the child forever.
pid_t start_child(const KillChild& child, const std::string& orders, int unused_fd);

// Inside the writer: the first group to write and the pipe to report on; none
// when the variable is missing or malformed.
struct WriterOrders {
  std::uint32_t first = 0;
  int fd = -1;
};
std::optional<WriterOrders> writer_orders(const KillChild& writer);
// Reports one group heard committed; ends the process when the pipe is gone.
void report_group(int fd, std::uint32_t group);

// Starts the writer from group `first` and kills it after it reported a
// random number of groups (sometimes a moment later); gives the last group it
// reported, if any. With `while_writing`, the writer reports one group more
// and `while_writing` runs (once it reported one) before the kill. The test
// fails when the writer cannot start, stays silent too long, or ends on its
// own.
std::optional<std::uint32_t> run_and_kill(const KillChild& writer, std::uint32_t first,
                                          std::mt19937_64& rng,
                                          const std::function<void()>& while_writing = {});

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
inline constexpr int kDamages = 8;
// The damages that strike one file only.
inline constexpr int kSingleFileDamages = 7;
const char* name_of(Damage d);

// Damages the files of `paths`; says what it did. With `zeroed_in_mirror`,
// a block zeroed in the mirror alone is added to it and a damage to the
// primary spares its blocks: a block no read touches is mended only by the
// mirror check, which runs while the vault is idle, and a writer killed
// over and over may never leave it idle. Striking it on the primary too
// would be that block lost on both files.
std::string damage_files(const VaultPaths& paths, Damage d, std::mt19937_64& rng,
                         std::set<std::uint64_t>* zeroed_in_mirror = nullptr);

}  // namespace yelb::testing
