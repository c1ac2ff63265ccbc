// Mutated documents through every reader: no crash (ASan watches), and no single
// allocation far beyond the input's size.

#include <gtest/gtest.h>

#include "allocation_watch.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"

namespace qxd {
namespace {

// Lays out a document by hand: magic, header values, one field for the section "msg", the closing
// '>' and then the section body. The body mixes tensors, text, a vector and an address so that
// mutations reach many value parsers. It has to stay readable, as the test below asserts before it
// mutates anything.
Bytes seed_document() {
  Bytes d(qxd_magic, qxd_magic + 4);
  auto add = [&](const QxdType& v) {
    Bytes b = v.encode();
    d.insert(d.end(), b.begin(), b.end());
  };
  add(QxdType::z(9));
  add(QxdType::y(9));
  add(QxdType::b(0));
  add(QxdType::e(OrvenTime::e6(12345)));
  add(QxdType::bytes(Kind::hp, Bytes(32, 0)));
  Bytes f = QxdField{"msg", {QxdType::o(0), QxdType::b(40), QxdType::n(6)}}.encode();
  d.insert(d.end(), f.begin(), f.end());
  d.push_back('>');
  QxdSection s("msg");
  s.add_value("t", QxdType::tensor(Tensor({2, 2}, std::vector<float>{1, 2, 3, 4})));
  s.add_value("x", QxdType::x("hello \xE4\xB8\xAD"));
  s.add_value("v", QxdType::vector(std::vector<std::uint16_t>{1, 2, 3}));
  s.add_value("p", QxdType::p(BitPackedTensor{12, {2}, {1, 2, 3}}));
  s.add_value("w", QxdType::wa(WaAddress{"a", std::nullopt, "b", std::nullopt, std::nullopt, std::nullopt}));
  s.add_field("q", {QxdType::strided(StridedTensor({2}, {1}, std::vector<std::int8_t>{1, 2})), QxdType::na(1, "h", 80)});
  Bytes body = encode_section_bytes(s);
  d.insert(d.end(), body.begin(), body.end());
  return d;
}

TEST(Mutation, ReadersSurviveMutatedDocuments) {
  const Bytes seed = seed_document();
  {
    // Build the text tables once, outside the watch.
    auto h = QxdHeader::parse(seed);
    ASSERT_TRUE(h) << h.error();
    auto all = parse_toc_sections(h->toc, seed, h->header_length);
    ASSERT_TRUE(all) << all.error();
  }
  // The fixed starting state makes a failing round repeatable. It must not be zero, because the
  // shifts and xors below would then return zero for ever.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // Brackets, separators, marker letters and width digits are favoured because they change how the
  // following bytes are parsed; random bytes seldom hit them.
  const std::uint8_t interesting[] = {0x00, 0xFF, '3', '4', '5', '6', '7', '8', '(', ')', '[', ']', ':', ',', '>',
                                      't', 'n', 'u', 'x', 'p', 'q', 'w', 'h', 0x7F, 0x80};
  for (int round = 0; round < 4000; ++round) {
    Bytes doc = seed;
    int edits = 1 + static_cast<int>(next() % 4);
    for (int e = 0; e < edits; ++e) {
      std::size_t at = next() % doc.size();
      switch (next() % 4) {
        case 0: doc[at] = static_cast<std::uint8_t>(next()); break;
        case 1: doc[at] = interesting[next() % sizeof interesting]; break;
        case 2: doc.erase(doc.begin() + static_cast<std::ptrdiff_t>(at)); break;
        default: doc.resize(at + 1); break;  // truncate
      }
      // Erasing can remove the last byte, and the next edit would then take a remainder by zero.
      // Truncation always leaves at least one byte.
      if (doc.empty()) doc.push_back('<');
    }
    std::size_t largest = 0;
    {
      // The watch lives only in this block, so the assertion's own strings are not measured.
      testing::AllocationWatch watch;
      auto h = QxdHeader::parse(doc);
      // The table of contents exists only when the header was parsed, so both section readers
      // depend on it.
      if (h) {
        (void)parse_toc_sections(h->toc, doc, h->header_length);
        (void)QxdSection::parse_at(h->toc, doc, h->header_length);
      }
      // Starting at offsets 0, 7, 14 and so on drops the parsers into the middle of values, even
      // when the header is unreadable.
      for (std::size_t start = 0; start < doc.size(); start += 7) {
        std::size_t pos = start;
        (void)QxdType::parse(doc, pos);
        // The first parse may have moved pos, so it is set back for the second.
        pos = start;
        (void)QxdSection::parse(doc, pos);
      }
      // Read while the watch is still alive. For a document of 300 bytes the limit below is 64 *
      // 300 + 4096 = 23296.
      largest = watch.largest();
    }
    // Decoded text may take up to 4 output bytes per 3 input bits and values are
    // held in native form, so allow a small multiple (plus fixed overhead).
    ASSERT_LE(largest, 64 * doc.size() + 4096) << "round " << round;
  }
}

}  // namespace
}  // namespace qxd
