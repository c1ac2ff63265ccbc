/*
 * Gives vault tests two ways into the same files. BlockFileView and file_state go to the disk
 * directly, so a test can find the block that holds a record and read or overwrite it. The
 * VaultFilesTest helpers go through the engine instead: open hands out a vault, and write, fill,
 * read and check_mirror_fully work on it. SetUp sets the paths that open and make_legacy_files
 * share, so it must run first.
 */
#include "vault_files_fixture.hpp"

#include <fstream>

#include "logging/log.hpp"
#include "yelb/process_vault.hpp"
// The engine's own headers (belmistrad_internals).
#include "hamt_walk.hpp"

namespace yelb::testing {
namespace fs = std::filesystem;
using namespace belmistrad;

// The block starts zeroed, so a missing file or a read past the end gives zeros, not an error.
Block BlockFileView::read(std::uint64_t n) const {
  Block b{};
  std::ifstream in(path_, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(n * kBlockSize));
  in.read(reinterpret_cast<char*>(b.data()), kBlockSize);
  return b;
}

void BlockFileView::write(std::uint64_t n, const Block& b) const {
  // The in flag keeps the file's other blocks: with out alone the stream would truncate it. It
  // also means a missing file is not created.
  std::fstream out(path_, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(n * kBlockSize));
  out.write(reinterpret_cast<const char*>(b.data()), kBlockSize);
}

std::optional<std::uint64_t> FileState::leaf_block(const EntryKey& key) const {
  for (const Live& l : live) {
    // Stays null for records of other kinds, which are then passed over.
    const Key* k = nullptr;
    if (auto* lone = std::get_if<LoneLeaf>(&l.record)) k = &lone->key;
    if (auto* extent = std::get_if<ExtentLeaf>(&l.record)) k = &extent->key;
    if (k && *k == key) return l.block;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> FileState::furrow_block(const EntryKey& key,
                                                     std::uint64_t index) const {
  for (const Live& l : live) {
    auto* f = std::get_if<FurrowLeaf>(&l.record);
    if (f && f->key == key && f->index == index) return l.block;
  }
  return std::nullopt;
}

// Any failure on the way gives nullopt, so a state that comes back is complete.
std::optional<FileState> file_state(const fs::path& file) {
  auto opened = PosixBlockFile::open(file, PosixBlockFile::Create::no);
  if (!opened) return std::nullopt;
  auto device = BlockDevice::open(std::move(*opened));
  if (!device) return std::nullopt;
  BlockDevice& d = **device;
  auto probe = probe_device(d);
  if (!probe || !probe->found) return std::nullopt;
  FileState out;
  out.head_block = probe->base + probe->slot;
  out.tract_start = probe->tract_start;
  auto slot = read_spine_slot(*d.read_block(out.head_block), probe->slot, true, kDefaultRing);
  out.head = std::get<SpineBlock>(slot);
  if (probe->has_root) out.root = *read_root(d);
  // A head without a tree is still a valid state: it returns with no live records.
  if (out.head.hamt == Seal{}) return out;
  auto walk = collect_reachable_on(&d, out.tract_start, out.head.tract,
                                   {out.head.hamtat, out.head.hamt});
  if (!walk) return std::nullopt;
  for (const StoredPtr& p : walk->reachable) {
    auto block = d.read_block(out.tract_start + p.pos);
    if (!block) return std::nullopt;
    auto record = decode_record(*block);
    if (!record) return std::nullopt;
    // Walk positions count from the tract's start. With the tract at block 40, position 5 is
    // stored as 45, the number BlockFileView takes.
    out.live.push_back({out.tract_start + p.pos, p.seal, std::move(*record)});
  }
  return out;
}

void VaultFilesTest::SetUp() {
  // Saved before the override below, so TearDown can put it back.
  if (const char* t = std::getenv("TMPDIR")) saved_tmpdir_ = t;
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) {
    setenv("TMPDIR", "/dev/shm", 1);
  }
  SandboxTest::SetUp();
  logging::clear_log();
  DeviceIdBytes id;
  id.fill(0x5C);
  paths_ = *vault_paths(vault_path_token("qorvat", id));
}

void VaultFilesTest::TearDown() {
  logging::clear_log();
  SandboxTest::TearDown();
  if (saved_tmpdir_) {
    setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
  } else {
    // A variable that was not set before must end unset, not empty.
    unsetenv("TMPDIR");
  }
}

std::optional<OpenFiles> VaultFilesTest::open(std::string* error) {
  auto opened = open_vault_engine(paths_);
  if (!opened) {
    if (error) *error = yelb_error_fmt(opened.error());
    return std::nullopt;
  }
  // Only the vault is moved out of the result, so its other fields can still be read.
  return OpenFiles{engine_pass_vault(std::move(opened->vault)), opened->values_lost,
                   opened->mirror_diverged};
}

void VaultFilesTest::write(PassVault& vault, std::vector<VaultWrite> writes) {
  auto r = run_write_phase(vault, writes, base::system_clock());
  // A failed assertion leaves this helper only; the caller runs on unless it checks for failure.
  ASSERT_TRUE(r) << r.error();
}

void VaultFilesTest::fill(PassVault& vault, std::uint32_t first, std::uint32_t count,
                          std::uint32_t per_pass, std::size_t size) {
  // The last pass may be short: 12 keys at 5 per pass go as 5, 5 and 2. per_pass must be above
  // zero or the loop never advances.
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
    // Absent keys are left out, so the map's size counts the values found.
    if (v && *v) out[i] = std::move(**v);
  }
  return out;
}

MirrorCheckStep VaultFilesTest::check_mirror_fully(PassVault& vault, std::uint64_t budget) {
  MirrorCheckStep total;
  // The bound ends a check that never finishes; done then stays false for the caller to test.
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
    SpineBlock genesis;
    genesis.reap = 0;
    genesis.ring = kDefaultRing;
    // The tract takes all blocks after its start: 1000 blocks with a start at 100 give 900.
    genesis.tract = (*device)->length_blocks() - legacy_tract_start(kDefaultRing);
    genesis.time = 1'700'000'000;
    Block scratch;
    ASSERT_TRUE((*device)->write_verified(0, genesis.encode(), scratch));
  }
}

}  // namespace yelb::testing
