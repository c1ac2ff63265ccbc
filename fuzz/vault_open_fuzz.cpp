// Opening the vault from damaged block files, through the program's own opener
// on block files held in memory (the smallest geometry the engine formats, no
// disk and no real sync, so an input costs little). A small vault is made once; each input is a list of damages to its
// two files (a block zeroed, a byte flipped, a file cut short, an old block copied
// over another). Damage to one file only is healed from the other: every committed
// value comes back and none is reported lost. With both files damaged, a value may
// be lost, but never silently and never changed. A flipped byte may also be sealed
// over (seals are unkeyed, so anyone who can write the file can do it): such a
// block is no damage the seal shows, so then only the open's own safety holds (no
// crash, no undefined behaviour, files of a bounded size).


#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "belmistrad/block_device.hpp"
#include "belmistrad/error.hpp"
#include "belmistrad/memory_block_file.hpp"
#include "belmistrad/sealed_block.hpp"
#include "harness.hpp"
#include "primitives/blake3.hpp"
#include "yelb/vault_open.hpp"

namespace {

namespace fs = std::filesystem;
using belmistrad::Block;
using belmistrad::Key;
using belmistrad::kBlockSize;

struct Base {
  yelb::VaultPaths paths;
  base::Bytes files[2];               // primary, mirror: up to the last block either wrote
  std::vector<std::uint64_t> blocks;  // blocks written in either file
  std::map<Key, base::Bytes> values;  // what the last commit holds
  std::vector<Key> deleted;
  std::uint64_t head_block = 0;  // the spine of the last commit
};

Key key_of(std::uint8_t n) {
  Key k{};
  k.fill(n);
  k[0] = 0xA0;
  return k;
}

// The files' length: what a format lays out on them.
constexpr std::uint64_t kFileBlocks = 1024;
constexpr std::uint64_t kFileBytes = kFileBlocks * kBlockSize;

// The two block files, by path, as the opener hands them to the engine.
struct Disks {
  std::shared_ptr<belmistrad::MemoryDisk> primary = belmistrad::MemoryDisk::with_blocks(kFileBlocks);
  std::shared_ptr<belmistrad::MemoryDisk> mirror = belmistrad::MemoryDisk::with_blocks(kFileBlocks);
};

Disks& disks() {
  static Disks d;
  return d;
}

yelb::BlockDeviceOpener memory_opener(const yelb::VaultPaths& paths) {
  return [&paths](const fs::path& file) {
    auto disk = file == paths.primary_file ? disks().primary : disks().mirror;
    return belmistrad::BlockDevice::open(std::make_unique<belmistrad::MemoryBlockFile>(disk));
  };
}

// The bytes up to the last block that is not all zeros.
base::Bytes read_prefix(const base::Bytes& data) {
  base::Bytes bytes = data;
  std::size_t end = bytes.size() / kBlockSize;
  while (end > 0 && std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>((end - 1) * kBlockSize),
                                bytes.begin() + static_cast<std::ptrdiff_t>(end * kBlockSize),
                                [](std::uint8_t b) { return b == 0; })) {
    --end;
  }
  bytes.resize(end * kBlockSize);
  return bytes;
}

