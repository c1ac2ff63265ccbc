/*
 * Writes spool records with SpoolWriter and checks that they come back equal, both one at a time
 * by their place and as a whole file. Each record is sealed separately with the file's key and its
 * index as nonce, so read_spool_record needs the offset and index that write_spool_record
 * returned, while read_spool walks the bytes from the start. Both are compared with the records
 * that written_record builds from one table. The other tests cut the file, let a write fail, or
 * put something at the path first, and check what remains readable and what must stay untouched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/testing/fault_file_system.hpp"
#include "base/testing/sandbox.hpp"
#include "qorvat/wave/spool.hpp"
#include "qorvat/wave/wave_spool.hpp"

namespace qorvat::wave {
namespace {

// Two different fill bytes give two different keys, which is all the wrong-key checks need.
base::Secret<32> test_spool_key(std::uint8_t v) {
  std::array<std::uint8_t, 32> k{};
  k.fill(v);
  return base::Secret<32>(std::span<const std::uint8_t, 32>(k));
}

class Spool : public base::testing::SandboxTest {
 protected:
  std::filesystem::path path() const { return root() / "wavespool-0011223344556677.tmp"; }
  // Opens the name relative to a folder descriptor. The folder is closed again on return, but the
  // file descriptor that the caller receives stays open.
  base::UniqueFd open_read() {
    auto folder = fs.open_folder(root());
    return std::move(*fs.open_read(folder->get(), path().filename().string(), base::Access::own_file));
  }
  base::FileSystem& fs = base::posix_file_system();
};

// One record of each kind the engine writes, with the flags byte it carries.
struct Written {
  std::uint8_t flags;
  std::uint32_t serial;
  std::uint8_t position;
  std::size_t audio;
  // The expected byte is written out as a number, so a changed flag constant fails here even if
  // writer and reader agree on it. 0x5E against 0x1E shows the serial bit 0x40, 0x41 against 0x61
  // the fill bit 0x20, and 0x41 against 0xC1 the raw PCM bit 0x80.
  std::uint8_t flags_read;
};

const Written kKinds[] = {
    {kSpoolOwnLive | kSpoolSerial, 7, 1, 10, 0x40},      {kSpoolOwnHigh | kSpoolSerial, 7, 2, 90, 0x5E},
    {kSpoolPeerLive | kSpoolSerial, 9, 0, 12, 0x41},     {kSpoolPeerRawLive | kSpoolSerial, 9, 1, 480, 0xC1},
    {kSpoolPeerFill | kSpoolSerial, 3, 4, 0, 0x61},      {kSpoolPeerRawFill | kSpoolSerial, 3, 5, 480, 0xE1},
    {kSpoolOwnHigh, 0, 0, 5, 0x1E},
};

// Serial, position and gain are set only where the flags carry them, since the reader compares
// equal only if fields absent from the bytes keep their defaults. Stamp, gain and fill byte depend
// on i, so records that changed places would not match.
SpoolRecord written_record(std::size_t i) {
  const Written& w = kKinds[i];
  SpoolRecord r;
  r.flags = w.flags;
  r.stamp = 1000 + i;
  if (r.has_serial()) {
    r.serial = w.serial;
    r.position = w.position;
  }
  if (r.has_gain()) r.gain_q8 = static_cast<std::uint16_t>(200 + i);
  r.payload = base::Bytes(w.audio, static_cast<std::uint8_t>(i + 1));
  return r;
}

TEST_F(Spool, RecordsOfEveryKindReadBackAtTheirPlaces) {
  const auto key = test_spool_key(4);
  auto writer = SpoolWriter::create(fs, path(), key);
  ASSERT_TRUE(writer);
  std::vector<SpoolPlace> places;
  std::uint64_t expect_offset = 0;
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    const SpoolRecord r = written_record(i);
    auto place = write_spool_record(*writer, r);
    ASSERT_TRUE(place);
    // The place is where the record starts, so it equals the sum of all earlier sizes. Row 1, with
    // serial, gain and 90 audio bytes, takes 2 + 1 + 8 + 5 + 3 + 90 + 16 = 125.
    EXPECT_EQ(*place, (SpoolPlace{expect_offset, i}));
    // length field, flags, time, serial and position, gain and holes, audio, AEAD tag
    expect_offset += 2 + 1 + 8 + (r.has_serial() ? 5 : 0) + (r.has_gain() ? 3 : 0) + r.payload.size() + 16;
    places.push_back(*place);
  }
  EXPECT_EQ(writer->bytes(), expect_offset);
  EXPECT_EQ(writer->records(), std::size(kKinds));

  struct stat st{};
  ASSERT_EQ(::stat(path().c_str(), &st), 0);
  // Only the owner may read or write the spool.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const base::UniqueFd in = open_read();
  for (std::size_t i = std::size(kKinds); i-- > 0;) {  // any order: each record stands alone
    const auto r = read_spool_record(fs, in.get(), key, places[i].offset, places[i].index);
    ASSERT_TRUE(r) << i;
    EXPECT_EQ(r->flags, kKinds[i].flags_read) << i;
    EXPECT_EQ(*r, written_record(i)) << i;
  }
  // Offset and key are right here, so only the nonce can make the record fail to open. This is why
  // a place must keep its index along with its offset.
  EXPECT_FALSE(read_spool_record(fs, in.get(), key, places[1].offset, 0)) << "the wrong index as nonce";
  EXPECT_FALSE(read_spool_record(fs, in.get(), test_spool_key(5), places[1].offset, 1)) << "another key";
  EXPECT_FALSE(read_spool_record(fs, in.get(), key, expect_offset, std::size(kKinds))) << "past the end";
}

// The writer's file read as the keep job reads it: every kind comes back whole,
// in file order, and a file cut in its last record stops there as torn.
TEST_F(Spool, TheKeepReaderOpensWhatTheWriterWrote) {
  const auto key = test_spool_key(6);
  {
    auto writer = SpoolWriter::create(fs, path(), key);
    ASSERT_TRUE(writer);
    for (std::size_t i = 0; i < std::size(kKinds); ++i) ASSERT_TRUE(write_spool_record(*writer, written_record(i)));
  }
  // Reads the file anew on each call, so the same lambda gives the whole bytes now and the
  // shortened ones after the resize.
  const auto file_bytes = [&] {
    std::ifstream in(path(), std::ios::binary);
    return base::Bytes(std::istreambuf_iterator<char>(in), {});
  };
  const base::Bytes whole = file_bytes();
  const SpoolRead read = read_spool(whole, key);
  EXPECT_EQ(read.stop, SpoolStop::end);
  EXPECT_EQ(read.unparseable, 0u);
  ASSERT_EQ(read.records.size(), std::size(kKinds));
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    EXPECT_EQ(read.records[i], written_record(i)) << i;
    EXPECT_EQ(read.records[i].flags, kKinds[i].flags_read) << i;
  }
  EXPECT_TRUE(read.records[1].is_archive() && read.records[1].has_gain());
  EXPECT_TRUE(read.records[5].is_wire() && read.records[5].is_fill() && read.records[5].is_pcm());

  // Three bytes less cut into the last record's 16-byte tag. Its length field is still there but
  // asks for more than is left, which is reported as torn and not as a clean end.
  std::filesystem::resize_file(path(), whole.size() - 3);
  const SpoolRead cut = read_spool(file_bytes(), key);
  EXPECT_EQ(cut.stop, SpoolStop::torn);
  EXPECT_EQ(cut.records.size(), std::size(kKinds) - 1);
  // The bytes were copied before the cut, so they are complete and only the key is wrong. That
  // gives a stop of its own, distinct from a torn end.
  EXPECT_EQ(read_spool(whole, test_spool_key(7)).stop, SpoolStop::sealed);
}

SpoolRecord live_frame(std::uint64_t stamp, std::uint8_t position, std::uint8_t fill) {
  SpoolRecord r;
  r.flags = kSpoolOwnLive | kSpoolSerial;
  r.stamp = stamp;
  r.serial = 1;
  r.position = position;
  r.payload = base::Bytes(20, fill);
  return r;
}

TEST_F(Spool, AFileCutInARecordOpensEveryRecordBeforeIt) {
  const auto key = test_spool_key(4);
  std::vector<SpoolPlace> places;
  {
    auto writer = SpoolWriter::create(fs, path(), key);
    for (int i = 0; i < 5; ++i) places.push_back(*write_spool_record(*writer, live_frame(i, 0, 1)));
  }
  // Eleven bytes are the length, flags and time fields, so the last record loses everything from
  // its serial on.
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
  // The count is taken before the first record, so the step to fail can be named relative to it.
  // The fault is set only once that record is in the file.
  const std::size_t first_step = faults.steps();
  ASSERT_TRUE(write_spool_record(*writer, live_frame(1, 0, 1)));
  faults.fail_step(first_step + 1);
  const auto failed = write_spool_record(*writer, live_frame(2, 1, 2));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().fault, SpoolFault::failed);
  // No fault is set for this write. It is refused because the first failure is kept, which
  // prevents a gap or half a record in the middle of the file.
  const auto after = write_spool_record(*writer, live_frame(3, 2, 3));
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().fault, SpoolFault::stopped);
  EXPECT_TRUE(writer->stopped());
  EXPECT_EQ(writer->records(), 1u) << "bytes not written are never counted";
  // The writer's count must agree with the disk, because the next offset is derived from it.
  EXPECT_EQ(writer->bytes(), std::filesystem::file_size(path()));
}

TEST_F(Spool, AnExistingNameOrALinkIsNeverWrittenThrough) {
  { std::ofstream(path()) << "x"; }
  EXPECT_FALSE(SpoolWriter::create(fs, path(), test_spool_key(1)));
  std::filesystem::remove(path());
  // The link points to a name that does not exist. An open that followed it would create the
  // target, so the last check looks for that file.
  std::filesystem::create_symlink(root() / "elsewhere", path());
  EXPECT_FALSE(SpoolWriter::create(fs, path(), test_spool_key(1)));
  EXPECT_FALSE(std::filesystem::exists(root() / "elsewhere"));
}

}  // namespace
}  // namespace qorvat::wave
