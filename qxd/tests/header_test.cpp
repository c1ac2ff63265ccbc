/*
 * Checks how a document's header and section bodies are read. The header parser takes magic,
 * versions and slots, then entries up to '>', and yields a header length and a table of entries;
 * the section readers use both to find bodies, with entry offsets counted from the header's end.
 * Most tests build bytes by hand through the helpers below and compare fields or exact error
 * texts. Others compare two readers of the same bytes, since the header's in-place entry reader
 * must agree with the general field reader in results and refusals.
 */
#include "base/testing/bytes.hpp"
#include "qxd/header.hpp"
#include "qxd/container/generation_header.hpp"
#include "qxd/egg_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_util.hpp"

namespace qxd {
namespace {

using testing::hex;

using base::testing::text;
using testing::add;

// Magic, z, y, b, hp and then `rest` (slots, entries, ">" and bodies).
Bytes document(std::uint64_t z, std::uint64_t y, const Bytes& rest) {
  Bytes d(qxd_magic, qxd_magic + 4);
  add(d, QxdType::z(z));
  add(d, QxdType::y(y));
  add(d, QxdType::b(0));
  add(d, QxdType::bytes(Kind::hp, Bytes(32, 0)));
  add(d, rest);
  return d;
}

// Encoding does not check the name, which lets later tests build entries and fields that the
// readers have to refuse.
Bytes entry(const char* name, std::vector<QxdType> values) { return QxdField{name, std::move(values)}.encode(); }

TEST(Header, ParsesSlotsAndEntries) {
  Bytes rest;
  add(rest, QxdType::n(2));
  add(rest, QxdType::bytes(Kind::ke, Bytes(32, 1)));
  add(rest, QxdType::bytes(Kind::ge, Bytes(64, 2)));
  add(rest, entry("msg", {QxdType::o(0), QxdType::b(10), QxdType::n(1), QxdType::bytes(Kind::hs, {1}), QxdType::u3(7)}));
  add(rest, entry("bare", {QxdType::b(5), QxdType::n(3)}));
  add(rest, text(">"));
  Bytes d = document(9, 9, rest);
  // Taken after the '>' was added, so header_length counts the closing bracket and gives the index
  // of the first byte behind the header.
  std::size_t before_gt = d.size();
  add(d, text("garbage after the header"));
  auto h = QxdHeader::parse(d);
  ASSERT_TRUE(h) << h.error();
  EXPECT_EQ(h->version, 9u);
  EXPECT_EQ(h->header_length, before_gt);
  ASSERT_TRUE(h->signer_pubkey);
  EXPECT_EQ(h->signer_pubkey->kind(), Kind::ke);
  ASSERT_TRUE(h->signature);
  ASSERT_EQ(h->toc.size(), 2u);
  EXPECT_EQ(h->toc[0].name, "msg");
  EXPECT_EQ(h->toc[0].size, 10u);
  EXPECT_EQ(h->toc[0].count, 1u);
  ASSERT_TRUE(h->toc[0].hash);
  // The hs value goes to the entry's own hash member, so only the u3 is left among the other
  // values.
  EXPECT_EQ(h->toc[0].other_values.size(), 1u);
  // No `o`: all three numbers are 0.
  EXPECT_EQ(h->toc[1].size, 0u);
  // The entry does hold b(5) and n(3), but without an offset there is no body to describe, and
  // both are dropped.
  EXPECT_EQ(h->toc[1].count, 0u);
}

// Entries past those the header keeps in place are kept too, in order, and each
// reads again as written.
TEST(Header, KeepsEveryEntryInOrder) {
  for (std::size_t n : {1u, 16u, 17u, 40u}) {
    Bytes rest;
    for (std::size_t i = 0; i < n; ++i) {
      // Offset 100 + i, size i and count i + 1 differ within an entry and from one entry to the
      // next, so a lost, repeated or swapped entry shows up in the checks below.
      add(rest, entry(("s" + std::to_string(i)).c_str(), {QxdType::o(100 + i), QxdType::b(i), QxdType::n(i + 1),
                                                          QxdType::u3(static_cast<std::uint8_t>(i))}));
    }
    add(rest, text(">"));
    // The header reads names and values in place, so the document is kept in a named object that
    // lives as long as `h`.
    const Bytes d = document(9, 9, rest);
    auto h = QxdHeader::parse(d);
    ASSERT_TRUE(h) << h.error();
    ASSERT_EQ(h->toc.size(), n);
    std::size_t i = 0;
    for (const TocEntry& e : h->toc) {
      EXPECT_EQ(e.name, "s" + std::to_string(i)) << n;
      EXPECT_EQ(e.offset, 100 + i);
      EXPECT_EQ(e.size, i);
      EXPECT_EQ(e.count, i + 1);
      EXPECT_EQ(e.other_values.to_values(), std::vector<QxdType>{QxdType::u3(static_cast<std::uint8_t>(i))});
      ++i;
    }
    EXPECT_EQ(i, n);
    EXPECT_EQ(h->toc[n - 1].name, "s" + std::to_string(n - 1));
    // A copy of the header reads the same entries.
    const QxdHeader copy = *h;
    // Looks at the last entry, which for large n is one of those kept outside the header's own
    // storage, so the copy must carry that part too.
    EXPECT_EQ(copy.toc[n - 1].offset, 100 + n - 1);
  }
}

// The eggs of a gm signature are found where they lie, so signing and checking
// need not read the list again; a list that does not read, or has more eggs than
// the header keeps, leaves them to be read from the list.
TEST(Header, RecordsWhereTheEggsLie) {
  const Bytes falcon(666, 0xF1);
  const Bytes ed(64, 0xED);
  auto with_signature = [&](const QxdType& sig) {
    Bytes rest;
    add(rest, QxdType::bytes(Kind::ke, Bytes(32, 1)));
    add(rest, sig);
    add(rest, text(">"));
    return document(9, 9, rest);
  };
  const Bytes d = with_signature(QxdType::bytes(Kind::gm, encode_egg_list(EggList{{0, ed}, {1, falcon}})));
  auto h = QxdHeader::parse(d);
  ASSERT_TRUE(h) << h.error();
  ASSERT_TRUE(h->slots.eggs);
  ASSERT_EQ(h->slots.eggs->list().size(), 2u);
  // The eggs were encoded with schemes 0 and 1 in this order, so the loop index serves as both the
  // expected scheme and the index of the expected bytes.
  const Bytes* want[] = {&ed, &falcon};
  for (std::size_t i = 0; i < 2; ++i) {
    const EggLocation& egg = h->slots.eggs->list()[i];
    EXPECT_EQ(egg.scheme, i);
    // Egg offsets count from the start of the document and not from the signature, so they index
    // `d` directly.
    EXPECT_EQ(Bytes(d.begin() + static_cast<std::ptrdiff_t>(egg.offset),
                    d.begin() + static_cast<std::ptrdiff_t>(egg.offset + egg.len)),
              *want[i]);
    EXPECT_GE(egg.offset, h->slots.signature->offset);
    EXPECT_LE(egg.offset + egg.len, h->slots.signature->offset + h->slots.signature->len);
  }

  EggList many;
  // The `<=` gives kMax + 1 eggs, one more than the header can record. The counter is a byte, so
  // the loop ends only while kMax is below 255.
  for (std::uint8_t s = 0; s <= EggLocations::kMax; ++s) many.push_back(Egg{s, Bytes(4, s)});
  const Bytes unkept[] = {
      with_signature(QxdType::bytes(Kind::gm, encode_egg_list(many))),
      with_signature(QxdType::bytes(Kind::gm, {2, 0, 4, 0, 0, 0, 1, 1, 1, 1})),  // one egg of two
      with_signature(QxdType::bytes(Kind::ge, ed)),
  };
  for (const Bytes& doc : unkept) {
    auto parsed = QxdHeader::parse(doc);
    // Missing locations are no parse error: the signature slot is still filled, and code that
    // needs the eggs must be ready to read the list itself.
    ASSERT_TRUE(parsed) << parsed.error();
    ASSERT_TRUE(parsed->slots.signature);
    EXPECT_FALSE(parsed->slots.eggs);
  }
}

TEST(Header, WithoutClosingBracketRunsToTheEnd) {
  Bytes d = document(9, 9, entry("a", {}));
  auto h = QxdHeader::parse(d);
  ASSERT_TRUE(h) << h.error();
  // A header may end with the data instead of '>'. Its length is then the whole document, and no
  // body can follow.
  EXPECT_EQ(h->header_length, d.size());
}

TEST(Header, Refusals) {
  Bytes two_sigs;
  add(two_sigs, QxdType::bytes(Kind::ge, Bytes(64, 0)));
  add(two_sigs, QxdType::bytes(Kind::ge, Bytes(64, 1)));
  Bytes two_keys;
  add(two_keys, QxdType::bytes(Kind::ke, Bytes(32, 0)));
  // ke and kx share the one signer key slot, so a second key is refused even when its kind differs
  // from the first.
  add(two_keys, QxdType::bytes(Kind::kx, Bytes(32, 1)));
  Bytes two_hashes;
  add(two_hashes, QxdType::bytes(Kind::hb, Bytes(32, 0)));
  // The hp written by document() already fills the provenance slot. The hb here takes the rolling
  // slot, and the hp after it is then counted as a second rolling hash.
  add(two_hashes, QxdType::bytes(Kind::hp, Bytes(32, 1)));
  Bytes magic_only(qxd_magic, qxd_magic + 4);
  // The message prints each found byte as one character: 0xC3 becomes U+00C3, written C3 83 in
  // UTF-8, 0x85 becomes C2 85, and the zero byte leaves nothing.
  Bytes bad_magic = {0x52, 0xC3, 0x85, 0x00, 0x00};
  struct Case { Bytes in; const char* error; };
  const Case cases[] = {
      {{}, "Data too short for QXD header"},
      {{0x52, 0xC3, 0x85}, "Data too short for QXD header"},
      {magic_only, "Failed to parse version: Pointer out of bounds"},
      {bad_magic, "Invalid QXD magic number (expected 'R\xC3\x85<', found 'R\xC3\x83\xC2\x85')"},
      {document(9, 10, {}), "File requires QXD v10 but this implementation is v9"},
      {document(8, 8, {}),
       "File is QXD v8 but this build reads v9+ \xE2\x80\x94 a compat-v8 feature of qxd is required to read this archive"},
      {document(9, 9, text("]")), nullptr},
      {document(9, 9, two_sigs), "QxdHeader: a second signature value is refused"},
      {document(9, 9, two_keys), "QxdHeader: a second signer_pubkey value is refused"},
      {document(9, 9, two_hashes), "QxdHeader: a second rolling_hash value is refused"},
  };
  for (const auto& c : cases) {
    auto h = QxdHeader::parse(c.in);
    ASSERT_FALSE(h) << testing::to_hex(c.in);
    if (c.error) {
      EXPECT_EQ(h.error(), c.error);
    } else {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test;
      // the byte position and cause after it are left open.
      EXPECT_EQ(h.error().rfind("Failed to parse unknown type at byte ", 0), 0u) << h.error();
    }
  }
  // An unknown but well-formed value is skipped.
  Bytes skip;
  add(skip, QxdType::u3(5));
  add(skip, text(">"));
  const Bytes skipped = document(9, 9, skip);
  EXPECT_TRUE(QxdHeader::parse(skipped));
  // z may be newer as long as y allows this build.
  const Bytes newer = document(12, 9, text(">"));
  // Two limits apply: y must not be above this build's version 9, which is why y = 10 is refused
  // even with z = 9, and z must not be below it.
  EXPECT_TRUE(QxdHeader::parse(newer));
}

// An entry as the general field reader's values sort: the last hash, signature
// and key, offset, size and count (all 0 without an offset), the rest in order.
CarriedEntry sorted_entry(const QxdField& f) {
  CarriedEntry e{f.name, 0, 0, 0, std::nullopt, std::nullopt, std::nullopt, {}};
  bool saw_offset = false;
  auto one_of = [](Kind k, std::initializer_list<Kind> kinds) { return std::ranges::find(kinds, k) != kinds.end(); };
  for (const QxdType& v : f.values) {
    const Kind k = v.kind();
    // Each member is overwritten on every match, so the last value of a group wins. For the
    // "twice" entry below, offsets 1 and 2 with sizes 3 and 4 give offset 2 and size 4.
    if (one_of(k, {Kind::hp, Kind::hb, Kind::hs})) {
      e.hash = v;
    } else if (one_of(k, {Kind::ge, Kind::gm, Kind::gp, Kind::gd, Kind::gs, Kind::gf, Kind::gr})) {
      e.signature = v;
    } else if (one_of(k, {Kind::ke, Kind::kx, Kind::kc, Kind::ka, Kind::kvf, Kind::kvs})) {
      e.key = v;
    } else if (k == Kind::o) {
      e.offset = *v.as_u64();
      saw_offset = true;
    } else if (k == Kind::b) {
      // Only the number is taken, so a b value marked as inclusive gives the same size as a plain
      // one.
      e.size = v.get_if<Counted>()->value;
    } else if (k == Kind::n) {
      e.count = *v.as_u64();
    } else {
      e.other_values.push_back(v);
    }
  }
  // Decided after the loop because the offset may come last: "later.o" has b(9) and n(2) before
  // o(5) and keeps all three, while "no.offset" ends with zeros.
  if (!saw_offset) e.offset = e.size = e.count = 0;
  return e;
}

// The header reads offset, size and count as bare numbers and names and values in
// place; every entry (and every refusal) must equal what the general field reader
// gives for the same bytes.
TEST(Header, EntriesMatchTheGeneralFieldReader) {
  using namespace std::literals;
  // Takes string views, written with the sv suffix, because some tails contain a zero byte that
  // would end a plain C string early. The prefix is passed by value, so open_entry can be used
  // again for each case.
  auto with = [](Bytes prefix, std::string_view tail) {
    prefix.insert(prefix.end(), tail.begin(), tail.end());
    return prefix;
  };
  Bytes name_only = entry("s", {});
  Bytes open_entry(name_only.begin(), name_only.end() - 1);  // "(d..." without ")"
  const Bytes fields[] = {
      entry("body", {QxdType::o(300), QxdType::b(100), QxdType::n(4)}),
      entry("big", {QxdType::o(1ull << 40), QxdType::b(70000), QxdType::n(0xFFFFFFFFFFull)}),
      entry("zeroes", {QxdType::o(0), QxdType::b(0), QxdType::n(0)}),
      entry("no.offset", {QxdType::b(9), QxdType::n(2)}),
      entry("later.o", {QxdType::b(9), QxdType::n(2), QxdType::o(5)}),
      entry("twice", {QxdType::o(1), QxdType::o(2), QxdType::b(3), QxdType::b(4)}),
      entry("slots", {QxdType::o(7), QxdType::bytes(Kind::hb, Bytes(32, 3)), QxdType::bytes(Kind::ge, Bytes(64, 4)),
                      QxdType::bytes(Kind::kx, Bytes(32, 5))}),
      entry("others", {QxdType::o(7), QxdType::u3(1), QxdType::d("x"), QxdType::l(12), QxdType::y(1)}),
      entry("net", {QxdType::o(7), QxdType::text(Kind::nh, "host"), QxdType::n(3)}),
      entry("inclusive", {QxdType::o(7), QxdType::b(5, true)}),
      name_only,
      with(open_entry, ":o3"sv),                      // truncated number
      with(open_entry, ":o4\x00\x05)"sv),             // wider than needed
      with(open_entry, ":o8)"sv),                     // bad width digit
      with(open_entry, ":b"sv),                       // marker at the end
      with(open_entry, ":n"sv),
      with(open_entry, ":o3\x01,"sv),                 // comma at the end
      with(open_entry, ":o3\x01"sv),                  // no ")"
      with(open_entry, ":nz)"sv),                     // network marker, bad subtype
      {'(', 'u', '3', 1, ')'},                      // name of the wrong kind
      {'(', 'd', '3', 2, 'a'},                      // name cut short
      {'(', 'd', '3', 1, 0xC3, ')'},                // name not ASCII
  };
  for (const Bytes& field : fields) {
    Bytes rest = field;
    // The '>' follows the cut entries as well, so it is the next byte that both readers meet after
    // the cut.
    add(rest, text(">"));
    Bytes d = document(9, 9, rest);
    auto h = QxdHeader::parse(d);
    // The general reader starts at the entry inside the same document. Its messages can name byte
    // positions, so reading the bare field from 0 would not give comparable errors.
    std::size_t pos = d.size() - rest.size();
    auto f = QxdField::parse(d, pos);
    if (!f) {
      ASSERT_FALSE(h) << testing::to_hex(field);
      EXPECT_EQ(h.error(), "Failed to parse header field: " + f.error());
      continue;
    }
    ASSERT_TRUE(h) << testing::to_hex(field) << ": " << h.error();
    ASSERT_EQ(h->toc.size(), 1u);
    // Entries that parse are compared whole. The "net" case matters here: its nh value begins with
    // the same letter as a count but has to land among the other values, with the count still 3.
    EXPECT_EQ(CarriedEntry::of(h->toc[0]), sorted_entry(*f)) << testing::to_hex(field);
    EXPECT_EQ(h->header_length, d.size());
  }
}

TEST(Sections, FieldParserAcceptanceRules) {
  struct Case { Bytes in; std::size_t values; const char* error; };
  Bytes name = QxdType::d("k").encode();
  // Puts the tail behind "(" and the encoded name. The name takes 4 bytes, so the tail starts at
  // position 5, the one quoted when the ')' is missing.
  auto f = [&](std::string_view tail) {
    Bytes b = text("(");
    add(b, name);
    add(b, text(tail));
    return b;
  };
  Bytes u1 = QxdType::u3(1).encode();
  auto fv = [&](std::vector<std::string_view> parts) {
    Bytes b = text("(");
    add(b, name);
    // The part "V" stands for an encoded u3 value; the others are copied as text. The cases show
    // that commas between values are optional and one may follow the colon, but a comma must be
    // followed by a value.
    for (auto p : parts) add(b, p == "V" ? u1 : text(p));
    return b;
  };
  const Case cases[] = {
      {f(")"), 0, nullptr},
      {f(":)"), 0, nullptr},
      {fv({":", "V", "V", ")"}), 2, nullptr},
      {fv({":", ",", "V", ")"}), 1, nullptr},
      {fv({":", "V", ",", ",", "V", ")"}), 0, "QxdField: Failed to parse value: Invalid type marker: ,"},
      {fv({":", "V", ","}), 0, "Unexpected end of data after comma"},
      {f(":"), 0, "Unexpected end of data in field"},
      {text("x"), 0, "Expected '(' at position 0, found Some(120)"},
      {f(""), 0, "Expected ')' at position 5, found None"},
  };
  for (const auto& c : cases) {
    // parse advances `pos` by reference, so each case needs its own start at 0; on success it must
    // stand at the end of the input.
    std::size_t pos = 0;
    auto r = QxdField::parse(c.in, pos);
    if (c.error) {
      ASSERT_FALSE(r) << testing::to_hex(c.in);
      EXPECT_EQ(r.error(), c.error);
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(r->values.size(), c.values);
      EXPECT_EQ(pos, c.in.size());
    }
  }
}

TEST(Sections, BodiesAndFirstSection) {
  QxdSection s("msg");
  s.add_value("a", QxdType::u3(1)).add_value("b", QxdType::a("x"));
  Bytes named = encode_section_bytes(s);
  std::size_t pos = 0;
  auto r = QxdSection::parse(named, pos);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->name, "msg");
  EXPECT_EQ(r->count, 2u);
  // The declared length covers the whole self-describing body, from its first byte to the closing
  // bracket.
  EXPECT_EQ(r->length, named.size());
  EXPECT_EQ(r->fields, s.fields);

