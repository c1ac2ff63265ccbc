#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/testing/fault_file_system.hpp"
#include "base/testing/sandbox.hpp"
#include "qorvat/wave/spool.hpp"

namespace qorvat::wave {
namespace {

base::Secret<32> test_spool_key(std::uint8_t v) {
  std::array<std::uint8_t, 32> k{};
  k.fill(v);
  return base::Secret<32>(std::span<const std::uint8_t, 32>(k));
}

class Spool : public base::testing::SandboxTest {
 protected:
  std::filesystem::path path() const { return root() / "wavespool-0011223344556677.tmp"; }
  base::UniqueFd open_read() {
    auto folder = fs.open_folder(root());
    return std::move(*fs.open_read(folder->get(), path().filename().string(), base::Access::own_file));
  }
  base::FileSystem& fs = base::posix_file_system();
};

struct Written {
  std::uint8_t kind;
  std::optional<SpoolTag> tag;
  std::optional<std::uint16_t> gain;
  std::size_t audio;
  std::uint8_t flags_read;
};

const Written kKinds[] = {
    {kSpoolOwnLive, SpoolTag{7, 1}, std::nullopt, 10, 0x40},   {kSpoolOwnHigh, SpoolTag{7, 2}, 256, 90, 0x5E},
    {kSpoolPeerLive, SpoolTag{9, 0}, std::nullopt, 12, 0x41},  {kSpoolPeerRawLive, SpoolTag{9, 1}, std::nullopt, 480, 0xC1},
    {kSpoolPeerFill, SpoolTag{3, 4}, std::nullopt, 0, 0x61},   {kSpoolPeerRawFill, SpoolTag{3, 5}, std::nullopt, 480, 0xE1},
    {kSpoolOwnHigh, std::nullopt, 256, 5, 0x1E},
};

TEST_F(Spool, RecordsOfEveryKindReadBackAtTheirPlaces) {
  const auto key = test_spool_key(4);
  auto writer = SpoolWriter::create(fs, path(), key);
  ASSERT_TRUE(writer);
  std::vector<SpoolPlace> places;
  std::uint64_t expect_offset = 0;
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    const Written& w = kKinds[i];
    const base::Bytes audio(w.audio, static_cast<std::uint8_t>(i + 1));
    auto place = write_spool_record(*writer, w.kind, 1000 + i, w.tag, w.gain, audio);
    ASSERT_TRUE(place);
    EXPECT_EQ(*place, (SpoolPlace{expect_offset, i}));
    // length field, flags, time, tag, gain, audio, AEAD tag
    expect_offset += 2 + 1 + 8 + (w.tag ? 5 : 0) + (w.gain ? 3 : 0) + w.audio + 16;
    places.push_back(*place);
  }
  EXPECT_EQ(writer->bytes(), expect_offset);
  EXPECT_EQ(writer->records(), std::size(kKinds));

  struct stat st{};
  ASSERT_EQ(::stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const base::UniqueFd in = open_read();
  for (std::size_t i = std::size(kKinds); i-- > 0;) {  // any order: each record stands alone
    const auto r = read_spool_record(fs, in.get(), key, places[i].offset, places[i].index);
    ASSERT_TRUE(r) << i;
    EXPECT_EQ(r->flags, kKinds[i].flags_read) << i;
    EXPECT_EQ(r->time, 1000 + i);
    EXPECT_EQ(r->tag, kKinds[i].tag);
    EXPECT_EQ(r->gain, kKinds[i].gain);
    EXPECT_EQ(r->audio, base::Bytes(kKinds[i].audio, static_cast<std::uint8_t>(i + 1)));
  }
  EXPECT_FALSE(read_spool_record(fs, in.get(), key, places[1].offset, 0)) << "the wrong index as nonce";
  EXPECT_FALSE(read_spool_record(fs, in.get(), test_spool_key(5), places[1].offset, 1)) << "another key";
  EXPECT_FALSE(read_spool_record(fs, in.get(), key, expect_offset, std::size(kKinds))) << "past the end";
}

TEST_F(Spool, AFileCutInARecordOpensEveryRecordBeforeIt) {
  const auto key = test_spool_key(4);
  std::vector<SpoolPlace> places;
  {
    auto writer = SpoolWriter::create(fs, path(), key);
    for (int i = 0; i < 5; ++i) places.push_back(*write_spool_record(*writer, 0, i, SpoolTag{1, 0}, {}, base::Bytes(20, 1)));
  }
  std::filesystem::resize_file(path(), places[4].offset + 11);
  const base::UniqueFd in = open_read();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(read_spool_record(fs, in.get(), key, places[i].offset, places[i].index)) << i;
  EXPECT_FALSE(read_spool_record(fs, in.get(), key, places[4].offset, places[4].index));
}

TEST_F(Spool, AFailedWriteStopsTheSpoolAndNothingAfterItLands) {
  base::testing::FaultFileSystem faults;
  const auto key = test_spool_key(4);
  auto writer = SpoolWriter::create(faults, path(), key);
  ASSERT_TRUE(writer);
  const std::size_t first_step = faults.steps();
  ASSERT_TRUE(write_spool_record(*writer, 0, 1, SpoolTag{1, 0}, {}, base::Bytes(20, 1)));
  faults.fail_step(first_step + 1);
  const auto failed = write_spool_record(*writer, 0, 2, SpoolTag{1, 1}, {}, base::Bytes(20, 2));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().fault, SpoolFault::failed);
  const auto after = write_spool_record(*writer, 0, 3, SpoolTag{1, 2}, {}, base::Bytes(20, 3));
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().fault, SpoolFault::stopped);
  EXPECT_TRUE(writer->stopped());
  EXPECT_EQ(writer->records(), 1u) << "bytes not written are never counted";
  EXPECT_EQ(writer->bytes(), std::filesystem::file_size(path()));
}

TEST_F(Spool, AnExistingNameOrALinkIsNeverWrittenThrough) {
  { std::ofstream(path()) << "x"; }
  EXPECT_FALSE(SpoolWriter::create(fs, path(), test_spool_key(1)));
  std::filesystem::remove(path());
  std::filesystem::create_symlink(root() / "elsewhere", path());
  EXPECT_FALSE(SpoolWriter::create(fs, path(), test_spool_key(1)));
  EXPECT_FALSE(std::filesystem::exists(root() / "elsewhere"));
}

}  // namespace
}  // namespace qorvat::wave
