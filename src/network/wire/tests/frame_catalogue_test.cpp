/*
 * Runs the frame parsers against hand-made signed frames, so that field values no builder would
 * write can be tried too. One table holds a valid frame for each kind and feeds the tests that
 * apply to all of them: accept the signer, refuse forgeries, other names and changed bytes.
 * Further tables pin which field an error names and how odd values are read. Together they fix the
 * order of the checks: signature, body, section name, then fields.
 */
#include <gtest/gtest.h>

#include <functional>

#include "qorvat/network/wire/chunk_frame.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qxd/hash_slots.hpp"
#include "wire_fixture.hpp"

namespace qorvat::network::wire {
namespace {

using namespace testing;

// The first value that does not fit in 32 bits. Tests use it with -1 for the largest allowed
// number, and with +5 for one that would turn into 5 if its upper bits were cut off.
constexpr std::uint64_t k2to32 = std::uint64_t{1} << 32;

using Parser = std::function<std::expected<Key32, WireError>(base::ByteView)>;

// Each parser returns its own frame type. This keeps the sender or the error and drops the rest,
// so that parsers of different types fit in one table. The parser is captured by value, as the
// returned function outlives this call.
template <class F>
Parser sender_of(F parse) {
  return [parse](base::ByteView doc) -> std::expected<Key32, WireError> {
    auto r = parse(doc);
    if (!r) return std::unexpected(r.error());
    return r->sender;
  };
}

// The name is used twice: as the section name when the frame is built and as the start of the
// expected error texts. The fields must be valid, otherwise a refusal in the tests below could
// come from them and not from the signature or the name.
struct Kind22 {
  std::string_view name;
  Fields fields;  // a valid frame
  Parser parse;
};

// Built on the first call and then shared, so callers must not expect a fresh copy. A row added
// here is picked up by the three EveryKind tests. Its fields should cover what the parser
// requires; optional ones may be left out, as with the ek of hist_page.
const std::vector<Kind22>& all_kinds() {
  static const std::vector<Kind22> kinds = {
      {"hist_req", {{"tok", {tok()}}, {"before", {e6(5)}}, {"limit", {QxdType::u(10)}}, {"rid", {hb(1)}}},
       sender_of(parse_hist_req)},
      {"hist_page", {{"tok", {tok()}}, {"rid", {hb(1)}}, {"skf", {QxdType::u(1)}}, {"data", {bytes_value({1})}}},
       sender_of(parse_hist_page)},
      {"chain_sync", {{"tok", {tok()}}, {"ek", {QxdType::u(3)}}, {"data", {bytes_value({1})}}},
       sender_of(parse_chain_sync)},
      {"ckpt_root", {{"ek", {QxdType::u(3)}}, {"fe", {QxdType::u(4)}}, {"data", {bytes_value({1})}}},
       sender_of(parse_ckpt_root)},
      {"focus", {{"tok", {tok()}}, {"osc", {e6(9)}}, {"act", {QxdType::u(1)}}}, sender_of(parse_focus)},
      {"friend_knock", {{"tok", {tok()}}}, sender_of(parse_friend_knock)},
      {"attn", {{"osc", {e6(9)}}}, sender_of(parse_attn)},
      {"chain_pull", {{"tok", {tok()}}}, sender_of(parse_chain_pull)},
      {"chain_pull_miss", {{"tok", {tok()}}}, sender_of(parse_chain_pull_miss)},
      {"depart_req", {{"t", {e6(9)}}, {"cs", {hash(Kind::ge, 2, 64)}}}, sender_of(parse_depart_req)},
      {"ckpt_req", {{"ek", {QxdType::u(3)}}}, sender_of(parse_ckpt_req)},
      {"ckpt_state", {{"ek", {QxdType::u(3)}}, {"data", {bytes_value({1})}}}, sender_of(parse_ckpt_state)},
      {"attach_blob", {{"tok", {tok()}}, {"hash", {hb(1)}}, {"data", {bytes_value({1})}}},
       sender_of(parse_attach_blob)},
      {"attach_manifest", {{"tok", {tok()}}, {"hash", {hb(1)}}, {"data", {bytes_value({1})}}},
       sender_of(parse_attach_manifest)},
      {"attach_chunk", {{"tok", {tok()}}, {"hash", {hb(1)}}, {"idx", {QxdType::u(0)}}, {"data", {bytes_value({1})}}},
       sender_of(parse_attach_chunk)},
      {"attach_have", {{"tok", {tok()}}, {"hash", {hb(1)}}}, sender_of(parse_attach_have)},
      {"attach_req", {{"tok", {tok()}}, {"hash", {hb(1)}}}, sender_of(parse_attach_req)},
      {"pigeon_chunk", {{"tok", {tok()}}, {"hash", {hb(1)}}, {"idx", {QxdType::u(2)}}, {"data", {bytes_value({1})}}},
       sender_of(parse_pigeon_chunk)},
      {"pigeon_want", {{"tok", {tok()}}, {"hash", {hb(1)}}}, sender_of(parse_pigeon_want)},
      {"pigeon_ack", {{"tok", {tok()}}, {"hash", {hb(1)}}, {"got", {QxdType::u(1)}}, {"of", {QxdType::u(2)}}},
       sender_of(parse_pigeon_ack)},
      {"wfd_cred", {{"tok", {tok()}}, {"data", {bytes_value({1})}}}, sender_of(parse_wfd_cred)},
      {"chain_reset", {{"tok", {tok()}}, {"data", {bytes_value({1})}}}, sender_of(parse_chain_reset)},
  };
  return kinds;
}

TEST(FrameCatalogue, EveryKindParsesASignedFrameWithTheSigningKeyAsSender) {
  for (const auto& k : all_kinds()) {
    auto r = k.parse(signed_frame(k.name, k.fields));
    // The kind is printed because an ASSERT ends the test at the first failing row, and the rows
    // after it are not tried.
    ASSERT_TRUE(r) << k.name << ": " << r.error().text;
    EXPECT_EQ(*r, sender_key().public_key()) << k.name;
  }
}

// Nothing is taken in a device's name unless that device's key signed it.
TEST(FrameCatalogue, EveryKindRefusesFramesItsSenderDidNotSign) {
  // A frame with no key and one with a key but no signature are both reported as unsigned. A zero
  // signature and one by another key count as unverified. Callers can tell the two groups apart by
  // kind.
  struct Case {
    Forgery how;
    WireErrorKind kind;
    std::string_view text_after_name;  // empty: only the prefix is checked
  } cases[] = {
      {Forgery::ke_without_signature, WireErrorKind::unsigned_frame, " verification failed: unsigned frame"},
      {Forgery::no_key, WireErrorKind::unsigned_frame, " verification failed: unsigned frame"},
      {Forgery::zero_signature, WireErrorKind::unverified, ""},
      {Forgery::other_signer, WireErrorKind::unverified, ""},
  };
  for (const auto& k : all_kinds()) {
    for (const auto& c : cases) {
      // The section name and fields are the valid ones from the table, so the forgery is the one
      // thing that can cause the refusal.
      auto r = k.parse(forged_frame(k.name, k.fields, c.how));
      ASSERT_FALSE(r) << k.name << " " << int(c.how);
      EXPECT_EQ(r.error().kind, c.kind) << k.name << " " << r.error().text;
      const std::string prefix = std::string(k.name) + " verification failed: ";
      EXPECT_TRUE(r.error().text.starts_with(prefix)) << r.error().text;
      if (!c.text_after_name.empty()) {
        EXPECT_EQ(r.error().text, std::string(k.name) + std::string(c.text_after_name));
      }
    }
  }
}

TEST(FrameCatalogue, EveryKindRefusesAnotherSectionAndAFlippedByte) {
  for (const auto& k : all_kinds()) {
    // The added "s" makes a name that still begins with the right one, such as "attns" for "attn".
    // A parser that compared just the beginning would let it through. The frame is properly
    // signed, so it gets as far as the name check.
    auto wrong = k.parse(signed_frame(std::string(k.name) + "s", k.fields));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind, WireErrorKind::wrong_section);
    EXPECT_EQ(wrong.error().text, "Expected '" + std::string(k.name) + "' section, got '" + std::string(k.name) + "s'");

    base::Bytes doc = signed_frame(k.name, k.fields);
    // Flips one bit near the end of the finished frame, after signing. The error must be
    // unverified and not malformed, which shows that the signature is checked before the contents
    // are read.
    doc[doc.size() - 3] ^= 0x01;
    auto flipped = k.parse(doc);
    ASSERT_FALSE(flipped) << k.name;
    EXPECT_EQ(flipped.error().kind, WireErrorKind::unverified) << flipped.error().text;
  }
}

TEST(FrameCatalogue, MissingAndIllTypedRequiredFieldsNameTheField) {
  // The rows for a frame add its fields one by one, so their texts also fix the order of the
  // checks. For hist_req that is tok, before, limit, rid: with nothing sent, tok is the one named.
  struct Case {
    std::string_view name;
    // An unusable value is reported just like a missing one. Examples are a before of kind e5, a
    // limit of 2^32, a token of 31 bytes, or a t of 2^63, one past the signed 64-bit range. An
    // empty rid followed by a good one counts as missing too.
    Fields fields;
    Parser parse;
    // Two frames differ from the usual "name missing field" wording. chain_sync adds a note after
    // ek, and depart_req gives the field alone with "missing or mistyped". The texts are compared
    // in full.
    std::string_view text;
  } cases[] = {
      {"hist_req", {}, sender_of(parse_hist_req), "hist_req missing tok"},
      {"hist_req", {{"tok", {tok()}}}, sender_of(parse_hist_req), "hist_req missing before"},
      {"hist_req", {{"tok", {tok()}}, {"before", {QxdType::e(qxd::OrvenTime::e5(5))}}}, sender_of(parse_hist_req),
       "hist_req missing before"},
      {"hist_req", {{"tok", {tok()}}, {"before", {e6(5)}}, {"limit", {QxdType::u(k2to32)}}}, sender_of(parse_hist_req),
       "hist_req missing limit"},
      {"hist_req", {{"tok", {tok()}}, {"before", {e6(5)}}, {"limit", {QxdType::u(1)}}}, sender_of(parse_hist_req),
       "hist_req missing rid"},
      {"hist_page", {{"tok", {tok()}}}, sender_of(parse_hist_page), "hist_page missing rid"},
      {"hist_page", {{"tok", {tok()}}, {"rid", {}}, {"rid", {hb(1)}}}, sender_of(parse_hist_page),
       "hist_page missing rid"},
      {"hist_page", {{"tok", {tok()}}, {"rid", {hb(1)}}}, sender_of(parse_hist_page), "hist_page missing data"},
      {"hist_page", {}, sender_of(parse_hist_page), "hist_page missing tok"},
      {"chain_sync", {{"tok", {hb(1)}}}, sender_of(parse_chain_sync), "chain_sync missing tok"},
      {"chain_sync", {{"tok", {hash(Kind::hg, 1, 31)}}}, sender_of(parse_chain_sync), "chain_sync missing tok"},
      {"chain_sync", {{"tok", {tok()}}}, sender_of(parse_chain_sync), "chain_sync missing ek (pre-epoch build)"},
      {"chain_sync", {{"tok", {tok()}}, {"ek", {QxdType::u(1)}}}, sender_of(parse_chain_sync),
       "chain_sync missing data"},
      {"ckpt_root", {}, sender_of(parse_ckpt_root), "ckpt_root missing ek"},
      {"ckpt_root", {{"ek", {QxdType::u(1)}}}, sender_of(parse_ckpt_root), "ckpt_root missing fe"},
      {"ckpt_root", {{"ek", {QxdType::u(1)}}, {"fe", {QxdType::u7(1)}}}, sender_of(parse_ckpt_root),
       "ckpt_root missing fe"},
      {"ckpt_root", {{"ek", {QxdType::u(1)}}, {"fe", {QxdType::u(1)}}}, sender_of(parse_ckpt_root),
       "ckpt_root missing data"},
      {"focus", {}, sender_of(parse_focus), "focus missing tok"},
      {"focus", {{"tok", {tok()}}}, sender_of(parse_focus), "focus missing osc"},
      {"focus", {{"tok", {tok()}}, {"osc", {e6(1)}}, {"act", {QxdType::x("yes")}}}, sender_of(parse_focus),
       "focus missing act"},
      {"friend_knock", {}, sender_of(parse_friend_knock), "friend_knock missing tok"},
      {"attn", {{"osc", {QxdType::e(qxd::OrvenTime::f6(1.5))}}}, sender_of(parse_attn), "attn missing osc"},
      {"chain_pull", {}, sender_of(parse_chain_pull), "chain_pull missing tok"},
      {"chain_pull_miss", {}, sender_of(parse_chain_pull_miss), "chain_pull_miss missing tok"},
      {"depart_req", {}, sender_of(parse_depart_req), "t missing or mistyped"},
      {"depart_req", {{"t", {QxdType::e(qxd::OrvenTime::e7(qxd::i128{1} << 63))}}}, sender_of(parse_depart_req),
       "t missing or mistyped"},
      {"depart_req", {{"t", {e6(1)}}}, sender_of(parse_depart_req), "cs missing or mistyped"},
      {"depart_req", {{"t", {e6(1)}}, {"cs", {QxdType::x("sig")}}}, sender_of(parse_depart_req),
       "cs missing or mistyped"},
      {"ckpt_req", {}, sender_of(parse_ckpt_req), "ckpt_req missing ek"},
      {"ckpt_state", {}, sender_of(parse_ckpt_state), "ckpt_state missing ek"},
      {"ckpt_state", {{"ek", {QxdType::u(1)}}}, sender_of(parse_ckpt_state), "ckpt_state missing data"},
      {"attach_blob", {}, sender_of(parse_attach_blob), "attach_blob missing tok"},
      {"attach_blob", {{"tok", {tok()}}}, sender_of(parse_attach_blob), "attach_blob missing hash"},
      {"attach_blob", {{"tok", {tok()}}, {"hash", {hb(1)}}}, sender_of(parse_attach_blob), "attach_blob missing data"},
      {"attach_manifest", {}, sender_of(parse_attach_manifest), "attach_manifest missing tok"},
      {"attach_manifest", {{"tok", {tok()}}}, sender_of(parse_attach_manifest), "attach_manifest missing hash"},
      {"attach_manifest", {{"tok", {tok()}}, {"hash", {hb(1)}}}, sender_of(parse_attach_manifest),
       "attach_manifest missing data"},
      {"attach_chunk", {{"tok", {tok()}}, {"hash", {hb(1)}}, {"data", {bytes_value({})}}}, sender_of(parse_attach_chunk),
       "attach_chunk missing idx"},
      {"attach_chunk", {{"tok", {tok()}}}, sender_of(parse_attach_chunk), "attach_chunk missing hash"},
      {"pigeon_chunk", {{"tok", {tok()}}, {"hash", {hb(1)}}, {"data", {bytes_value({})}}}, sender_of(parse_pigeon_chunk),
       "pigeon_chunk missing idx"},
      {"pigeon_chunk", {}, sender_of(parse_pigeon_chunk), "pigeon_chunk missing tok"},
      {"pigeon_want", {}, sender_of(parse_pigeon_want), "pigeon_want missing tok"},
      {"pigeon_want", {{"tok", {tok()}}}, sender_of(parse_pigeon_want), "pigeon_want missing hash"},
      {"attach_have", {}, sender_of(parse_attach_have), "attach_have missing tok"},
      {"attach_have", {{"tok", {tok()}}}, sender_of(parse_attach_have), "attach_have missing hash"},
      {"pigeon_ack", {}, sender_of(parse_pigeon_ack), "pigeon_ack missing tok"},
      {"pigeon_ack", {{"tok", {tok()}}}, sender_of(parse_pigeon_ack), "pigeon_ack missing hash"},
      {"pigeon_ack", {{"tok", {tok()}}, {"hash", {hb(1)}}, {"got", {QxdType::u(k2to32)}}}, sender_of(parse_pigeon_ack),
       "pigeon_ack missing got"},
      {"pigeon_ack", {{"tok", {tok()}}, {"hash", {hb(1)}}, {"got", {QxdType::u(1)}}}, sender_of(parse_pigeon_ack),
       "pigeon_ack missing of"},
      {"wfd_cred", {}, sender_of(parse_wfd_cred), "wfd_cred missing tok"},
      {"wfd_cred", {{"tok", {tok()}}}, sender_of(parse_wfd_cred), "wfd_cred missing data"},
      {"attach_req", {}, sender_of(parse_attach_req), "attach_req missing tok"},
      {"attach_req", {{"tok", {tok()}}}, sender_of(parse_attach_req), "attach_req missing hash"},
      {"chain_reset", {}, sender_of(parse_chain_reset), "chain_reset missing tok"},
      {"chain_reset", {{"tok", {tok()}}}, sender_of(parse_chain_reset), "chain_reset missing data"},
  };
  for (const auto& c : cases) {
    // Each frame is signed and bears the right section name, so the earlier checks pass and the
    // error must come from the fields.
    auto r = c.parse(signed_frame(c.name, c.fields));
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().text, c.text);
    EXPECT_EQ(r.error().kind, WireErrorKind::malformed);
  }
}