  Bytes unnamed;
  s.encode_body_into(unnamed);
  // Lands just before the closing ']'. This form declares neither length nor count, so there is
  // nothing for the extra byte to contradict; a self-describing body with such a byte is refused
  // in a later test.
  unnamed.insert(unnamed.end() - 1, 'Z');  // stray bytes between fields are skipped
  pos = 0;
  r = QxdSection::parse(unnamed, pos);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->name.empty());
  EXPECT_FALSE(r->count);
  EXPECT_EQ(r->fields, s.fields);

  // The writer's body of a section without fields reads back as one.
  Bytes empty_body;
  QxdSection("empty").encode_body_into(empty_body);
  EXPECT_EQ(empty_body, text("[]"));
  pos = 0;
  r = QxdSection::parse(empty_body, pos);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->fields.empty());
  EXPECT_EQ(pos, 2u);

  // Document with an empty first section and a second, real one.
  Bytes doc;
  Bytes rest;
  add(rest, entry("first", {}));
  // Offset 0 counts from the end of the header, so the body added below starts right behind '>'.
  // The size of 1 is smaller than the real body, which is still read in full up to its bracket.
  add(rest, entry("second", {QxdType::o(0), QxdType::b(1), QxdType::n(2)}));
  add(rest, text(">"));
  doc = document(9, 9, rest);
  Bytes body;
  s.encode_body_into(body);
  add(doc, body);
  auto h = QxdHeader::parse(doc);
  ASSERT_TRUE(h) << h.error();
  auto first = QxdSection::parse_at(h->toc, doc, h->header_length);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->name, "first");
  EXPECT_TRUE(first->fields.empty());
  auto all = parse_toc_sections(h->toc, doc, h->header_length);
  ASSERT_TRUE(all) << all.error();
  ASSERT_EQ(all->size(), 2u);
  // The body carries no name of its own, so it gets the one from its entry, although it was
  // written from a section called "msg".
  EXPECT_EQ((*all)[1].name, "second");
  EXPECT_EQ((*all)[1].fields, s.fields);

  // An entry with a size but no body.
  Bytes truncated = document(9, 9, [&] {
    Bytes r2;
    add(r2, entry("gone", {QxdType::o(0), QxdType::b(9), QxdType::n(1)}));
    add(r2, text(">"));
    return r2;
  }());
  h = QxdHeader::parse(truncated);
  ASSERT_TRUE(h);
  auto e = QxdSection::parse_at(h->toc, truncated, h->header_length);
  ASSERT_FALSE(e);
  // The two readers word this fault differently: this one quotes the declared size and count,
  // while parse_toc_sections below gives the absolute position, header length plus entry offset 0.
  EXPECT_EQ(e.error(), "QxdHeader: TOC names section 'gone' with 9 bytes / 1 children but no body follows the header (truncated?)");
  auto e2 = parse_toc_sections(h->toc, truncated, h->header_length);
  ASSERT_FALSE(e2);
  EXPECT_EQ(e2.error(), "QxdHeader: TOC names section 'gone' at offset " + std::to_string(h->header_length) +
                            " but no body starts there (truncated?)");
  // A bad name in an empty entry is refused, not fatal.
  Bytes bad_name = document(9, 9, [&] {
    Bytes r2;
    add(r2, entry("Bad", {}));
    return r2;
  }());
  h = QxdHeader::parse(bad_name);
  // The header parser accepts the name; the rule for names is applied only when a section is made
  // from the entry.
  ASSERT_TRUE(h);
  EXPECT_FALSE(QxdSection::parse_at(h->toc, bad_name, h->header_length));
  EXPECT_FALSE(parse_toc_sections(h->toc, bad_name, h->header_length));
  TocList none;
  // An empty table has no first section to return, which is an error and not an empty section.
  EXPECT_FALSE(QxdSection::parse_at(none, bad_name, 0));
}


