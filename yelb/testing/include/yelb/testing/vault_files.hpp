#pragma once
// Vaults on real block files in a sandbox, opened by the program's own opener
// and written through the storage thread's write phase; what a test does to
// the files between two opens (blocks zeroed or overwritten, files cut short
// or removed); and where the live blocks of the newest committed state lie.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/sandbox.hpp"
#include "belmistrad/bootstrap.hpp"
#include "belmistrad/heal.hpp"
#include "belmistrad/sealed_block.hpp"
#include "belmistrad/testing/vault_file.hpp"
#include "yelb/storage_thread.hpp"
#include "yelb/vault_files.hpp"
#include "yelb/vault_open.hpp"

namespace yelb::testing {

using belmistrad::Block;
using belmistrad::kBlockSize;
// The newest committed state of a file, as the engine's test support reads it.
using belmistrad::testing::FileState;
using belmistrad::testing::file_state;

// A vault opened through open_vault_engine and driven as the storage thread drives it.
struct OpenFiles {
  std::unique_ptr<PassVault> vault;
  std::uint64_t values_lost = 0;
  bool mirror_diverged = false;
  // What reading the index after the open found lost, as the storage thread
  // hears it.
  std::shared_ptr<std::uint64_t> found_lost = std::make_shared<std::uint64_t>(0);
  // What the engine told it mended while these files were open.
  std::shared_ptr<RepairTally> repairs;
};

inline EntryKey key_of(std::uint32_t n) {
  EntryKey k{};
  std::uint64_t x = n * 0x9E3779B97F4A7C15ull + 0x6A09E667F3BCC909ull;
  for (std::size_t i = 0; i < k.size(); ++i) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    k[i] = static_cast<std::uint8_t>(x >> 56);
  }
  return k;
}

inline base::Bytes value_of(std::uint32_t n, std::size_t size) {
  base::Bytes v(size);
  for (std::size_t i = 0; i < size; ++i) v[i] = static_cast<std::uint8_t>(n * 31 + i * 7 + (i >> 8));
  return v;
}

// The file's blocks as the files hold them (no device layer in between).
class BlockFileView {
 public:
  explicit BlockFileView(std::filesystem::path path) : path_(std::move(path)) {}

  std::uint64_t blocks() const { return std::filesystem::file_size(path_) / kBlockSize; }
  Block read(std::uint64_t n) const;
  void write(std::uint64_t n, const Block& b) const;
  void zero(std::uint64_t n) const { write(n, Block{}); }
  void truncate(std::uint64_t blocks) const {
    std::filesystem::resize_file(path_, blocks * kBlockSize);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Where the tests' vault lies in the sandbox the environment names.
VaultPaths sandbox_vault_paths();

// The device id the tests open under, and the sandbox around the files. The
// files lie on a memory file system where there is one.
class VaultFilesTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  const VaultPaths& paths() const { return paths_; }
  BlockFileView primary() const { return BlockFileView(paths_.primary_file); }
  BlockFileView mirror() const { return BlockFileView(paths_.mirror_file); }

  std::optional<OpenFiles> open(std::string* error = nullptr, IndexRead index = IndexRead::at_open,
                                Rebuild rebuild = Rebuild::before_open);
  // Wraps what the open made in the PassVault the storage thread drives.
  static OpenFiles serve(OpenedVault opened);
  // Reads what an open left of the index unread, `budget` pointers a step,
  // and adds what it found lost to the open's count.
  static void settle(OpenFiles& files, std::uint64_t budget);
  // One write phase; the test fails when the writers would hear an error.
  static void write(PassVault& vault, std::vector<VaultWrite> writes);
  // Puts `values` (keys key_of(first) on) in passes of `per_pass`.
  static void fill(PassVault& vault, std::uint32_t first, std::uint32_t count,
                   std::uint32_t per_pass, std::size_t size);
  // What the vault holds under key_of(0) .. key_of(count - 1).
  static std::map<std::uint32_t, base::Bytes> read(PassVault& vault, std::uint32_t count);
  // The mirror check run to its end, `budget` blocks a step, as the storage
  // thread runs it after an open; what all its steps found.
  static belmistrad::MirrorCheckStep check_mirror_fully(PassVault& vault, std::uint64_t budget);
  // Both files made by hand in the legacy layout: a ring of 256 spine slots
  // from block 0 holding the genesis spine, the tract behind it.
  void make_legacy_files();

 private:
  VaultPaths paths_;
  std::optional<std::string> saved_tmpdir_;
};

}  // namespace yelb::testing