// A vault of a few commits: small values, one that spans several blocks, one
// overwritten and one deleted.
Base make_base() {
  Base b;
  const fs::path root = fuzz::scratch_dir() / "vault";
  b.paths.primary_dir = root / "config";
  b.paths.mirror_dir = root / "data";
  b.paths.primary_file = b.paths.primary_dir / "vault.qxd";
  b.paths.mirror_file = b.paths.mirror_dir / "vault.shadow.qxd";
  b.paths.secret_file = b.paths.primary_dir / "vault.secret";
  b.paths.token = "vault";
  {
    auto opened = yelb::open_vault_engine(b.paths, memory_opener(b.paths));
    fuzz::check(opened.has_value(), "a new vault opens", opened ? "" : opened.error().text);
    belmistrad::Vault& v = opened->vault;
    std::int64_t now = 1'700'000'000;
    auto put = [&](std::uint8_t n, base::Bytes value) {
      fuzz::check(v.put(key_of(n), value, now).has_value(), "a put to a new vault");
      b.values[key_of(n)] = std::move(value);
    };
    for (std::uint8_t round = 0; round < 4; ++round) {
      for (std::uint8_t n = 0; n < 6; ++n) {
        put(static_cast<std::uint8_t>(round * 6 + n), base::Bytes(20 + n, static_cast<std::uint8_t>(round * 16 + n)));
      }
      if (round == 1) put(100, base::Bytes(3 * kBlockSize + 100, 0xEE));
      if (round == 2) {
        put(0, base::Bytes(7, 0x70));
        fuzz::check(v.delete_key(key_of(1)).value_or(false), "a delete in a new vault");
        b.values.erase(key_of(1));
        b.deleted.push_back(key_of(1));
      }
      fuzz::check(v.commit(++now).has_value(), "a commit of a new vault");
    }
  }
  b.files[0] = read_prefix(disks().primary->data);
  b.files[1] = read_prefix(disks().mirror->data);
  std::set<std::uint64_t> written;
  for (const base::Bytes& f : b.files) {
    for (std::uint64_t at = 0; at < f.size() / kBlockSize; ++at) {
      const auto first = f.begin() + static_cast<std::ptrdiff_t>(at * kBlockSize);
      if (std::any_of(first, first + kBlockSize, [](std::uint8_t x) { return x != 0; })) written.insert(at);
    }
  }
  b.blocks.assign(written.begin(), written.end());
  // The spines lie in the first band (blocks 4 on), one per commit.
  for (std::uint64_t at : b.blocks) {
    if (at >= 4 && at < 4 + 256) b.head_block = at;
  }
  return b;
}

const Base& base_vault() {
  static const Base b = make_base();
  return b;
}

// A file as the engine will find it: cut files grow back to the laid-out length with zeros.
void write_file(belmistrad::MemoryDisk& disk, const base::Bytes& bytes) {
  disk.data = bytes;
  if (disk.data.size() < kFileBytes) disk.data.resize(kFileBytes, 0);
}

// Seals the block at `at` over again when it has a block's frame.
void reseal(base::Bytes& f, std::size_t at) {
  const auto block = f.begin() + static_cast<std::ptrdiff_t>(at);
  if (!std::equal(std::begin(belmistrad::kMagic), std::end(belmistrad::kMagic), block)) return;
  if (block[belmistrad::kSealedFrom - 1] != '>') return;
  const auto seal = primitives::blake3(base::ByteView(f).subspan(at + belmistrad::kSealedFrom,
                                                                 kBlockSize - belmistrad::kSealedFrom));
  std::copy(seal.begin(), seal.end(), block + 8);
}

std::uint64_t length_of(const belmistrad::MemoryDisk& disk) { return disk.data.size(); }