// Bytes `b` with `n` bytes at `at` replaced by `with`.
Bytes splice(Bytes b, std::size_t at, std::size_t n, const Bytes& with) {
  // at + n must not pass the end of `b`. With n = 0 this only inserts, and with an empty `with` it
  // only removes; the argument is a copy, so the caller's bytes stay as they were.
  b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), with.begin(), with.end());
  return b;
}

TEST(Sections, BodiesThatDisagreeWithWhatTheyDeclareAreRefused) {
  QxdSection s("msg");
  s.add_value("a", QxdType::u3(1)).add_value("b", QxdType::a("x"));
  const Bytes named = encode_section_bytes(s);
  // The fields lie back to back before the closing ']', so stepping back over that byte and the
  // encoded last field gives the index where the second field starts.
  const std::size_t second = named.size() - 1 - s.fields[1].encode().size();
  const std::string size = std::to_string(named.size());
  struct Case { const char* what; Bytes in; std::string error; };
  const Case cases[] = {
      {"as written", named, ""},
      {"last field cut", splice(named, second, named.size() - 1 - second, {}),
       "QxdSection: section 'msg' declares 2 field(s) but holds 1"},
      {"a byte between fields", splice(named, second, 0, text("Z")),
       "QxdSection: section 'msg' declares " + size + " bytes but takes " + std::to_string(named.size() + 1)},
      {"a third field", splice(named, second, 0, QxdField{"c", {}}.encode()),
       "QxdSection: section 'msg' declares 2 field(s) but holds 3"},
  };
  // A cut or added field changes both the length and the count, and the expected text shows that
  // the count is reported first. Only the stray byte, which leaves two fields in place, reaches
  // the length check, with one byte more than declared.
  for (const auto& c : cases) {
    std::size_t pos = 0;
    auto r = QxdSection::parse(c.in, pos);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.what << ": " << r.error();
      EXPECT_EQ(r->fields, s.fields);
      EXPECT_EQ(pos, c.in.size());
    } else {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error(), c.error) << c.what;
    }
  }
}

