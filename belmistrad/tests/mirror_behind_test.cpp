// A mirror file whose writes fail for a while (full disk, I/O errors) stays
// the vault's mirror: the commits meanwhile succeed on the primary, and the
// first commit after the fault copies what the mirror file missed.

#include <gtest/gtest.h>

#include "vault_harness.hpp"

namespace belmistrad {
namespace {

using testing::core_of;
using testing::key_of;
using testing::kNow;
using testing::memory_device;
using testing::value_of;
using testing::VaultDisks;

constexpr std::uint64_t kBehindBlocks = banded_tract_start(kFormatBands, kDefaultRing) + 400;

base::Bytes behind_value(std::uint32_t k) { return value_of(k % 3 == 0 ? 7000 : 250, k); }

void write_keys(Vault& v, std::uint32_t first, std::uint32_t count) {
  std::vector<testing::BatchOp> batch;
  for (std::uint32_t k = first; k < first + count; ++k) batch.push_back({key_of(k), behind_value(k)});
  auto r = testing::write_batch(v, batch, kNow);
  ASSERT_TRUE(r) << r.error().message();
}

// The mirror file alone, as an open finds it when the primary is lost.
VaultResult<Vault> open_mirror_file(VaultDisks& disks) {
  Mirror m(nullptr, memory_device(disks.secondary->survivor()));
  auto opened = open_existing(std::move(m), nullptr);
  if (!opened) return std::unexpected(opened.error());
  if (!std::holds_alternative<Vault>(*opened)) return std::unexpected(VaultError::corrupt("none"));
  return std::move(std::get<Vault>(*opened));
}

TEST(MirrorBehind, CommitsGoOnAndTheMirrorFileCatchesUpAfterTheFault) {
  struct Case {
    const char* what;
    void (*fault)(MemoryDisk&);
    void (*clear)(MemoryDisk&);
  };
  const Case cases[] = {
      {"failing writes", [](MemoryDisk& d) { d.fail_writes_from = d.writes; },
       [](MemoryDisk& d) { d.fail_writes_from.reset(); }},
      {"failing syncs", [](MemoryDisk& d) { d.fail_sync = true; },
       [](MemoryDisk& d) { d.fail_sync = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VaultDisks disks(kBehindBlocks);
    auto v = Vault::format(disks.mirror(), kNow);
    ASSERT_TRUE(v);
    write_keys(*v, 0, 6);
    c.fault(*disks.secondary);
    write_keys(*v, 6, 6);
    EXPECT_FALSE(v->shape().degraded);
    EXPECT_GT(core_of(*v).mirror().behind(), 0u);
    ASSERT_EQ(disks.sink->events.size(), 1u);
    EXPECT_EQ(disks.sink->events[0].kind, StorageEvent::Kind::MirrorBehind);
    c.clear(*disks.secondary);
    write_keys(*v, 12, 2);
    EXPECT_EQ(core_of(*v).mirror().behind(), 0u);
    EXPECT_EQ(disks.sink->events.size(), 1u);

    // Everything committed is on the mirror file by itself.
    auto alone = open_mirror_file(disks);
    ASSERT_TRUE(alone) << alone.error().message();
    for (std::uint32_t k = 0; k < 14; ++k) {
      auto got = alone->lookup(key_of(k));
      ASSERT_TRUE(got) << k << ": " << got.error().message();
      EXPECT_EQ(*got, behind_value(k)) << k;
    }
  }
}

}  // namespace
}  // namespace belmistrad
