/*
 * Opens vaults on sandboxed block files and drives them from the test's own thread, calling the
 * write phase, the lookups and the mirror check directly. The sandbox has to be set up before the
 * paths are worked out, because they follow the environment. An open is wrapped by serve, which
 * ties a shared counter to the vault, and settle later adds that counter to the losses.
 * BlockFileView goes past the vault and touches blocks by their number in the file.
 */
#include "yelb/testing/vault_files.hpp"

#include <fstream>

#include "logging/log.hpp"
#include "yelb/process_vault.hpp"

namespace yelb::testing {
namespace fs = std::filesystem;
using namespace belmistrad;

Block BlockFileView::read(std::uint64_t n) const {
  // Starts as zeros, so a block beyond the end of the file reads as zeros.
  Block b{};
  std::ifstream in(path_, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(n * kBlockSize));
  in.read(reinterpret_cast<char*>(b.data()), kBlockSize);
  return b;
}

void BlockFileView::write(std::uint64_t n, const Block& b) const {
  // Opened for reading as well, since output alone would empty the file first. A missing file is
  // not created.
  std::fstream out(path_, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(n * kBlockSize));
  out.write(reinterpret_cast<const char*>(b.data()), kBlockSize);
}

void VaultFilesTest::SetUp() {
  if (const char* t = std::getenv("TMPDIR")) saved_tmpdir_ = t;
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) {
    // Set before SandboxTest::SetUp, so that the sandbox is made there.
    setenv("TMPDIR", "/dev/shm", 1);
  }
  SandboxTest::SetUp();
  logging::clear_log();
  paths_ = sandbox_vault_paths();
}

VaultPaths sandbox_vault_paths() {
  DeviceIdBytes id;
  id.fill(0x5C);
  return *vault_paths(vault_path_token("qorvat", id));
}

void VaultFilesTest::TearDown() {
  logging::clear_log();
  SandboxTest::TearDown();
  if (saved_tmpdir_) {
    setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

std::optional<OpenFiles> VaultFilesTest::open(std::string* error, IndexRead index,
                                              Rebuild rebuild) {
  auto opened = open_vault_engine(paths_, index, {}, rebuild);
  if (!opened) {
    if (error) *error = yelb_error_fmt(opened.error());
    return std::nullopt;
  }
  return serve(std::move(*opened));
}

OpenFiles VaultFilesTest::serve(OpenedVault opened) {
  // Shared by the vault's callback and the returned struct, so the count stays reachable when
  // OpenFiles is moved.
  auto found = std::make_shared<std::uint64_t>(0);
  return OpenFiles{engine_pass_vault(std::move(opened.vault), [found](std::uint64_t n) { *found += n; }),
                   opened.values_lost, opened.mirror_diverged, found, opened.repairs};
}

// To be called once per open: the counter is added whole at the end and not set back.
void VaultFilesTest::settle(OpenFiles& files, std::uint64_t budget) {
  for (;;) {
    auto done = files.vault->settle(budget, unix_time_secs());
    ASSERT_TRUE(done) << done.error().message();
    if (*done) break;
  }
  files.values_lost += *files.found_lost;
}

void VaultFilesTest::write(PassVault& vault, std::vector<VaultWrite> writes) {
  auto r = run_write_phase(vault, writes, base::system_clock());
  ASSERT_TRUE(r) << r.error();
}

void VaultFilesTest::fill(PassVault& vault, std::uint32_t first, std::uint32_t count,
                          std::uint32_t per_pass, std::size_t size) {
  // A count of 10 with per_pass 4 gives passes of 4, 4 and 2 writes. per_pass must be above zero,
  // or the loop would not advance.
  for (std::uint32_t at = first; at < first + count; at += per_pass) {
    std::vector<VaultWrite> writes;
    for (std::uint32_t i = at; i < std::min(first + count, at + per_pass); ++i) {
      writes.push_back({key_of(i), value_of(i, size)});
    }
    write(vault, std::move(writes));
  }
}

std::map<std::uint32_t, base::Bytes> VaultFilesTest::read(PassVault& vault, std::uint32_t count) {
  std::map<std::uint32_t, base::Bytes> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto v = vault.lookup(key_of(i));
    EXPECT_TRUE(v) << "key " << i << ": " << v.error().message();
    // Absent keys are left out, so the map's size tells how many values were found.
    if (v && *v) out[i] = std::move(**v);
  }
  return out;
}

MirrorCheckStep VaultFilesTest::check_mirror_fully(PassVault& vault, std::uint64_t budget) {
  MirrorCheckStep total;
  // The bound stops a check that keeps reporting unfinished work; done is then still false in the
  // result.
  for (int i = 0; i < 1000000 && !total.done; ++i) {
    auto step = vault.check_mirror(budget);
    EXPECT_TRUE(step) << step.error().message();
    if (!step) break;
    total.checked += step->checked;
    total.repaired += step->repaired;
    total.unrepaired += step->unrepaired;
    total.done = step->done;
  }
  return total;
}

void VaultFilesTest::make_legacy_files() {
  fs::create_directories(paths_.primary_dir);
  fs::create_directories(paths_.mirror_dir);
  for (const fs::path& file : {paths_.primary_file, paths_.mirror_file}) {
    auto device = open_block_device(file);
    ASSERT_TRUE(device);
    // Made per file, because the spine takes the length of the device it is written to.
    const Block genesis =
        belmistrad::testing::legacy_genesis_spine((*device)->length_blocks(), 1'700'000'000);
    Block scratch;
    ASSERT_TRUE((*device)->write_verified(0, genesis, scratch));
  }
}

}  // namespace yelb::testing
