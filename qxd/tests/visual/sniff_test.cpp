/*
 * Checks how sniff_qxd_header finds a document header at a given offset of a positioned file. The
 * sniffer checks the offset against the file size, reads a first window for the magic and the
 * leading values, checks the declared length against the bytes left, then reads the header and
 * hands it to the parser. Tests on a real file show that the descriptor's position stays put. The
 * others use an in-memory file that records the offsets read and can be made to fail, so they also
 * pin how many reads each path makes.
 */
#include "qxd/container/sniff.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "base/format.hpp"
#include "base/testing/sandbox.hpp"
#include "generation_fixture.hpp"
#include "memory_file.hpp"
#include "qxd/container/generation_header.hpp"
#include "test_util.hpp"

namespace qxd {
namespace {

using testing::hex;
using testing::MemoryFile;
using testing::TwoDocuments;
using testing::two_documents;

using testing::add;

// Magic, z, y and then `rest`.
base::Bytes front(const base::Bytes& rest, Kind first = Kind::z) {
  // Passing Kind::y puts a y where the version belongs, and the regular y still follows. This
  // gives a wrong first value with all else in order.
  base::Bytes d = hex("52 C3 85 3C");
  add(d, first == Kind::z ? QxdType::z(9) : QxdType::y(9));
  add(d, QxdType::y(9));
  add(d, rest);
  return d;
}

// Turns the outcome into one string for comparison. Success becomes "ok", so an unexpected pass
// shows up as a plain mismatch, and an error of the read kind fails here whatever its text says.
std::string format_error(const PositionedFile& f, std::uint64_t offset) {
  auto r = sniff_qxd_header(f, offset);
  if (r) return "ok";
  EXPECT_EQ(r.error().kind, SniffError::Kind::format) << r.error().text;
  return r.error().text;
}

class SniffFile : public base::testing::SandboxTest {};

TEST_F(SniffFile, FindsBothDocumentsOfAFileWithoutMovingItsPosition) {
  TwoDocuments t = two_documents();
  auto path = root() / "two.qxd";
  // The stream is a temporary that closes at the end of this statement, so the bytes are in the
  // file before it is opened for reading below.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(t.bytes.data()),
                                              static_cast<std::streamsize>(t.bytes.size()));
  auto file = PosixFile::open_read(path);
  ASSERT_TRUE(file) << file.error();
  // The position is set to an odd place that no read here would leave behind. It is checked again
  // after both sniffs, so a read that moves the shared position would be noticed.
  ASSERT_EQ(::lseek(file->fd(), 7, SEEK_SET), 7);

  auto first = sniff_qxd_header(*file, 0);
  ASSERT_TRUE(first) << first.error().text;
  EXPECT_EQ(first->header.header_length, t.first_header);
  EXPECT_EQ(first->header_end, t.first_header);
  ASSERT_EQ(first->header.toc.size(), 6u);
  EXPECT_EQ(first->header.toc[5].name, "body");
  EXPECT_EQ(first->header.toc[5].size, 20u);

  auto second = sniff_qxd_header(*file, t.second);
  ASSERT_TRUE(second) << second.error().text;
  // header_length counts from the document's start, while header_end is an offset in the file. For
  // the second document they differ by t.second, and only at offset 0 are they equal.
  EXPECT_EQ(second->header.header_length, t.bytes.size() - t.second);
  EXPECT_EQ(second->header_end, t.bytes.size());
  ASSERT_EQ(second->header.toc[0].other_values.size(), 1u);
  EXPECT_EQ(second->header.toc[0].other_values.to_values()[0].as_u64(), 1u);
  ASSERT_EQ(second->header.toc[1].other_values.size(), 1u);
  EXPECT_EQ(second->header.toc[1].other_values.to_values()[0].as_u64(), t.second);

  EXPECT_EQ(::lseek(file->fd(), 0, SEEK_CUR), 7);
  // The body between them is no document.
  auto body = sniff_qxd_header(*file, t.first_header);
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().text, "not a QXD document (no R\xC3\x85< magic)");
}

