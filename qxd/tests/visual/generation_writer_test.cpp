/*
 * Checks that a new generation is written after an existing container without disturbing it, first
 * in memory through write_visual_document and then on a real file through DocumentAppender. The
 * in-memory tests join the old bytes and the built ones, find the new header through the trailer,
 * and recompute labels, entry positions and hashes from the joined bytes. The file tests work on a
 * sandbox path and look at the lock, at a size that changes between opening and appending, and at
 * leftover bytes after the last generation.
 */
#include "qxd/container/generation_writer.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "base/testing/sandbox.hpp"
#include "open_fixture.hpp"
#include "primitives/blake3.hpp"
#include "qxd/container/document_appender.hpp"
#include "qxd/container/generations.hpp"
#include "visual_fixture.hpp"

namespace qxd {
namespace {

// Starting point for the container that the tests append to. The capture section is the one they
// edit, through its `make` value.
VisualDocument small_document() {
  VisualDocument d;
  d.title = "Dusk";
  d.capture = VisualCapture{};
  d.capture->make = "Acme";
  d.profile_name = "camera";
  d.planes = {testing::small_plane("b0", "s0", "sensor", 1)};
  return d;
}

// Built once and handed out by reference to all tests, so a test that needs other bytes changes a
// copy.
const base::Bytes& first_generation() {
  static const base::Bytes bytes = write_visual_sections(small_document()).value();
  return bytes;
}

// The name alone does not decide: an entry called "tool" with a size of 40 has a body and counts
// as an ordinary entry.
bool generation_label(const TocEntry& e) {
  return e.offset == 0 && e.size == 0 && e.count == 0 &&
         (e.name == "gen" || e.name == "start" || e.name == "prev" || e.name == "tool" || e.name == "action");
}

// Keeps the order of the toc, so comparing two lists also checks where an entry moved. Labels are
// left out so that the first document's list can be compared with that of an appended generation.
std::vector<std::string> entry_names(const TocList& toc) {
  std::vector<std::string> out;
  for (const TocEntry& e : toc) {
    if (!generation_label(e)) out.emplace_back(e.name);
  }
  return out;
}

// Returns a copy of the first entry with that name, or nothing if there is none.
std::optional<TocEntry> entry(const TocList& toc, std::string_view name) {
  for (const TocEntry& e : toc) {
    if (e.name == name) return e;
  }
  return std::nullopt;
}

// Most significant byte first: {1, 2} gives 1 << 8 | 2 = 258. Empty input gives 0, and more than
// eight bytes would push the leading ones out.
std::uint64_t big_endian(base::ByteView b) {
  std::uint64_t v = 0;
  for (std::uint8_t x : b) v = v << 8 | x;
  return v;
}

// A generation built over `container`, the container with it, and its header.
struct Appended {
  BuiltGeneration built;
  base::Bytes bytes;
  // Read back out of `bytes`, not taken from `built`, so the tests see what a reader would see.
  GenerationHeader header;
};

// A refused write is recorded as a test failure and gives back a default Appended. The other steps
// use value() and throw on an error.
Appended append_to(const base::Bytes& container, const GenerationRequest& request) {
  testing::MemoryFile file(container);
  Appended a;
  auto built = write_visual_document(request, open_container(file).value());
  EXPECT_TRUE(built) << built.error().display();
  if (!built) return a;
  a.built = std::move(*built);
  a.bytes = container;
  a.bytes.insert(a.bytes.end(), a.built.bytes.begin(), a.built.bytes.end());
  // The last eight bytes of the file are the trailer's big-endian offset of the newest header.
  a.header = read_generation_header(a.bytes, big_endian(base::ByteView(a.bytes).last(8))).value();
  return a;
}

primitives::Blake3Digest digest(base::ByteView bytes) { return primitives::blake3(bytes); }

// Takes the bytes by value and returns the changed copy, so the caller's header keeps its hashes
// and can be blanked again in another way.
base::Bytes zeroed(base::Bytes bytes, const SlotLocation& slot) {
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(slot.offset), slot.len, 0);
  return bytes;
}

// A section with a name and no fields, which gives an entry with an empty body.
GenerationSection bare_section(std::string name) { return GenerationSection{QxdSection(std::move(name)), std::nullopt}; }

TEST(WriteVisualDocument, IndexesTheWholeDocument) {
  const base::Bytes& gen0 = first_generation();
  const GenerationHeader first = read_generation_header(gen0, 0).value();
  const std::vector<std::string> first_names = entry_names(first.header.toc);
  std::vector<std::string> without_foreign = first_names;
  std::erase(without_foreign, "foreign");
  // A rewritten section loses its old place and is listed after the carried entries: capture, x
  // becomes x, capture.
  std::vector<std::string> capture_last = first_names;
  std::erase(capture_last, "capture");
  capture_last.push_back("capture");
  VisualDocument edited = small_document();
  edited.capture->make = "Other";

  struct Case {
    const char* name;
    GenerationRequest request;
    std::vector<std::string> names;
  };
  // Entry names are compared in order. Asking to drop a name that is not there is not an error and
  // changes nothing.
  const Case cases[] = {
      {"nothing new", testing::request_of({}), first_names},
      {"a dropped name that matches nothing", testing::request_of({}, {"nothing"}), first_names},
      {"a dropped entry", testing::request_of({}, {"foreign"}), without_foreign},
      {"a rewritten section", testing::request_of({testing::written_section(edited, "capture")}), capture_last},
  };
  for (const Case& c : cases) {
    const Appended a = append_to(gen0, c.request);
    const TocList& toc = a.header.header.toc;
    EXPECT_EQ(entry_names(toc), c.names) << c.name;
    // Labels, then where the generation lies: the trailer names the header, whose
    // file length is the file's after the append.
    EXPECT_EQ(label_u64(toc, "gen"), 1u) << c.name;
    EXPECT_EQ(label_u64(toc, "start"), gen0.size()) << c.name;
    // The previous header is that of the first document, which lies at offset 0.
    EXPECT_EQ(label_u64(toc, "prev"), 0u) << c.name;
    // The recorded hash covers just the header's declared bytes, not the bodies behind it.
    const auto first_hash = digest(base::ByteView(gen0).first(first.declared_length));
    EXPECT_TRUE(std::ranges::equal(*entry(toc, "prev")->hash->to_value().bytes_payload(), first_hash)) << c.name;
    EXPECT_EQ(a.header.header.file_length, a.bytes.size()) << c.name;
    // The file ends with the header followed by a trailer of 16 bytes.
    EXPECT_EQ(a.header.offset + a.header.declared_length + 16, a.bytes.size()) << c.name;
    EXPECT_EQ(a.built.start, gen0.size()) << c.name;
    if (c.request.sections.empty()) {
      EXPECT_EQ(a.header.offset, gen0.size()) << c.name << ": a header and a trailer only";
    }
    // Every entry of the first document stays where its body lies; an offset of 0
    // there named the end of its header.
    for (const TocEntry& e : first.header.toc) {
      // Dropped entries are skipped because the lookup finds nothing; capture is skipped because
      // one case writes it anew at another offset.
      if (auto now = entry(toc, e.name); now && e.name != "capture") {
        EXPECT_EQ(now->offset, e.offset == 0 ? first.end : e.offset) << c.name << " " << e.name;
        EXPECT_EQ(now->size, e.size) << c.name << " " << e.name;
      }
    }
    // The provenance hash covers the new bytes and the header with both slots
    // empty; the rolling hash the same with the provenance hash in place.
    const base::ByteView new_bytes = base::ByteView(a.bytes).subspan(gen0.size(), a.header.offset - gen0.size());
    // A copy of the header as stored, with both hashes filled in; the blanked versions below are
    // derived from it.
    const base::Bytes header(a.header.bytes.begin(), a.header.bytes.end());
    const auto& slots = a.header.header.slots;
    ASSERT_TRUE(slots.rolling) << c.name;
    const base::Bytes both_empty = zeroed(zeroed(header, slots.provenance), *slots.rolling);
    primitives::Blake3 hp;
    // The provenance hash starts with a fixed text in front of the data, which the rolling hash
    // does not have, so the two differ in more than the slot contents.
    hp.update(base::as_bytes("qxd/gen/v1")).update(new_bytes).update(both_empty);
    primitives::Blake3 hb;
    // Only the rolling slot is blanked here. The provenance hash must therefore be final before
    // the rolling hash is computed; changing it afterwards would invalidate the rolling hash.
    hb.update(new_bytes).update(zeroed(header, *slots.rolling));
    EXPECT_TRUE(std::ranges::equal(base::ByteView(header).subspan(slots.provenance.offset, 32), hp.finalize())) << c.name;
    EXPECT_TRUE(std::ranges::equal(base::ByteView(header).subspan(slots.rolling->offset, 32), hb.finalize())) << c.name;
  }
}

TEST(WriteVisualDocument, NewSectionsAndEntriesAreHashedWhereTheyLie) {
  const base::Bytes& gen0 = first_generation();
  // Covers three kinds of new content: a section with fields, a section without any, and a raw
  // entry of three bytes with a key.
  GenerationRequest r = testing::request_of({testing::written_section(small_document(), "visual"), bare_section("mark")});
  const QxdType key = QxdType::bytes(Kind::ke, base::Bytes(32, 7));
  r.entries = {GenerationEntry{"blob", {1, 2, 3}, key}};
  const Appended a = append_to(gen0, r);
  const TocList& toc = a.header.header.toc;
  for (std::string_view name : {"visual", "mark", "blob"}) {
    const auto e = entry(toc, name);
    ASSERT_TRUE(e) << name;
    ASSERT_TRUE(e->hash) << name;
    // For "mark" the size is 0, so the body is an empty span and the wanted hash is that of no
    // bytes.
    const base::ByteView body = base::ByteView(a.bytes).subspan(e->offset, e->size);
    EXPECT_TRUE(std::ranges::equal(*e->hash->to_value().bytes_payload(), digest(body))) << name;
  }
  // The first new body starts exactly where the old container ended, with no gap.
  EXPECT_EQ(entry(toc, "visual")->offset, gen0.size());
  EXPECT_EQ(entry(toc, "visual")->count, 3u);
  // A raw entry has bytes but no fields to count.
  EXPECT_EQ(entry(toc, "blob")->count, 0u);
  EXPECT_EQ(entry(toc, "blob")->key->to_value(), key);
  const base::ByteView blob = base::ByteView(a.bytes).subspan(entry(toc, "blob")->offset, 3);
  EXPECT_EQ(base::Bytes(blob.begin(), blob.end()), (base::Bytes{1, 2, 3}));
  // A section without fields has no body; carried on, it is a hashed label.
  EXPECT_EQ(entry(toc, "mark")->size, 0u);
  // Appending nothing more makes generation 2, which has to carry the three new entries on.
  const Appended next = append_to(a.bytes, testing::request_of({}));
  const auto carried = entry(next.header.header.toc, "mark");
  ASSERT_TRUE(carried);
  // With no body left to point at, the carried label loses its offset but keeps the hash of empty
  // input.
  EXPECT_EQ(carried->offset, 0u);
  EXPECT_TRUE(std::ranges::equal(*carried->hash->to_value().bytes_payload(), digest({})));
  EXPECT_EQ(label_u64(next.header.header.toc, "gen"), 2u);
  EXPECT_EQ(label_u64(next.header.header.toc, "prev"), a.header.offset);
  // The walk goes from generation 2 through generation 1 to the first document and returns where
  // that document ends.
  EXPECT_EQ(walk_generations(ByteSource::memory(next.bytes), next.header), gen0.size());
}

TEST(WriteVisualDocument, OneChangedByteOfABodyChangesBothHashes) {
  VisualDocument one = small_document();
  VisualDocument other = small_document();
  // The same length as "Acme", so no size or offset in the header moves and the difference lies in
  // the body's content.
  other.capture->make = "Acmf";
  const Appended a = append_to(first_generation(), testing::request_of({testing::written_section(one, "capture")}));
  const Appended b = append_to(first_generation(), testing::request_of({testing::written_section(other, "capture")}));
  EXPECT_NE(a.header.header.provenance_hash.to_value(), b.header.header.provenance_hash.to_value());
  EXPECT_NE(a.header.header.rolling_hash->to_value(), b.header.header.rolling_hash->to_value());
}

TEST(WriteVisualDocument, LabelsThatWouldNotReadAgainAreRefused) {
  testing::MemoryFile file(first_generation());
  GenerationRequest r = testing::request_of({});
  // The é takes two bytes in UTF-8, both outside ASCII. The label is refused when writing, before
  // any bytes are handed out.
  r.action = "r\xC3\xA9glage";
  const auto built = write_visual_document(r, open_container(file).value());
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().display(), "header: the label 'r\xC3\xA9glage' must be ASCII");
}

