// Built documents are stored and signed: the bytes the builder writes for a table
// of shapes (hash slots filled or not, signer, eggs, table-of-contents extras,
// a header past 255 bytes, a large raw section) are pinned by their digest.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/encoding.hpp"
#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "qxd/egg_list.hpp"

namespace qxd {
namespace {

// A default builder takes its creation time from a clock, which would change the digest from run
// to run, so the cases start without a time and set a fixed one.
QxdBuilder at_time(std::int64_t ticks) {
  auto b = QxdBuilder::without_creation_time();
  b.with_creation_time(QxdType::e(OrvenTime::e6(ticks)));
  return b;
}

// The field name "val" is repeated with values of different kinds, so the digests also depend on
// repeated fields keeping their order.
QxdSection log_like() {
  QxdSection s("log");
  s.add_value("lvl", QxdType::u(2));
  s.add_value("msg", QxdType::x("CHAT: sent {} bytes to {} (skew {})"));
  s.add_value("val", QxdType::u(77));
  s.add_value("val", QxdType::x("peer 7f3a91"));
  s.add_value("val", QxdType::i(-12));
  s.add_value("val", QxdType::f6(0.25));
  return s;
}

TEST(BuilderPinned, DocumentBytesAreFixed) {
  struct Case {
    const char* name;
    std::function<QxdBuilder()> make;
    std::size_t size;
    const char* digest;
  };
  // Each entry makes its own builder when it is called, because building consumes it. A changed
  // size or digest means that newly written documents differ from stored ones, even if they still
  // parse.
  const Case cases[] = {
      {"bare", [] { return QxdBuilder::without_creation_time(); }, 92, "8d12e42e0cc209dc317ff0b481f9f13921a52dbc4756af2405a7a91c4acaa174"},
      {"log record",
       [] {
         auto b = at_time(1'234'567'890'123);
         b.add_section(log_like());
         return b;
       },
       241, "aa011976c2a0b9c783ccc7096db06496ddefc3758a9b5bfbcf0e6c8e69be0bbe"},
      {"float time",
       [] {
         auto b = QxdBuilder::without_creation_time();
         // Apart from the time this is the case above; the float-backed time brings the total from
         // 241 to 242 bytes.
         b.with_creation_time(QxdType::e(OrvenTime::f6(12.5)));
         b.add_section(log_like());
         return b;
       },
       242, "1287b02088f3ebacd871fb9e3df49719ea5d0d3bee689ddc1e1d507533f4a065"},
      {"signer",
       [] {
         auto b = at_time(5);
         b.with_signer(QxdType::bytes(Kind::ke, base::Bytes(32, 0x11)));
         // A signature value inside a section body, besides the one the signer reserves in the
         // header, pins how the provenance hash treats such values in the data.
         b.add_section_fields("s", {{"a", QxdType::u3(1)}, {"g", QxdType::bytes(Kind::ge, base::Bytes(64, 0x55))}});
         return b;
       },
       276, "581cd6380e7f06b30ee5f22afb5cb824a52e0fb153ae24254abc965b82bbd775"},
      {"eggs",
       [] {
         auto b = at_time(6);
         const EggSlot slots[] = {{1, 64}, {7, 100}};
         b.with_eggs(QxdType::bytes(Kind::ke, base::Bytes(32, 0x22)), slots);
         b.add_section_fields("s", {{"a", QxdType::a("text")}});
         return b;
       },
       318, "8bb24293b24cadf80374eaeffbe1df9831dab3717b0ce1bc9442b9200a5d22ff"},
      {"given hashes",
       [] {
         auto b = at_time(7);
         Digest32 given;
         given.fill(0x42);
         b.signer_pubkey = QxdType::bytes(Kind::ke, base::Bytes(32, 1));
         b.signature = SignatureSlot{QxdType::bytes(Kind::ge, base::Bytes(64, 7)), base::Bytes(64, 7)};
         b.add_rolling_hash = false;
         // The digest handed in is stored unchanged, so these 200 bytes hold a provenance hash
         // that was not computed from them.
         b.with_provenance_hash(given).add_section_fields("s", {{"a", QxdType::u3(1)}});
         return b;
       },
       200, "5f01aa5f0e3776f52975b9efde1b26ec69df1940a52c9eed19e5a0f4f263dfc9"},
      {"toc extras",
       [] {
         auto b = at_time(8);
         b.hash_all_sections = true;
         b.add_section_fields("a", {{"x", QxdType::u3(1)}, {"sig", QxdType::bytes(Kind::ge, base::Bytes(64, 3))}});
         // A section without a body, a section with an extra table value and two raw sections sit
         // together here, with their own hash flags mixed while hash_all_sections is on.
         b.sections.push_back(BuilderSection{QxdSection("b"), QxdType::u3(7), false});
         b.sections.push_back(BuilderSection{log_like(), QxdType::a("extra"), true});
         b.raw_sections.push_back(RawSection{"r", {5, 6}, QxdType::a("note"), false});
         b.raw_sections.push_back(RawSection{"raw.hashed", base::Bytes(300, 9), std::nullopt, true});
         b.header_fields.push_back(QxdField{"meta", {QxdType::u3(2), QxdType::x("header text")}});
         Digest32 avatar;
         avatar.fill(0xA7);
         b.avatar_id = avatar;
         return b;
       },
       952, "cbb85b87028799a244f6868400b9435ee4937375dc321bc25cd1f9baa5bde0c3"},
      {"header past 255 bytes",
       [] {
         auto b = at_time(9);
         // The names alone take 10 * 9 + 30 * 10 = 390 bytes, which puts the header past 255. The
         // values run from 0 to 39000, so their encoded widths differ too.
         for (int i = 0; i < 40; ++i) {
           QxdSection s("section_" + std::to_string(i));
           s.add_value("v", QxdType::u(static_cast<std::uint64_t>(i) * 1000));
           b.add_section(std::move(s));
         }
         return b;
       },
       1733, "91d8b7c3506ba3569a5f3b9c67d2988b058981a221c116b6180b96877c27ac13"},
      {"large raw section",
       [] {
         auto b = at_time(10);
         base::Bytes big(70'000);
         // i * 31 alone repeats every 256 bytes, which would make all large blocks alike. The
         // shifted term adds one more every 512 bytes: byte 0 is 0 and byte 512 is 1, so misplaced
         // blocks show in the digest.
         for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
         b.add_section(log_like());
         b.add_raw_section("blob", std::move(big));
         return b;
       },
       70269, "e19c02793af343fe2f3af58a67f5320585de4245d5538b084dfec95897adafeb"},
  };
  for (const Case& c : cases) {
    auto doc = c.make().build();
    // The document is dereferenced below, so a failed build has to end the test here.
    ASSERT_TRUE(doc) << c.name << ": " << doc.error();
    // The size is compared separately, so a failure shows whether the layout changed length or
    // just its content.
    EXPECT_EQ(doc->size(), c.size) << c.name;
    EXPECT_EQ(base::to_hex(primitives::blake3(*doc)), c.digest) << c.name;
  }
}

}  // namespace
}  // namespace qxd
