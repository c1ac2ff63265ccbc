/*
 * Checks how the newest generation of a container is found and how its chain of headers is
 * followed back to the first document. The containers are put together by hand: each later header
 * records the offset and BLAKE3 hash of the one before it, and a trailer behind it names its own
 * offset. Tails, lengths and hashes are then damaged to see whether the search falls back to an
 * earlier generation or the walk stops with a mismatch. A simulated file of over a gigabyte bounds
 * how much a search may read at once.
 */
#include "qxd/container/generations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "generation_fixture.hpp"
#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"

namespace qxd {
namespace {

// The two vectors run in parallel, indexed by generation number. Both must already hold generation
// 0 before another is appended, because the new header links to their last elements.
struct Chain {
  base::Bytes bytes;
  std::vector<std::uint64_t> headers;  // offset of each generation's header
  std::vector<std::uint64_t> lengths;  // its length
};

// Eight offset bytes follow the magic, most significant first: 258 ends in 01 02 after six zero
// bytes. The offset is written unchecked, so a test may point it at anything.
void add_trailer(base::Bytes& out, std::uint64_t header_offset) {
  out.insert(out.end(), kTrailerMagic.begin(), kTrailerMagic.end());
  for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(header_offset >> (8 * i)));
}

// Generation 0 is a built document; each later one a 12-byte body, its header and
// its trailer. `body` may hold a magic.
void append_generation_to(Chain& c, const base::Bytes& body = base::Bytes(12, 0xAA), std::int64_t l_skew = 0) {
  // The number of headers so far is the next generation's number: with only the first document
  // present it is 1.
  const std::uint32_t gen = static_cast<std::uint32_t>(c.headers.size());
  const std::uint64_t start = c.bytes.size();
  c.bytes.insert(c.bytes.end(), body.begin(), body.end());
  const std::uint64_t at = c.bytes.size();
  GenerationLabels l = testing::labels(gen, start);
  l.prev = c.headers.back();
  // Hashes the previous header as it stands in the file, so that header must be final by now; any
  // later change to it breaks the link.
  l.prev_hash = primitives::blake3(base::ByteView(c.bytes).subspan(c.headers.back(), c.lengths.back()));
  const std::vector<CarriedEntry> entries = {CarriedEntry{"body" + std::to_string(gen), start, body.size(), 1,
                                                          std::nullopt, std::nullopt, std::nullopt, {}}};
  // The header adds its own size to this value, giving the file length after the 16-byte trailer.
  // The detour through a signed type lets l_skew be negative: -1 makes the header claim one byte
  // less than the file has.
  const base::Bytes h = testing::settled_generation_header(l, entries, static_cast<std::uint64_t>(static_cast<std::int64_t>(at + 16) + l_skew));
  c.bytes.insert(c.bytes.end(), h.begin(), h.end());
  add_trailer(c.bytes, at);
  // Recorded only after the link was made from back(); done earlier, the generation would name
  // itself as its predecessor.
  c.headers.push_back(at);
  c.lengths.push_back(h.size());
}

// chain_of(0) is the first document alone. Tests use its size as the end of the first document in
// longer chains, so repeated calls must build it to the same length.
Chain chain_of(int appended) {
  Chain c;
  QxdBuilder b = QxdBuilder::without_creation_time();
  b.add_section_fields("visual", {{"tracks", QxdType::a("b0")}});
  c.bytes = b.build().value();
  c.headers = {0};
  c.lengths = {QxdHeader::parse(c.bytes).value().header_length};
  for (int i = 0; i < appended; ++i) append_generation_to(c);
  return c;
}

// The magic and then eight bytes of 0x11, twelve in total like the default body: it looks like the
// start of a header but cannot be read as one.
base::Bytes magic_body() {
  base::Bytes body(std::begin(qxd_magic), std::end(qxd_magic));
  body.resize(12, 0x11);
  return body;
}

TEST(Generations, TheNewestIsFoundAndTheChainWalksBack) {
  struct Case {
    const char* name;
    base::Bytes bytes;
    std::uint64_t newest;  // the offset of the header found
  };
  const Chain two = chain_of(2);
  const std::uint64_t first_end = chain_of(0).bytes.size();
  Chain magic = chain_of(0);
  append_generation_to(magic, magic_body());
  append_generation_to(magic);
  Chain short_l = chain_of(1);
  append_generation_to(short_l, base::Bytes(12, 0xAA), -1);
  base::Bytes garbage = two.bytes;
  garbage.insert(garbage.end(), {1, 2, 3, 4, 5, 6, 7});
  // Removes exactly the last trailer. Generation 2's header is still complete, but the file length
  // it declares now lies 16 bytes past the end, so generation 1 is the newest that fits.
  base::Bytes cut = two.bytes;
  cut.resize(cut.size() - 16);
  const Case cases[] = {
      {"through the trailer", two.bytes, two.headers[2]},
      {"a garbage tail", garbage, two.headers[2]},
      {"the second trailer cut", cut, two.headers[1]},
      {"a magic in a body", magic.bytes, magic.headers[2]},
      {"l one byte short", short_l.bytes, short_l.headers[1]},
      {"no generations", chain_of(0).bytes, 0},
  };
  for (const Case& c : cases) {
    const auto g = locate_newest_generation(ByteSource::memory(c.bytes));
    ASSERT_TRUE(g) << c.name << ": " << g.error().display();
    EXPECT_EQ(g->offset, c.newest) << c.name;
    const auto end = walk_generations(ByteSource::memory(c.bytes), *g);
    ASSERT_TRUE(end) << c.name << ": " << end.error().display();
    // Whichever generation is newest, the walk ends at the same place, the end of the first
    // document.
    EXPECT_EQ(*end, first_end) << c.name;
  }
}

TEST(Generations, AFlippedByteOfAnOlderHeaderBreaksTheChainThere) {
  Chain c = chain_of(2);
  // "test" in generation 1's tool label becomes "tesu": the header still reads.
  const auto at = std::search(c.bytes.begin() + static_cast<std::ptrdiff_t>(c.headers[1]), c.bytes.end(),
                              std::begin("test"), std::end("test") - 1);
  ASSERT_NE(at, c.bytes.end());
  // The change keeps the length, so the header of generation 1 still parses and just its hash
  // differs.
  at[3] = 'u';
  // Generation 2 is untouched, so the search succeeds; the damage shows only when the walk
  // compares the older header with the recorded hash.
  const auto newest = locate_newest_generation(ByteSource::memory(c.bytes));
  ASSERT_TRUE(newest);
  const auto end = walk_generations(ByteSource::memory(c.bytes), *newest);
  ASSERT_FALSE(end);
  // The error names the older generation and its offset, not generation 2, which holds the
  // recorded hash.
  EXPECT_EQ(end.error(), ContainerError(ContainerError::GenerationMismatch{1, c.headers[1]}));
  EXPECT_EQ(end.error().display(),
            "generation 1: the header at " + std::to_string(c.headers[1]) + " does not match the hash its successor recorded");
}

// Generation 1 over `first` with a header written by hand, so that its `prev`
// value may hold any hash: magic, z, y, b, l, hp, n, gen, start, prev, ">".
base::Bytes linked_to(const base::Bytes& first, QxdType prev_hash) {
  const std::uint64_t at = first.size();
  // The header contains its own length, so it is encoded repeatedly: each round writes the size of
  // the round before, starting from 0. A larger number may take more bytes and so need another
  // round; the loop ends once the written length equals the real one.
  std::uint64_t length = 0;
  for (;;) {
    base::Bytes h(std::begin(qxd_magic), std::end(qxd_magic));
    QxdType::z(qxd_format_version).encode_into(h);
    QxdType::y(qxd_format_version).encode_into(h);
    QxdType::b(length).encode_into(h);
    // Counts the first document, this header and the trailer added after it.
    QxdType::l(at + length + 16).encode_into(h);
    append_hash_placeholder(h, 'p');
    QxdType::n(3).encode_into(h);
    QxdField{"gen", {QxdType::u(1)}}.encode_into(h);
    QxdField{"start", {QxdType::u(at)}}.encode_into(h);
    QxdField{"prev", {QxdType::u(0), prev_hash}}.encode_into(h);
    h.push_back('>');
    if (h.size() == length) {
      base::Bytes out = first;
      out.insert(out.end(), h.begin(), h.end());
      add_trailer(out, at);
      return out;
    }
    length = h.size();
  }
}

TEST(Generations, ThePreviousHeaderIsNamedByAnyHashOf32Bytes) {
  const Chain first = chain_of(0);
  const auto h = primitives::blake3(base::ByteView(first.bytes).first(first.lengths[0]));
  const base::Bytes right(h.begin(), h.end());
  // Correct but for its missing last byte, so this case fails on length alone.
  base::Bytes short_hash = right;
  short_hash.pop_back();
  struct Case {
    const char* name;
    QxdType prev_hash;
    std::optional<ContainerError> want;  // nothing: the walk reaches generation 0
  };
  const std::uint64_t at = first.bytes.size();
  // The two failures are reported in different places. A hash of the wrong length is blamed on
  // generation 1, whose label is unusable; a full-length hash that does not match is blamed on
  // generation 0, the header it was compared with.
  const Case cases[] = {
      {"hb", QxdType::bytes(Kind::hb, right), std::nullopt},
      {"hp", QxdType::bytes(Kind::hp, right), std::nullopt},
      {"hs", QxdType::bytes(Kind::hs, right), std::nullopt},
      {"31 bytes", QxdType::bytes(Kind::hb, short_hash), ContainerError::GenerationMismatch{1, at}},
      {"another header's hash", QxdType::bytes(Kind::hb, base::Bytes(32, 9)), ContainerError::GenerationMismatch{0, 0}},
  };
  for (const Case& c : cases) {
    const base::Bytes bytes = linked_to(first.bytes, c.prev_hash);
    const ByteSource source = ByteSource::memory(bytes);
    const auto newest = locate_newest_generation(source);
    ASSERT_TRUE(newest) << c.name;
    EXPECT_EQ(newest->offset, at) << c.name;
    const auto end = walk_generations(source, *newest);
    if (c.want) {
      ASSERT_FALSE(end) << c.name;
      EXPECT_EQ(end.error(), *c.want) << c.name;
    } else {
      // Generation 1 begins right behind the first document, so the end of the walk equals the
      // offset of its header.
      EXPECT_EQ(end, at) << c.name;
    }
  }
}

TEST(Generations, ATinyFileIsReadFromItsStart) {
  base::Bytes tiny = chain_of(0).bytes;
  // Seven bytes cannot hold the whole header, so neither the trailer's offset 0 nor a search from
  // the start finds a readable one. With the 16-byte trailer the file has 23 bytes.
  tiny.resize(7);
  add_trailer(tiny, 0);
  ASSERT_EQ(tiny.size(), 23u);
  const auto g = locate_newest_generation(ByteSource::memory(tiny));
  ASSERT_FALSE(g);
  EXPECT_TRUE(std::holds_alternative<ContainerError::Header>(g.error().value)) << g.error().display();
}

TEST(Generations, Labels) {
  const Chain c = chain_of(1);
  const auto g = read_generation_header(c.bytes, c.headers[1]).value();
  EXPECT_EQ(label_u64(g.header.toc, "gen"), 1u);
  EXPECT_EQ(label_u64(g.header.toc, "start"), chain_of(0).bytes.size());
  EXPECT_EQ(label_u64(g.header.toc, "prev"), 0u);
  // A label that holds text gives the same empty result as a name that is not in the toc.
  EXPECT_EQ(label_u64(g.header.toc, "tool"), std::nullopt);
  EXPECT_EQ(label_u64(g.header.toc, "missing"), std::nullopt);
}

// A large file made of a first document, then many magics that each declare a
// header of a gigabyte; it records the largest read.
class DeclaringFile final : public PositionedFile {
 public:
  // The prefix reaches just far enough for a reader to learn the declared header length; zeros
  // follow it.
  explicit DeclaringFile(base::Bytes first) : first_(std::move(first)) {
    prefix_.assign(std::begin(qxd_magic), std::end(qxd_magic));
    QxdType::z(qxd_format_version).encode_into(prefix_);
    QxdType::y(qxd_format_version).encode_into(prefix_);
    QxdType::b(kDeclared).encode_into(prefix_);
  }
  // The declared length fits in the file even from the last candidate, since the candidates cover
  // only 10,000 * 100 = 1,000,000 bytes behind the small first document. They cannot be ruled out
  // for reaching past the end.
  static constexpr std::uint64_t kDeclared = 1'000'000'000;
  static constexpr std::uint64_t kSize = 1'100'000'000;
  static constexpr std::uint64_t kEvery = 100;
  static constexpr std::uint64_t kCandidates = 10'000;