TEST(WriteVisualDocument, AFileOfUnknownSizeIsRefused) {
  testing::MemoryFile file(first_generation());
  const OpenContainer c = open_container(file).value();
  // Set after opening, so the container opens normally and the failure arises in the writer. It
  // also shows that the container goes on using `file`, which must outlive it.
  file.size_unknown = true;
  const auto built = write_visual_document(testing::request_of({}), c);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), ContainerError(SourceError(SourceError::Io{"the document's size cannot be read"})));
}

class AppendDocument : public base::testing::SandboxTest {
 protected:
  // The sandbox exists only from SetUp on: a path made before it would name a
  // file in the working folder, shared by every test process.
  void SetUp() override {
    SandboxTest::SetUp();
    path_ = root() / "photo.qxd";
  }
  // Opens the path afresh on each call, so it returns what the file holds at that moment. A file
  // that cannot be opened reads as empty.
  base::Bytes file_bytes() const {
    std::ifstream in(path_, std::ios::binary);
    return base::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::filesystem::path path_;
};

TEST_F(AppendDocument, TheLockIsHeldFromTheFirstReadUntilClosed) {
  testing::write_file(path_, first_generation());
  // A separate open is needed: flock locks belong to the open file description, so a duplicate of
  // the appender's descriptor would share its lock rather than compete for it.
  const int other = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  {
    auto appender = DocumentAppender::open(path_);
    ASSERT_TRUE(appender) << appender.error().display();
    // LOCK_NB makes the attempt fail at once while the lock is taken; without it the test would
    // hang here.
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(appender->append(testing::request_of({})));
    // Append must not release the lock; only the end of the scope, which destroys the appender,
    // does.
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  }
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
}

TEST_F(AppendDocument, ASecondWriterWaitsAndBuildsOnTheFirst) {
  testing::write_file(path_, first_generation());
  auto opened = DocumentAppender::open(path_);
  ASSERT_TRUE(opened);
  // Held in an optional so that reset() can destroy the appender, and so release the lock, while
  // the test goes on.
  std::optional<DocumentAppender> first(std::move(*opened));
  std::expected<void, ContainerError> second_result;
  // The first appender already holds the lock when this thread starts, so open can only succeed
  // after reset(), whichever thread runs first.
  std::thread second([&] {
    auto appender = DocumentAppender::open(path_);
    second_result = appender ? appender->append(testing::request_of({})) : std::unexpected(appender.error());
  });
  ASSERT_TRUE(first->append(testing::request_of({})));
  first.reset();  // closes the file, and with it the lock
  // The join must come before second_result is read, since the other thread writes it.
  second.join();
  ASSERT_TRUE(second_result) << second_result.error().display();
  const base::Bytes bytes = file_bytes();
  const auto newest = locate_newest_generation(ByteSource::memory(bytes)).value();
  // Generation 2 proves that the second writer read the file after the first had finished. Had it
  // read earlier, it would have built another generation 1.
  EXPECT_EQ(label_u64(newest.header.toc, "gen"), 2u);
  EXPECT_EQ(walk_generations(ByteSource::memory(bytes), newest), first_generation().size());
}

TEST_F(AppendDocument, ASizeChangedUnderTheWriterIsRefused) {
  testing::write_file(path_, first_generation());
  auto appender = DocumentAppender::open(path_);
  ASSERT_TRUE(appender);
  { std::ofstream(path_, std::ios::binary | std::ios::app) << "stray"; }
  // flock is advisory, so the plain stream above could add its five bytes despite the lock. The
  // appender notices that the size is no longer the one it opened with.
  const auto r = appender->append(testing::request_of({}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "io: the document changed while its generation was built");
  base::Bytes want = first_generation();
  want.insert(want.end(), {'s', 't', 'r', 'a', 'y'});
  // The refused append leaves the file alone: the stray bytes are neither cut off nor followed by
  // a generation.
  EXPECT_EQ(file_bytes(), want);
}

TEST_F(AppendDocument, AStaleTailIsCutBackBeforeTheNextGeneration) {
  const base::Bytes gen1 = testing::with_generation(first_generation(), testing::request_of({}));
  base::Bytes stale = gen1;
  // Seven extra bytes push the trailer away from the end of the file, so the last eight bytes no
  // longer give a header offset.
  stale.insert(stale.end(), {1, 2, 3, 4, 5, 6, 7});
  testing::write_file(path_, stale);
  {
    auto appender = DocumentAppender::open(path_);
    ASSERT_TRUE(appender) << appender.error().display();
    EXPECT_EQ(appender->container().generation, 1u);
    ASSERT_TRUE(appender->append(testing::request_of({})));
  }
  const base::Bytes bytes = file_bytes();
  // Also makes sure that `bytes` is long enough for the prefix comparison below.
  ASSERT_GT(bytes.size(), gen1.size());
  EXPECT_TRUE(std::equal(gen1.begin(), gen1.end(), bytes.begin()));
  const auto newest = locate_newest_generation(ByteSource::memory(bytes)).value();
  EXPECT_EQ(label_u64(newest.header.toc, "gen"), 2u);
  // The new generation starts at gen1.size(), not seven bytes later, so the tail was removed and
  // not built upon.
  EXPECT_EQ(label_u64(newest.header.toc, "start"), gen1.size());
  EXPECT_EQ(newest.header.file_length, bytes.size());
}

}  // namespace
}  // namespace qxd
