/*
 * Checks the order in which a generation is put at the end of a document: lock, size check, an
 * optional cut, body, flush, trailer, flush. A scripted file logs the calls and injects short
 * writes, interruptions and a failed flush, so the order can be compared as a list of strings. A
 * last test runs the same append on a real file and its lock.
 */
#include "qxd/container/append.hpp"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/testing/sandbox.hpp"
#include "qxd/container/generations.hpp"

namespace qxd {
namespace {

// Records what the append asks of the file; faults are scripted per call.
class ScriptedFile final : public AppendFile {
 public:
  // Holds calls that succeeded, apart from size(), which leaves no entry; interrupted or failed
  // calls don't show up.
  std::vector<std::string> log;
  base::Bytes written;
  // Length before anything is appended. The size reported is this plus the written bytes, and
  // truncate changes just this part, so the double suits a cut made before the first write.
  std::uint64_t file_size = 100;
  std::size_t most_per_write = SIZE_MAX;
  int interrupt_writes = 0, interrupt_syncs = 0;
  int fail_sync_number = 0;  // 1: the first sync fails
  int syncs = 0;

  std::expected<void, std::error_code> lock_exclusive() override {
    log.push_back("lock");
    return {};
  }
  std::expected<std::uint64_t, std::error_code> size() override { return file_size + written.size(); }
  std::expected<std::size_t, std::error_code> write(std::span<const std::uint8_t> bytes) override {
    // An interruption takes no bytes and isn't logged, so a correct retry leaves the log as if
    // nothing had happened.
    if (interrupt_writes > 0) {
      --interrupt_writes;
      return std::unexpected(std::make_error_code(std::errc::interrupted));
    }
    const std::size_t n = std::min(bytes.size(), most_per_write);
    written.insert(written.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    log.push_back("write " + std::to_string(n));
    return n;
  }
  std::expected<void, std::error_code> sync() override {
    if (interrupt_syncs > 0) {
      --interrupt_syncs;
      return std::unexpected(std::make_error_code(std::errc::interrupted));
    }
    // The counter is raised before the comparison, so the default 0 never matches and 1 hits the
    // first sync that isn't interrupted.
    if (++syncs == fail_sync_number) return std::unexpected(std::make_error_code(std::errc::no_space_on_device));
    log.push_back("sync");
    return {};
  }
  std::expected<void, std::error_code> truncate(std::uint64_t size) override {
    log.push_back("truncate " + std::to_string(size));
    file_size = size;
    return {};
  }
};

// Neighbouring bytes differ, so a chunk that is lost, repeated or out of place shows up when the
// contents are compared.
base::Bytes generation_bytes(std::size_t n) {
  base::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
  return b;
}

TEST(AppendGeneration, BodyThenFlushThenTrailerThenFlush) {
  ScriptedFile f;
  f.most_per_write = 7;
  f.interrupt_writes = 1;
  f.interrupt_syncs = 2;
  const base::Bytes bytes = generation_bytes(30);
  ASSERT_TRUE(append_generation(f, bytes, 100));
  EXPECT_EQ(f.written, bytes);
  // The 30 bytes split into a 14-byte body and a 16-byte trailer. At 7 bytes a call that makes 7 +
  // 7, a flush, then 7 + 7 + 2 and a flush. The body must be durable before a trailer can vouch
  // for it.
  EXPECT_EQ(f.log, (std::vector<std::string>{"lock", "write 7", "write 7", "sync", "write 7", "write 7", "write 2", "sync"}));
}

TEST(AppendGeneration, Refusals) {
  {
    ScriptedFile f;
    const auto r = append_generation(f, generation_bytes(15));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "parse: generation bytes shorter than a trailer");
    // Fifteen bytes can't hold the 16-byte trailer, and this is found before the lock is even
    // taken.
    EXPECT_TRUE(f.log.empty());
  }
  {
    // Another writer appended since the generation was built.
    ScriptedFile f;
    const auto r = append_generation(f, generation_bytes(20), 99);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "io: the document changed while its generation was built");
    EXPECT_TRUE(f.written.empty());
  }
  {
    // A failed first flush leaves the trailer unwritten.
    ScriptedFile f;
    f.fail_sync_number = 1;
    const auto r = append_generation(f, generation_bytes(20));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "io: " + std::make_error_code(std::errc::no_space_on_device).message());
    // Just the body, 20 - 16 = 4 bytes, went out.
    EXPECT_EQ(f.written.size(), 4u);
  }
}

TEST(AppendGeneration, AStaleTailIsCutBackUnderTheLock) {
  const base::Bytes bytes = generation_bytes(20);
  {
    ScriptedFile f;
    ASSERT_TRUE(append_generation(f, BuiltGeneration{bytes, 93, 100}));
    // The cut to 93 gets its own flush before new bytes follow; the end is then 93 + 20 = 113.
    EXPECT_EQ(f.log, (std::vector<std::string>{"lock", "truncate 93", "sync", "write 4", "sync", "write 16", "sync"}));
    EXPECT_EQ(f.file_size + f.written.size(), 113u);
  }
  {
    ScriptedFile f;
    ASSERT_TRUE(append_generation(f, BuiltGeneration{bytes, 100, 100}));
    // Keeping all 100 bytes leaves nothing to cut, so neither the truncation nor its flush takes
    // place.
    EXPECT_EQ(f.log, (std::vector<std::string>{"lock", "write 4", "sync", "write 16", "sync"}));
  }
  {
    // The tail seen when the generation was built is not the tail there now.
    ScriptedFile f;
    const auto r = append_generation(f, BuiltGeneration{bytes, 93, 99});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "io: the document changed while its generation was built");
    // The size is compared under the lock and before the cut, so a mismatch leaves the file as it
    // was.
    EXPECT_EQ(f.log, (std::vector<std::string>{"lock"}));
  }
}

class AppendFileTest : public base::testing::SandboxTest {};

TEST_F(AppendFileTest, AppendsToAnExistingFileUnderItsLock) {
  const auto path = root() / "doc.qxd";
  EXPECT_FALSE(append_generation(path, generation_bytes(20)));  // never created
  { std::ofstream(path, std::ios::binary) << "12345"; }
  auto file = PosixAppendFile::open(path);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->lock_exclusive());
  // While it is held, no other holder gets the lock.
  const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // A second open has its own lock state even within one process, and LOCK_NB makes the call fail
  // at once instead of waiting.
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  // The append takes the lock again on the file that already holds it, which must not block.
  ASSERT_TRUE(append_generation(*file, generation_bytes(20), 5));
  EXPECT_EQ(file->size().value(), 25u);
  // A size changed under a writer is refused.
  EXPECT_FALSE(append_generation(*file, generation_bytes(20), 5));
  ::close(other);
}

}  // namespace
}  // namespace qxd
