/*
 * Checks that a positioned read either fills the requested span or fails, through short reads,
 * interruptions, errors and an unknown file size. MemoryFile produces those conditions and logs
 * the offset of each read, so the calls made can be checked along with the bytes. The last test
 * runs the same functions on a real file descriptor.
 */
#include "qxd/container/positioned_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <numeric>

#include <gtest/gtest.h>

#include "base/testing/sandbox.hpp"
#include "memory_file.hpp"

namespace qxd {
namespace {

using testing::MemoryFile;

// Each byte equals its index for up to 256 bytes, so data read from a wrong offset does not match.
base::Bytes counting(std::size_t n) {
  base::Bytes b(n);
  std::iota(b.begin(), b.end(), 0);
  return b;
}

TEST(FillBufferAt, RepeatsShortReadsAndRetriesInterruptions) {
  MemoryFile f(counting(100));
  // 40 bytes in steps of 7 take five full reads and a last one of 5 bytes at offset 45.
  f.max_chunk = 7;
  f.interrupts = 3;
  base::Bytes out(40);
  ASSERT_TRUE(fill_buffer_at(f, 10, out));
  EXPECT_EQ(out, base::Bytes(f.bytes_.begin() + 10, f.bytes_.begin() + 50));
  // Three interrupted reads at 10, then 7-byte steps.
  EXPECT_EQ(f.read_offsets, (std::vector<std::uint64_t>{10, 10, 10, 10, 17, 24, 31, 38, 45}));
}

TEST(FillBufferAt, Failures) {
  MemoryFile f(counting(10));
  base::Bytes out(5);
  // Bytes 8 and 9 are delivered, then the read at 10 returns 0, which ends the call as a failure
  // because 3 bytes are still wanted.
  auto r = fill_buffer_at(f, 8, out);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "failed to fill whole buffer");

  // Reads that succeeded above count too, so with 0 the very next read fails.
  f.fail_after = 0;
  r = fill_buffer_at(f, 0, out);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Input/output error");

  // Nothing to read: success without a read.
  f.read_offsets.clear();
  EXPECT_TRUE(fill_buffer_at(f, 1000, {}));
  EXPECT_TRUE(f.read_offsets.empty());
}

TEST(ReadSpanAt, ReadsExactlyTheSpan) {
  MemoryFile f(counting(50));
  f.max_chunk = 16;
  auto r = read_span_at(f, 5, 30);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, base::Bytes(f.bytes_.begin() + 5, f.bytes_.begin() + 35));
  auto empty = read_span_at(f, 50, 0);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(ReadSpanAt, RefusesSpansPastTheFileWithoutReading) {
  MemoryFile f(counting(50));
  // 40 + 11 is one past the 50 bytes. An empty span at 51 is refused as well, although one at 50,
  // the very end, is accepted.
  for (auto [offset, n] : {std::pair<std::uint64_t, std::uint64_t>{40, 11}, {51, 0}, {0, INT64_MAX}}) {
    auto r = read_span_at(f, offset, n);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "failed to fill whole buffer");
  }
  EXPECT_TRUE(f.read_offsets.empty());
}

TEST(ReadSpanAt, UnknownSizeReadsUntilTheFileEnds) {
  MemoryFile f(counting(50));
  f.size_unknown = true;
  auto r = read_span_at(f, 10, 40);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), 40u);
  auto past = read_span_at(f, 10, INT64_MAX);  // never reserves the whole span
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), "failed to fill whole buffer");
}

class PosixFileTest : public base::testing::SandboxTest {};

TEST_F(PosixFileTest, PositionedReadsLeaveTheFilePositionAlone) {
  auto path = root() / "data.bin";
  base::Bytes data = counting(200);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), 200);
  auto file = PosixFile::open_read(path);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->size(), 200u);
  // Position 3 is set by hand so that a read that moved it would show in the second lseek.
  ASSERT_EQ(::lseek(file->fd(), 3, SEEK_SET), 3);
  auto r = read_span_at(*file, 100, 100);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, base::Bytes(data.begin() + 100, data.end()));
  EXPECT_EQ(::lseek(file->fd(), 0, SEEK_CUR), 3);
  // 150 + 51 is 201, one byte more than the file has.
  EXPECT_FALSE(read_span_at(*file, 150, 51));
  // Offsets beyond what the system can address are errors, not crashes.
  base::Bytes one(1);
  auto far = fill_buffer_at(*file, UINT64_MAX - 1, one);
  EXPECT_FALSE(far);
}

}  // namespace
}  // namespace qxd