// A signed frame whose section body ends in `last` instead of "]".
base::Bytes frame_with_body_end(std::string_view name, const Fields& fields, std::uint8_t last) {
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_eggs(ke_value(sender_key()), qxd::egg_slots_for_mask(1));
  b.add_section(section(name, fields));
  base::Bytes doc = built(b);
  // Makes sure that the byte about to be replaced is the bracket that closes the section. If
  // something else followed the body, the edit would damage that instead. The helper returns a
  // value, so it cannot use the ASSERT macros and stops through fatal.
  if (doc.back() != ']') base::fatal("the body is not last");
  doc.back() = last;
  // The hash must be computed after the edit and before signing. With the old hash the frame would
  // be refused as unverified, and the body error would not be reached.
  auto digest = qxd::compute_provenance_hash(doc);
  if (!digest || !qxd::fill_provenance_hash(doc, *digest)) base::fatal("no provenance hash");
  auto signed_doc = qxd::sign_document_with_keys(std::move(doc), sender_key());
  if (!signed_doc) base::fatal(signed_doc.error());
  return std::move(*signed_doc);
}

// The whole body is read before the section's name and its fields are judged: a
// body that does not read is told as such, whatever it lacks or is called.
TEST(FrameCatalogue, ABodyThatDoesNotReadWinsOverItsNameAndFields) {
  // Three bodies with the same damage: one lacks its tok, one has the wrong section name, one is
  // otherwise complete. All must give the same parse error, so neither the name nor the fields
  // were judged first.
  struct Case {
    std::string_view section;
    Fields fields;
  } cases[] = {
      {"hist_req", {{"limit", {QxdType::u(1)}}}},
      {"hist_reqs", {{"tok", {tok()}}}},
      {"hist_req", {{"tok", {tok()}}, {"before", {e6(5)}}, {"limit", {QxdType::u(10)}}, {"rid", {hb(1)}}}},
  };
  for (const auto& c : cases) {
    auto r = parse_hist_req(frame_with_body_end(c.section, c.fields, 'X'));
    ASSERT_FALSE(r) << c.section;
    EXPECT_EQ(r.error().kind, WireErrorKind::malformed);
    EXPECT_TRUE(r.error().text.starts_with("Failed to parse section: Expected ']'")) << r.error().text;
  }
  // A section of another name is refused before its fields are looked at.
  auto wrong = parse_hist_req(signed_frame("attn", {{"osc", {e6(3)}}}));
  // This frame has no tok either, yet the error is wrong_section and not "hist_req missing tok".
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind, WireErrorKind::wrong_section);
}