TEST(Sections, NamesTheWriterRefusesAreRefusedWhenRead) {
  const Bytes good_field = QxdField{"ok", {QxdType::u3(1)}}.encode();
  const Bytes control_field = QxdField{"a\x01", {QxdType::u3(1)}}.encode();
  auto unnamed = [](const Bytes& field) {
    Bytes b = text("[");
    add(b, field);
    add(b, text("]"));
    return b;
  };
  // A self-describing body named "msg", and the same with the name's first letter in capitals.
  const Bytes named = encode_section_bytes(QxdSection("msg").add_value("ok", QxdType::u3(1)));
  // Makes sure that index 4 is the first letter of the name; if the encoding moved it, the splice
  // below would damage some other byte and test the wrong refusal.
  ASSERT_EQ(named[4], 'm');
  const Bytes capital = splice(named, 4, 1, text("M"));
  struct Case { Bytes in; const char* error; };
  const Case cases[] = {
      {unnamed(good_field), nullptr},
      {named, nullptr},
      {unnamed(control_field),
       "QxdField: Invalid field name: Invalid name 'a\\x01' - use lowercase letters, digits, and underscores only "
       "(found '\\x01')"},
      {capital,
       "QxdSection: Invalid section name: Invalid name 'Msg' - segment 'Msg' must start with lowercase letter "
       "(found 'M')"},
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    auto r = QxdSection::parse(c.in, pos);
    if (c.error == nullptr) {
      ASSERT_TRUE(r) << r.error();
      // What was read can be written again.
      QxdSection again(r->name.empty() ? "again" : r->name);
      // Reading and writing must hold to the same name rules, so fields taken from an accepted
      // body are passed back to a section. An unnamed body has an empty name, hence "again".
      for (auto& f : r->fields) again.add_field(f.name, f.values);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
    }
  }

  // An unnamed first body takes its entry's name, which must then be a valid one too.
  Bytes doc = document(9, 9, [&] {
    Bytes rest;
    add(rest, entry("Not A Name", {QxdType::o(0), QxdType::b(1), QxdType::n(1)}));
    add(rest, text(">"));
    return rest;
  }());
  add(doc, unnamed(good_field));
  auto h = QxdHeader::parse(doc);
  // The header keeps the entry name as found, so the refusal has to come from the section readers,
  // and both must give the same message.
  ASSERT_TRUE(h) << h.error();
  auto first = QxdSection::parse_at(h->toc, doc, h->header_length);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().rfind("QxdSection: Invalid section name: Invalid name 'Not A Name'", 0), 0u) << first.error();
  auto all = parse_toc_sections(h->toc, doc, h->header_length);
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error(), first.error());
}

}  // namespace
}  // namespace qxd