// Whether the newest commit's spine is on one of the files as it was written.
bool head_survives(const Base& b, const base::Bytes (&files)[2]) {
  const std::size_t at = static_cast<std::size_t>(b.head_block) * kBlockSize;
  for (int i = 0; i < 2; ++i) {
    if (files[i].size() >= at + kBlockSize && b.files[i].size() >= at + kBlockSize &&
        std::equal(files[i].begin() + static_cast<std::ptrdiff_t>(at),
                   files[i].begin() + static_cast<std::ptrdiff_t>(at + kBlockSize),
                   b.files[i].begin() + static_cast<std::ptrdiff_t>(at))) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Base& b = base_vault();
  base::Bytes files[2] = {b.files[0], b.files[1]};
  bool damaged[2] = {false, false};
  bool forged = false;
  // Up to eight damages of five bytes: kind, file and reseal, block, offset, value.
  fuzz::Input in(data, size);
  for (int i = 0; i < 8 && !in.empty(); ++i) {
    const std::uint8_t op = in.byte();
    const std::uint64_t block = b.blocks[in.byte() % b.blocks.size()];
    const std::uint16_t offset = in.u16() % kBlockSize;
    const std::uint8_t value = in.byte();
    const int file = (op >> 2) & 1;
    base::Bytes& f = files[file];
    const std::size_t at = static_cast<std::size_t>(block) * kBlockSize;
    if (at >= f.size()) continue;
    switch (op & 3) {
      case 0: std::fill_n(f.begin() + static_cast<std::ptrdiff_t>(at), kBlockSize, std::uint8_t{0}); break;
      case 1:
        f[at + offset] ^= static_cast<std::uint8_t>(value | 1);
        if (op & 8) {
          reseal(f, at);
          forged = true;
        }
        break;
      case 2: f.resize(at); break;
      default: {
        // An older block of the other file (or this one) copied over this one.
        const base::Bytes& from = files[value & 1];
        const std::size_t src = static_cast<std::size_t>(b.blocks[offset % b.blocks.size()]) * kBlockSize;
        if (src + kBlockSize > from.size() || src == at) continue;
        const base::Bytes copy(from.begin() + static_cast<std::ptrdiff_t>(src),
                               from.begin() + static_cast<std::ptrdiff_t>(src + kBlockSize));
        std::copy(copy.begin(), copy.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      }
    }
    damaged[file] = files[file] != b.files[file];
  }
  Disks& d = disks();
  write_file(*d.primary, files[0]);
  write_file(*d.mirror, files[1]);

  auto opened = yelb::open_vault_engine(b.paths, memory_opener(b.paths));
  // A vault this small never needs to grow.
  constexpr std::uint64_t kBound = 2 * kFileBytes;
  fuzz::check(length_of(*d.primary) <= kBound && length_of(*d.mirror) <= kBound,
              "opening a small vault keeps its files small");
  // One more value stored and committed: it never makes the files grow without end.
  auto put_one = [&](belmistrad::Vault& v) {
    const std::int64_t now = 1'800'000'000;
    const bool stored = v.put(key_of(200), base::Bytes(40, 0x44), now).has_value() && v.commit(now + 1).has_value();
    fuzz::check(length_of(*d.primary) <= kBound && length_of(*d.mirror) <= kBound,
                "a put to a small vault keeps its files small");
    return stored;
  };
  if (forged) {
    // A forger can rewrite what a value holds (its furrow blocks carry only their
    // own seal); the values are sealed again above the engine.
    if (!opened) return 0;
    for (const auto& [key, value] : b.values) (void)opened->vault.lookup(key);
    put_one(opened->vault);
    return 0;
  }
  const bool one_side = !(damaged[0] && damaged[1]);
  if (!opened) {
    fuzz::check(!one_side, "a vault with one good file opens", opened.error().text);
    return 0;
  }
  std::size_t missing = 0;
  for (const auto& [key, value] : b.values) {
    auto got = opened->vault.lookup(key);
    fuzz::check(got.has_value() || !one_side, "a value of a vault with one good file reads",
                got ? "" : got.error().message());
    if (!got || !*got) {
      ++missing;
      continue;
    }
    fuzz::check(**got == value, "a value never comes back changed");
  }
  for (const Key& key : b.deleted) {
    auto got = opened->vault.lookup(key);
    fuzz::check(!got || !*got, "a deleted value stays deleted");
  }
  if (one_side) {
    fuzz::check(missing == 0, "damage to one file loses no value");
    fuzz::check(opened->values_lost == 0, "damage to one file reports no loss");
    fuzz::check(put_one(opened->vault), "a vault healed from one file takes a put");
  } else if (missing > 0 && head_survives(b, files)) {
    // Without the newest commit's spine on either file, the files hold an
    // earlier state as a crash before that commit leaves it: nothing on them
    // tells of the values it held.
    fuzz::check(opened->values_lost > 0, "a value lost from both files is reported lost");
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  // Damages that hold today: each file alone, a bit flipped in a spine and in a
  // tract block, a stale copy over the mirror, the same block flipped in both, and
  // a flipped byte sealed over.
  auto damage = [](std::initializer_list<std::array<std::uint8_t, 5>> ops) {
    base::Bytes out;
    for (const auto& op : ops) out.insert(out.end(), op.begin(), op.end());
    return out;
  };
  return {
      {"none", {}},
      {"flip-primary", damage({{1, 0, 0, 200, 0x10}})},
      {"flip-primary-late", damage({{1, 250, 1, 44, 0x01}, {1, 120, 0x0F, 0xFF, 0x80}})},
      {"flip-mirror", damage({{5, 7, 0, 64, 0x04}})},
      {"stale-over-mirror", damage({{7, 9, 0, 3, 0x01}})},
      {"zero-mirror", damage({{4, 30, 0, 0, 0}})},
      {"flip-both", damage({{1, 40, 0, 100, 0x02}, {5, 40, 0, 100, 0x02}})},
      {"forged-primary", damage({{9, 1, 0, 120, 0x01}})},
      {"forged-mirror", damage({{13, 3, 0, 60, 0x04}})},
  };
}

}  // namespace fuzz