TEST(FrameCatalogue, HistReadsItsValuesAndTheHeaderTime) {
  // A negative before is accepted, and limit is at its 32-bit maximum. tok and rid have different
  // fill bytes, so that a mix-up between the two would be seen.
  const Fields req = {{"tok", {tok(7)}}, {"before", {e6(-5)}}, {"limit", {QxdType::u(0xFFFF'FFFF)}}, {"rid", {hb(8)}}};
  auto r = parse_hist_req(signed_frame("hist_req", req, e6(123456789)));
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->tok, filled(7));
  EXPECT_EQ(r->rid, filled(8));
  EXPECT_EQ(r->before, -5);
  EXPECT_EQ(r->limit, 0xFFFF'FFFFu);
  EXPECT_EQ(r->header_time, 123456789);

  // An odd header time does not make hist_req fail. A fractional or absent time reads as 0, an e5
  // time gives its value, and a wide e7 time keeps its low 64 bits: 2^64 + 9 becomes 9. The
  // header_time alone therefore does not tell an absent time from a real 0.
  struct Case {
    std::optional<QxdType> time;
    std::int64_t want;
  } times[] = {
      {QxdType::e(qxd::OrvenTime::f6(2.5)), 0},
      {QxdType::e(qxd::OrvenTime::e5(-7)), -7},
      {QxdType::e(qxd::OrvenTime::e7((qxd::i128{1} << 64) + 9)), 9},
      {std::nullopt, 0},
  };
  for (const auto& c : times) {
    auto t = parse_hist_req(signed_frame("hist_req", req, c.time));
    ASSERT_TRUE(t) << t.error().text;
    EXPECT_EQ(t->header_time, c.want);
  }
}

TEST(FrameCatalogue, OptionalFieldsAreAbsentWhenMissingOrIllTyped) {
  // The data field is there but holds no bytes. That counts as present, unlike a field without a
  // value, so the frame parses with empty data.
  auto page = parse_hist_page(signed_frame("hist_page", {{"tok", {tok()}}, {"rid", {hb(1)}}, {"data", {bytes_value({})}}}));
  ASSERT_TRUE(page) << page.error().text;
  EXPECT_FALSE(page->ek);
  EXPECT_FALSE(page->skf);
  EXPECT_TRUE(page->data.empty());

  // A text "9" is not turned into a number. The ek is treated as absent and the frame is still
  // accepted, with skf read as usual.
  auto text_ek = parse_hist_page(signed_frame(
      "hist_page", {{"tok", {tok()}}, {"rid", {hb(1)}}, {"ek", {QxdType::x("9")}}, {"skf", {QxdType::u(4)}},
                    {"data", {bytes_value({1, 2})}}}));
  ASSERT_TRUE(text_ek) << text_ek.error().text;
  EXPECT_FALSE(text_ek->ek);
  EXPECT_EQ(text_ek->skf, 4u);

  // The two numbers have different widths: an era above 32 bits comes back whole, while 2^32 - 1
  // is the largest value a tag can hold.
  auto pull = parse_chain_pull(signed_frame(
      "chain_pull", {{"tok", {tok()}}, {"era", {QxdType::u(k2to32 + 1)}}, {"tag", {QxdType::u(k2to32 - 1)}}}));
  ASSERT_TRUE(pull) << pull.error().text;
  EXPECT_EQ(pull->era, k2to32 + 1);
  EXPECT_EQ(pull->tag, 0xFFFF'FFFFu);
  // A tag past 32 bits is not cut to another tag.
  pull = parse_chain_pull(signed_frame(
      "chain_pull", {{"tok", {tok()}}, {"era", {QxdType::u(1)}}, {"tag", {QxdType::u(k2to32 + 5)}}}));
  // Cutting 2^32 + 5 to 32 bits would give 5. Refusing the frame or leaving the tag out would both
  // pass; what may not happen is that the tag reads as 5.
  EXPECT_TRUE(!pull || pull->tag != 5u);
}

TEST(FrameCatalogue, FocusFlag) {
  // Any number other than 0 means true, so 7 counts like 1. A parser that compared with 1 would
  // fail the first row.
  struct Case {
    std::uint64_t act;
    bool want;
  } cases[] = {{7, true}, {0, false}, {1, true}};
  for (const auto& c : cases) {
    auto r = parse_focus(signed_frame("focus", {{"tok", {tok()}}, {"osc", {e6(4)}}, {"act", {QxdType::u(c.act)}}}));
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->act, c.want) << c.act;
    EXPECT_EQ(r->osc, 4);
  }
}

TEST(FrameCatalogue, DepartReqReaders) {
  struct Case {
    Fields fields;
    // t takes e5, e6 and e7 times, negative ones included. This is wider than the before of
    // hist_req, which refuses e5.
    std::int64_t t;
    // Several kinds are taken as plain bytes: hashes such as ge and kx, byte strings, a v value
    // and a vector of bytes. The length is not checked, and the first row passes with no bytes at
    // all.
    base::Bytes cs;
    // A value that does not fit one byte gives 0, as does a missing field. So 300 reads as 0, not
    // as 300 - 256 = 44, while 255 is kept.
    std::uint8_t it;
    // Taken from an hp or hb value of 32 bytes. With 31 bytes it is left absent, and the frame is
    // still accepted.
    std::optional<Key32> wc;
  } cases[] = {
      {{{"t", {QxdType::e(qxd::OrvenTime::e5(-3))}}, {"cs", {hash(Kind::ge, 0, 0)}}}, -3, {}, 0, std::nullopt},
      {{{"t", {QxdType::e(qxd::OrvenTime::e7(44))}}, {"cs", {bytes_value({1, 2, 3})}}, {"it", {QxdType::u(300)}}},
       44, {1, 2, 3}, 0, std::nullopt},
      {{{"t", {e6(5)}}, {"cs", {QxdType::v(1, {9, 9})}}, {"it", {QxdType::u(255)}}, {"wc", {hash(Kind::hp, 3, 31)}}},
       5, {9, 9}, 255, std::nullopt},
      {{{"t", {e6(5)}}, {"cs", {hash(Kind::kx, 4, 40)}}, {"it", {QxdType::u(2)}}, {"wc", {hash(Kind::hp, 3)}}},
       5, base::Bytes(40, 4), 2, filled(3)},
      {{{"t", {e6(5)}}, {"cs", {QxdType::vector(std::vector<std::uint8_t>{7})}}, {"wc", {hb(6)}}},
       5, {7}, 0, filled(6)},
  };
  for (const auto& c : cases) {
    auto r = parse_depart_req(signed_frame("depart_req", c.fields));
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->t, c.t);
    EXPECT_EQ(r->cs, c.cs);
    EXPECT_EQ(r->it, c.it);
    EXPECT_EQ(r->wc, c.wc);
  }
}

TEST(FrameCatalogue, ChunkFrames) {
  // A manifest has no use for idx. One that carries it anyway is still accepted, with the other
  // fields read as normal.
  auto manifest = parse_attach_manifest(signed_frame(
      "attach_manifest", {{"tok", {tok(1)}}, {"hash", {hb(2)}}, {"idx", {QxdType::u(4)}}, {"data", {bytes_value({5})}}}));
  ASSERT_TRUE(manifest) << manifest.error().text;
  EXPECT_EQ(manifest->data, base::Bytes{5});

  // An index past 32 bits is refused, not cut to another chunk's.
  const Fields far = {{"tok", {tok(1)}}, {"hash", {hb(2)}}, {"idx", {QxdType::u(k2to32 + 5)}}, {"data", {bytes_value({6})}}};
  EXPECT_FALSE(parse_attach_chunk(signed_frame("attach_chunk", far)));
  EXPECT_FALSE(parse_pigeon_chunk(signed_frame("pigeon_chunk", far)));
  // The shared parse_chunk_frame accepts the same frame and just leaves idx empty. The refusal
  // comes from the parsers for the single kinds, so code that uses the raw result has to check idx
  // itself.
  auto raw = parse_chunk_frame("attach_chunk", signed_frame("attach_chunk", far));
  ASSERT_TRUE(raw) << raw.error().text;
  EXPECT_FALSE(raw->idx);
  // 2^32 - 1 is the last index that fits, one below the first that is refused.
  auto chunk = parse_attach_chunk(signed_frame(
      "attach_chunk", {{"tok", {tok(1)}}, {"hash", {hb(2)}}, {"idx", {QxdType::u(k2to32 - 1)}}, {"data", {bytes_value({6})}}}));
  ASSERT_TRUE(chunk) << chunk.error().text;
  EXPECT_EQ(chunk->idx, 0xFFFF'FFFFu);
  EXPECT_EQ(chunk->tok, filled(1));
  EXPECT_EQ(chunk->hash, filled(2));

  // The raw finder stops at the first "tok" field, even an empty one.
  auto empty_tok = parse_chunk_frame("attach_manifest", signed_frame("attach_manifest",
      {{"tok", {}}, {"tok", {tok()}}, {"hash", {hb(2)}}, {"data", {bytes_value({})}}}));
  // The same pair of tok fields passes read_token_field, because gathering drops the empty one
  // first. Moving the chunk parsers to the gathered list would change which frames they accept.
  ASSERT_FALSE(empty_tok);
  EXPECT_EQ(empty_tok.error().text, "attach_manifest missing tok");

  // snm takes hR and hb values of any length and ignores other kinds such as hg. An hR without
  // bytes gives a present but empty result, which must stay distinct from an absent field.
  struct Snm {
    std::optional<QxdType> snm;
    std::optional<base::Bytes> want;
  } snms[] = {
      {hash(Kind::hg, 1), std::nullopt},
      {hash(Kind::hR, 0, 0), base::Bytes{}},
      {hb(3, 5), base::Bytes(5, 3)},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : snms) {
    // sz is three times 2^32, so it has to be kept as a 64-bit number; cut to 32 bits it would be
    // 0.
    Fields f = {{"tok", {tok()}}, {"hash", {hb(2)}}, {"idx", {QxdType::u(3)}}, {"data", {bytes_value({1})}},
                {"sz", {QxdType::u(k2to32 * 3)}}};
    // A row without a value adds no field at all, which is not the same as adding a field named
    // snm with nothing in it.
    if (c.snm) f.push_back({"snm", {*c.snm}});
    auto r = parse_pigeon_chunk(signed_frame("pigeon_chunk", f));
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->snm, c.want);
    EXPECT_EQ(r->sz, k2to32 * 3);
    EXPECT_EQ(r->idx, 3u);
  }
}

TEST(FrameCatalogue, PigeonWantCollectsEveryUsableNumber) {
  // Unlike the finders that stop at the first field, this one gathers the values of every "want"
  // field in order. The text "8" and the number 2^40 are skipped without failing the frame, which
  // leaves 3 and 7 from the first field and 9 from the second.
  auto r = parse_pigeon_want(signed_frame(
      "pigeon_want", {{"tok", {tok()}}, {"hash", {hb(2)}},
                      {"want", {QxdType::u(3), QxdType::u(7), QxdType::x("8"), QxdType::u(std::uint64_t{1} << 40)}},
                      {"want", {QxdType::u(9)}}}));
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->want, (std::vector<std::uint32_t>{3, 7, 9}));

  // Without a want field the frame is still valid and the list is empty, so a caller has to decide
  // what an empty list means.
  auto none = parse_pigeon_want(signed_frame("pigeon_want", {{"tok", {tok()}}, {"hash", {hb(2)}}}));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->want.empty());
}

TEST(FrameCatalogue, AttachReqWantAndPigeonAck) {
  // The fixture's hash takes the fill byte before the length, while Bytes takes the length first.
  // Both sides here are therefore three bytes of 4.
  auto req = parse_attach_req(signed_frame("attach_req", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"want", {hash(Kind::hR, 4, 3)}}}));
  ASSERT_TRUE(req);
  EXPECT_EQ(req->want, base::Bytes(3, 4));
  // The want of attach_req must be of kind hR. An hb value leaves it absent without an error,
  // although the snm of a pigeon chunk takes either kind.
  auto other = parse_attach_req(signed_frame("attach_req", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"want", {hb(4)}}}));
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->want);

  // A u0 flag reads as the number 1. The got value is far above of and the frame still parses, so
  // the parser does not compare the two; callers cannot rely on got being at most of.
  auto ack = parse_pigeon_ack(signed_frame(
      "pigeon_ack", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"got", {QxdType::u(0xFFFF'FFFF)}}, {"of", {QxdType::u0(true)}}}));
  ASSERT_TRUE(ack) << ack.error().text;
  EXPECT_EQ(ack->got, 0xFFFF'FFFFu);
  EXPECT_EQ(ack->of, 1u);
}

TEST(FrameCatalogue, OnlyTheFirstSectionIsRead) {
  // The second section is a focus without its osc and act. Reading attn must succeed without
  // looking at it, and parse_focus must not search for it: it sees attn first and reports the
  // wrong name.
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_eggs(ke_value(sender_key()), qxd::egg_slots_for_mask(1));
  b.add_section(section("attn", {{"osc", {e6(3)}}}));
  b.add_section(section("focus", {{"tok", {tok()}}}));
  // Signing comes after both sections are added, so the signature holds for the document as a
  // whole and the results below depend on the section order alone.
  auto doc = qxd::sign_document_with_keys(built(b), sender_key());
  ASSERT_TRUE(doc);
  auto r = parse_attn(*doc);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->osc, 3);
  auto focus = parse_focus(*doc);
  ASSERT_FALSE(focus);
  EXPECT_EQ(focus.error().text, "Expected 'focus' section, got 'attn'");
}

}  // namespace
}  // namespace qorvat::network::wire