  std::optional<std::uint64_t> size() const override { return kSize; }
  // Makes up the requested bytes on the fly: zeros first, then the part of the first document in
  // range, then the candidate prefixes in range.
  std::expected<std::size_t, std::error_code> read_at(std::uint64_t offset, std::span<std::uint8_t> into) const override {
    largest = std::max<std::uint64_t>(largest, into.size());
    // Bytes left from the offset on: 100 bytes asked for at kSize - 10 give n = 10. The inner min
    // keeps the unsigned subtraction from wrapping when the offset is past the end, where n
    // becomes 0.
    const std::uint64_t n = std::min<std::uint64_t>(into.size(), kSize - std::min(offset, kSize));
    std::memset(into.data(), 0, n);
    const std::uint64_t base = first_.size();
    for (std::uint64_t i = 0; i < n && offset + i < base; ++i) into[i] = first_[offset + i];
    const std::uint64_t region_end = base + kCandidates * kEvery;
    // Starts at the candidate at or before the offset, as its prefix may reach into the range: an
    // offset of base + 250 gives k = 2, which lies at base + 200.
    for (std::uint64_t k = offset < base ? 0 : (offset - base) / kEvery; k < kCandidates; ++k) {
      const std::uint64_t at = base + k * kEvery;
      if (at >= offset + n || at >= region_end) break;
      for (std::size_t j = 0; j < prefix_.size(); ++j) {
        // Clips a prefix that begins before the range or runs beyond it.
        if (at + j >= offset && at + j < offset + n) into[at + j - offset] = prefix_[j];
      }
    }
    return static_cast<std::size_t>(n);
  }
  // Holds the largest size asked for, even if fewer bytes were returned; mutable because read_at
  // is const.
  mutable std::uint64_t largest = 0;

 private:
  base::Bytes first_;
  base::Bytes prefix_;
};

TEST(Generations, CandidatesDeclaringHugeHeadersAreNotRead) {
  const base::Bytes first = chain_of(0).bytes;
  DeclaringFile file(first);
  const auto g = locate_newest_generation(ByteSource::file(file));
  ASSERT_TRUE(g) << g.error().display();
  // The file ends in zeros, so no trailer helps, and with the candidates turned down the first
  // document is what remains.
  EXPECT_EQ(g->offset, 0u);
  // Reading even one declared header would have asked for a billion bytes at once.
  EXPECT_LE(file.largest, kScanWindow);
}

}  // namespace
}  // namespace qxd