TEST_F(SniffFile, MissingFileIsAnOpenError) {
  auto file = PosixFile::open_read(root() / "absent.qxd");
  ASSERT_FALSE(file);
  EXPECT_NE(file.error().find("absent.qxd: No such file or directory"), std::string::npos) << file.error();
}

TEST(Sniff, HeaderOffsetOutsideTheFile) {
  TwoDocuments t = two_documents();
  MemoryFile f(t.bytes);
  std::uint64_t size = t.bytes.size();
  // An offset equal to the size is already outside. The largest 64-bit offset is refused with the
  // same message, and the empty read list shows that both refusals come before any read.
  EXPECT_EQ(format_error(f, size), base::format("header offset {} outside a {}-byte source", size, size));
  EXPECT_EQ(format_error(f, UINT64_MAX),
            base::format("header offset 18446744073709551615 outside a {}-byte source", size));
  EXPECT_TRUE(f.read_offsets.empty());
  // An unreadable size counts as an empty file.
  f.size_unknown = true;
  EXPECT_EQ(format_error(f, 0), "header offset 0 outside a 0-byte source");
}

TEST(Sniff, MagicFailures) {
  const char* magic = "not a QXD document (no R\xC3\x85< magic)";
  EXPECT_EQ(format_error(MemoryFile(hex("52 C3 85")), 0), magic);  // 3 bytes: the magic cannot fit
  EXPECT_EQ(format_error(MemoryFile(hex("00 00 00")), 0), magic);
  // Only the fourth byte differs from the magic, so a check of the first three bytes would not be
  // enough.
  EXPECT_EQ(format_error(MemoryFile(hex("52 C3 85 3E 7A 33 09")), 0), magic);
  // Fewer than 4 bytes left from the offset, the magic's first bytes included.
  EXPECT_EQ(format_error(MemoryFile(hex("00 00 52 C3 85")), 2), magic);
}

TEST(Sniff, LeadingValueFailures) {
  struct Case {
    base::Bytes bytes;
    std::string text;
  };
  base::Bytes truncated_z = hex("52 C3 85 3C 7A 33");
  base::Bytes y_first = front(QxdType::b(40).encode(), Kind::y);
  base::Bytes no_y = hex("52 C3 85 3C");
  add(no_y, QxdType::z(9));
  add(no_y, QxdType::z(9));
  base::Bytes l_third = front(QxdType::l(100).encode());
  base::Bytes cut_y = hex("52 C3 85 3C");
  add(cut_y, QxdType::z(9));
  // Expected texts that end in a space are prefixes to which the value parser adds its own reason,
  // and the loop below requires that something follows. The inputs stop inside the version, after
  // the version, or after the y, so each leading value is seen missing or cut once.
  const Case cases[] = {
      {truncated_z, "version: "},
      {y_first, "expected the version (z) after the magic"},
      {no_y, "expected backward_compat (y)"},
      {cut_y, "backward_compat: "},
      {front({}), "header length: "},
      {l_third, "expected the header length (b), found " + QxdType::l(100).debug_string()},
  };
  for (const Case& c : cases) {
    std::string got = format_error(MemoryFile(c.bytes), 0);
    EXPECT_EQ(got.substr(0, c.text.size()), c.text) << got;
    if (c.text.back() == ' ') {
      EXPECT_GT(got.size(), c.text.size()) << "the parser's text follows";
    }
  }
}

TEST(Sniff, DeclaredLengthChecks) {
  // L = 7 is refused however long the file is.
  base::Bytes seven = front(QxdType::b(7).encode());
  seven.resize(500, 0);
  EXPECT_EQ(format_error(MemoryFile(seven), 0), "header length 7 at 0 is impossible for a 500-byte source");

  // A b value near 2^64 is refused without a second read.
  base::Bytes huge = front(QxdType::b(UINT64_MAX - 3).encode());
  huge.resize(100, 0);
  MemoryFile f(huge);
  EXPECT_EQ(format_error(f, 0), "header length 18446744073709551612 at 0 is impossible for a 100-byte source");
  // A single recorded read shows that the length was refused on the strength of the first window,
  // before any buffer of that size was asked for.
  EXPECT_EQ(f.read_offsets, std::vector<std::uint64_t>{0});

  // At an offset, the bytes left decide: exactly what is left passes the check.
  TwoDocuments t = two_documents();
  // Five filler bytes push the header to offset 5. With exactly first_header bytes after them the
  // check passes; once one byte is removed, the declared length exceeds what is left by one.
  base::Bytes shifted(5, 0xEE);
  add(shifted, t.bytes);
  shifted.resize(5 + t.first_header);  // the first header, and nothing after it
  auto ok = sniff_qxd_header(MemoryFile(shifted), 5);
  ASSERT_TRUE(ok) << ok.error().text;
  EXPECT_EQ(ok->header_end, 5 + t.first_header);
  shifted.pop_back();
  EXPECT_EQ(format_error(MemoryFile(shifted), 5),
            base::format("header length {} at 5 is impossible for a {}-byte source", t.first_header, shifted.size()));
}

TEST(Sniff, NewerVersionFailsInTheHeaderParser) {
  base::Bytes d = hex("52 C3 85 3C");
  add(d, QxdType::z(12));
  add(d, QxdType::y(12));
  // The length covers the header itself, so this first build with 0 only serves to measure the
  // size. The second build declares that size, and the assertion after it confirms that the width
  // stayed the same.
  add(d, QxdType::b(0));
  add(d, write_hash_placeholder('p'));
  d.push_back('>');
  // Settle the b value (its width does not change for these lengths).
  base::Bytes settled = hex("52 C3 85 3C");
  add(settled, QxdType::z(12));
  add(settled, QxdType::y(12));
  add(settled, QxdType::b(d.size()));
  add(settled, write_hash_placeholder('p'));
  settled.push_back('>');
  ASSERT_EQ(settled.size(), d.size());
  auto parsed = QxdHeader::parse(settled);
  ASSERT_FALSE(parsed);
  // The parser's message has to come through the sniffer word for word, without a prefix.
  EXPECT_EQ(format_error(MemoryFile(settled), 0), parsed.error());
  EXPECT_EQ(parsed.error(), "File requires QXD v12 but this implementation is v9");
}

TEST(Sniff, ShortHeaderStopsAtItsEnd) {
  // A header without ">" runs to the end of its declared bytes.
  base::Bytes d = hex("52 C3 85 3C");
  add(d, QxdType::z(9));
  add(d, QxdType::y(9));
  std::size_t b_at = d.size();
  add(d, QxdType::b(0));
  add(d, write_hash_placeholder('p'));
  add(d, QxdType::n(0));
  base::Bytes len = QxdType::b(d.size()).encode();
  // The real length is written over the zero placeholder at b_at. This works only because both
  // encode to the same width; a wider value would run into the hash that follows.
  std::copy(len.begin(), len.end(), d.begin() + static_cast<std::ptrdiff_t>(b_at));
  std::size_t declared = d.size();
  d.insert(d.end(), 30, 0x11);  // bytes after the header fall into the 64-byte window
  auto r = sniff_qxd_header(MemoryFile(d), 0);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->header.header_length, declared);
  EXPECT_EQ(r->header_end, declared);
}

TEST(Sniff, ReadFailuresAreReadErrors) {
  TwoDocuments t = two_documents();
  MemoryFile window_fails(t.bytes);
  // fail_after is the number of reads that succeed first: 0 fails the window read, and 1 lets it
  // through and fails the read of the header.
  window_fails.fail_after = 0;
  auto r = sniff_qxd_header(window_fails, 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), (SniffError{SniffError::Kind::read, "Input/output error"}));

  MemoryFile header_fails(t.bytes);
  header_fails.fail_after = 1;
  r = sniff_qxd_header(header_fails, 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, SniffError::Kind::read);
}

TEST(Sniff, TwoReadsFromTheStartOffset) {
  TwoDocuments t = two_documents();
  MemoryFile f(t.bytes);
  ASSERT_TRUE(sniff_qxd_header(f, t.second));
  // The second read starts at the document's offset again, not where the window ended, so the
  // header arrives as one whole piece.
  EXPECT_EQ(f.read_offsets, (std::vector<std::uint64_t>{t.second, t.second}));
}

}  // namespace
}  // namespace qxd
