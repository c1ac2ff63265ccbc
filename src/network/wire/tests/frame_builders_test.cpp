// The frames our devices send each other, built in their one envelope: one
// section named for the frame with its fields in order and of their kinds,
// created at the given time, signed by the builder's key, read back field for
// field through their own parsers; absent optional fields stay absent.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "qorvat/network/wire/frame_catalogue.hpp"
#include "wire_fixture.hpp"

namespace qorvat::network::wire {
namespace {

using namespace testing;

FrameSigner signer() { return frame_signer_of(sender_key()); }
Key32 key(std::uint8_t v) { return filled(v); }
// The creation time given to the builders. It differs from the times carried in the fields, so a
// parser that mixed up the two would be caught where both are compared.
constexpr std::int64_t kNow = 7'000'000'000'000;

// The kinds of a section's fields, one per field (each holds one value).
std::vector<Kind> field_kinds(const qxd::QxdSection& s) {
  // The size check does not stop the function. For a field without values, at(0) then throws and
  // fails the test instead of reading past the end.
  std::vector<Kind> out;
  for (const auto& f : s.fields) {
    EXPECT_EQ(f.values.size(), 1u) << f.name;
    out.push_back(f.values.at(0).kind());
  }
  return out;
}

// Every sibling frame this device builds, with its section and its fields as a
// peer reads them; later frames join the table.
TEST(SiblingFrames, EachFrameIsOneSectionWithItsFieldsInOrderAndKind) {
  // Builders and parsers have different types, so each row wraps them in functions that give a
  // document and a yes or no. fields and kinds run in parallel: entry i of one belongs to entry i
  // of the other.
  struct Case {
    std::string section;
    std::function<std::expected<base::Bytes, std::string>()> build;
    std::vector<std::string> fields;
    std::vector<Kind> kinds;
    std::function<bool(base::ByteView)> parses;
  };
  // The local u1 stands for Kind::u3, the kind expected for numbers that fit one byte. The kind of
  // byte strings is taken from a one-byte sample; the data in the table runs from 1 to 120 bytes
  // and must share it.
  const Kind u1 = Kind::u3, bytes = qxd::byte_string_value(base::Bytes{1}).kind();
  // Optional fields are given wherever a builder takes them, so each row shows the full field
  // list. The expected kinds depend on the arguments: 3, 50 and 0xA1 fit one byte and give u1,
  // while the tag 0xDEADBEEF needs four and gives u5. Changing a number here can mean changing its
  // kind too.
  const std::vector<Case> cases = {
      {"ckpt_req", [] { return build_ckpt_req(3, kNow, signer()); }, {"ek"}, {u1},
       [](base::ByteView d) { return parse_ckpt_req(d).has_value(); }},
      {"ckpt_state", [] { return build_ckpt_state(3, base::Bytes(120, 7), kNow, signer()); }, {"ek", "data"}, {u1, bytes},
       [](base::ByteView d) { return parse_ckpt_state(d).has_value(); }},
      {"chain_reset", [] { return build_chain_reset_frame(key(0x21), base::Bytes(72, 5), kNow, signer()); },
       {"tok", "data"}, {Kind::hg, bytes}, [](base::ByteView d) { return parse_chain_reset(d).has_value(); }},
      {"attn", [] { return build_attn_frame(kNow + 5, kNow, signer()); }, {"osc"}, {Kind::e},
       [](base::ByteView d) { return parse_attn(d).has_value(); }},
      {"focus", [] { return build_focus_frame(key(0x44), kNow + 9, true, kNow, signer()); }, {"tok", "osc", "act"},
       {Kind::hg, Kind::e, u1}, [](base::ByteView d) { return parse_focus(d).has_value(); }},
      {"hist_req", [] { return build_hist_req(key(0x70), 5, 50, key(0x01), kNow, signer()); },
       {"tok", "before", "limit", "rid"}, {Kind::hg, Kind::e, u1, Kind::hb},
       [](base::ByteView d) { return parse_hist_req(d).has_value(); }},
      {"hist_page", [] { return build_hist_page(key(0x70), key(0x02), 12, 0xA1, base::Bytes{9}, kNow, signer()); },
       {"tok", "rid", "ek", "skf", "data"}, {Kind::hg, Kind::hb, u1, u1, bytes},
       [](base::ByteView d) { return parse_hist_page(d).has_value(); }},
      {"chain_pull", [] { return build_chain_pull(key(0x33), 9, 0xDEADBEEF, kNow, signer()); }, {"tok", "era", "tag"},
       {Kind::hg, u1, Kind::u5}, [](base::ByteView d) { return parse_chain_pull(d).has_value(); }},
      {"chain_pull_miss", [] { return build_chain_pull_miss(key(0x34), kNow, signer()); }, {"tok"}, {Kind::hg},
       [](base::ByteView d) { return parse_chain_pull_miss(d).has_value(); }},
      {"attach_blob", [] { return build_attach_blob_frame(key(0x70), key(0x0B), base::Bytes(40, 1), kNow, signer()); },
       {"tok", "hash", "data"}, {Kind::hg, Kind::hb, bytes},
       [](base::ByteView d) { return parse_attach_blob(d).has_value(); }},
      {"attach_manifest",
       [] { return build_attach_manifest_frame(key(0x70), key(0x0B), base::Bytes(88, 2), kNow, signer()); },
       {"tok", "hash", "data"}, {Kind::hg, Kind::hb, bytes},
       [](base::ByteView d) { return parse_attach_manifest(d).has_value(); }},
      {"attach_chunk",
       [] { return build_attach_chunk_frame(key(0x70), key(0x0B), 2, base::Bytes(41, 3), kNow, signer()); },
       {"tok", "hash", "idx", "data"}, {Kind::hg, Kind::hb, u1, bytes},
       [](base::ByteView d) { return parse_attach_chunk(d).has_value(); }},
      {"attach_req", [] { return build_attach_req(key(0x70), key(0x0B), base::Bytes{0x09, 0x02}, kNow, signer()); },
       {"tok", "hash", "want"}, {Kind::hg, Kind::hb, Kind::hR},
       [](base::ByteView d) { return parse_attach_req(d).has_value(); }},
  };
  for (const Case& c : cases) {
    // Adds the section name to any failure below, since the assertions are shared by the whole
    // table.
    SCOPED_TRACE(c.section);
    auto doc = c.build();
    ASSERT_TRUE(doc) << doc.error();
    auto header = qxd::QxdHeader::parse(*doc);
    ASSERT_TRUE(header);
    // The helper below reads the first section, so the table of contents must hold exactly one
    // entry for the checks to cover the whole frame.
    ASSERT_EQ(header->toc.size(), 1u);
    EXPECT_EQ(header_ticks(*header), kNow);
    const qxd::QxdSection s = first_section(*doc);
    EXPECT_EQ(s.name, c.section);
    EXPECT_EQ(field_names(s), c.fields);
    EXPECT_EQ(field_kinds(s), c.kinds);
    EXPECT_TRUE(c.parses(*doc));
  }
}

TEST(SiblingFrames, AttentionAndFocusReadBackWithTheirClaim) {
  // The largest signed 64-bit value must come back unchanged, so the claimed time may not be
  // scaled or narrowed on its way through the field.
  auto attn = build_attn_frame(std::numeric_limits<std::int64_t>::max(), kNow, signer());
  ASSERT_TRUE(attn) << attn.error();
  auto a = parse_attn(*attn);
  ASSERT_TRUE(a) << a.error().text;
  EXPECT_EQ(a->osc, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(a->sender, sender_key().public_key());
  // Both values are sent as a field. A false act must read back as false, not count as a missing
  // field, which parse_focus would refuse.
  for (const bool act : {true, false}) {
    auto doc = build_focus_frame(key(0x44), 12'345'678, act, kNow, signer());
    ASSERT_TRUE(doc) << doc.error();
    // 0 and 1 alike in one byte.
    EXPECT_EQ(first_section(*doc).fields.at(2).values.at(0).kind(), Kind::u3);
    auto f = parse_focus(*doc);
    ASSERT_TRUE(f) << f.error().text;
    EXPECT_EQ(f->tok, key(0x44));
    EXPECT_EQ(f->osc, 12'345'678);
    EXPECT_EQ(f->act, act);
    EXPECT_EQ(f->sender, sender_key().public_key());
  }
}

TEST(SiblingFrames, AChainResetCarriesItsTokenAndSealedNonce) {
  // The data is just 72 bytes of 5. Builder and parser both accept it, so neither opens or checks
  // the sealed content; they carry it through byte for byte.
  auto doc = build_chain_reset_frame(key(0x21), base::Bytes(72, 5), kNow, signer());
  ASSERT_TRUE(doc) << doc.error();
  auto f = parse_chain_reset(*doc);
  ASSERT_TRUE(f) << f.error().text;
  EXPECT_EQ(f->tok, key(0x21));
  EXPECT_EQ(f->data, base::Bytes(72, 5));
  EXPECT_EQ(f->sender, sender_key().public_key());
}

TEST(SiblingFrames, HistoryFramesReadBackWithTheirValuesAndHeaderTime) {
  struct Case {
    std::int64_t before;
    std::uint32_t limit;
  };
  // The rows take the edges of both numbers: before at the top of its range and at 1, limit at 0
  // and at 2^32 - 1. A limit of 0 is a real value and must not be taken for a missing field. None
  // of the before values equals kNow, so header_time cannot have been filled from before.
  for (const Case c : {Case{std::numeric_limits<std::int64_t>::max(), 50}, Case{5'000'000'000'000, 0},
                       Case{1, std::numeric_limits<std::uint32_t>::max()}}) {
    auto doc = build_hist_req(key(0x70), c.before, c.limit, key(0x01), kNow, signer());
    ASSERT_TRUE(doc) << doc.error();
    auto f = parse_hist_req(*doc);
    ASSERT_TRUE(f) << f.error().text;
    EXPECT_EQ(f->tok, key(0x70));
    EXPECT_EQ(f->rid, key(0x01));
    EXPECT_EQ(f->before, c.before);
    EXPECT_EQ(f->limit, c.limit);
    EXPECT_EQ(f->header_time, kNow);
    EXPECT_EQ(f->sender, sender_key().public_key());
  }
  // Without a value the builder leaves ek out, and the parser must report it as absent, not as 0.
  // The skf has its top bit set, which would show if it passed through a signed 32-bit number.
  for (const std::optional<std::uint64_t> ek : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{12}}) {
    auto doc = build_hist_page(key(0x70), key(0x02), ek, 0xA1B2C3D4, base::Bytes{9, 8, 7}, kNow, signer());
    ASSERT_TRUE(doc) << doc.error();
    auto f = parse_hist_page(*doc);
    ASSERT_TRUE(f) << f.error().text;
    EXPECT_EQ(f->ek, ek);
    EXPECT_EQ(f->skf, 0xA1B2C3D4u);
    EXPECT_EQ(f->data, (base::Bytes{9, 8, 7}));
    EXPECT_EQ(f->rid, key(0x02));
  }
}

TEST(SiblingFrames, ChainPullsAndCheckpointFramesReadBack) {
  struct Pull {
    std::optional<std::uint64_t> era;
    std::optional<std::uint32_t> tag;
    std::vector<std::string> fields;
  };
  // The expected names show that an era or tag that is not given leaves no field behind, not an
  // empty one. The order stays tok, era, tag.
  for (const Pull& p : {Pull{{}, {}, {"tok"}}, Pull{4, std::nullopt, {"tok", "era"}},
                        Pull{9, 0xDEADBEEF, {"tok", "era", "tag"}}, Pull{9, 0x7F, {"tok", "era", "tag"}}}) {
    auto doc = build_chain_pull(key(0x33), p.era, p.tag, kNow, signer());
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(field_names(first_section(*doc)), p.fields);
    auto f = parse_chain_pull(*doc);
    ASSERT_TRUE(f) << f.error().text;
    EXPECT_EQ(f->tok, key(0x33));
    EXPECT_EQ(f->era, p.era);
    EXPECT_EQ(f->tag, p.tag);
  }
  // The tag in the narrowest width that holds it.
  auto small = build_chain_pull(key(0x33), 9, 0x7F, kNow, signer());
  ASSERT_TRUE(small);
  // Position 2 is the tag only because the era was given as well. The 0x7F here takes one byte,
  // where 0xDEADBEEF in the table above takes the wider u5.
  EXPECT_EQ(first_section(*small).fields.at(2).values.at(0).kind(), Kind::u3);

  // Both frames hold a lone tok, and a chain_pull needs no more than that. So when
  // parse_chain_pull refuses the miss frame, the section name is what tells them apart.
  auto miss = build_chain_pull_miss(key(0x34), kNow, signer());
  ASSERT_TRUE(miss);
  ASSERT_TRUE(parse_chain_pull_miss(*miss));
  EXPECT_EQ(parse_chain_pull_miss(*miss)->tok, key(0x34));
  // A frame of one kind is no frame of another.
  EXPECT_FALSE(parse_chain_pull(*miss));

  // An ek is a full 64-bit number. The top value would come back changed if either side narrowed
  // it.
  auto req = build_ckpt_req(std::numeric_limits<std::uint64_t>::max(), kNow, signer());
  ASSERT_TRUE(req);
  EXPECT_EQ(parse_ckpt_req(*req)->ek, std::numeric_limits<std::uint64_t>::max());
  auto state = build_ckpt_state(11, base::Bytes(80, 0x5A), kNow, signer());
  ASSERT_TRUE(state);
  auto s = parse_ckpt_state(*state);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->ek, 11u);
  EXPECT_EQ(s->data, base::Bytes(80, 0x5A));
  EXPECT_EQ(s->sender, sender_key().public_key());
}

TEST(SiblingFrames, AttachmentFramesReadBackThroughTheirParsers) {
  // 300 bytes is more than a one-byte length can count, so the round trip also covers data longer
  // than the short strings in the table above.
  const base::Bytes sealed(300, 0xA5);
  auto blob = build_attach_blob_frame(key(0x70), key(0x0B), sealed, kNow, signer());
  ASSERT_TRUE(blob) << blob.error();
  auto b = parse_attach_blob(*blob);
  ASSERT_TRUE(b) << b.error().text;
  // Comparing the whole struct checks the sender too. The token and the hash have different fill
  // bytes, so swapping them would be noticed.
  EXPECT_EQ(*b, (AttachBlobFrame{key(0x70), key(0x0B), sealed, sender_key().public_key()}));

  auto manifest = build_attach_manifest_frame(key(0x71), key(0x0C), sealed, kNow, signer());
  ASSERT_TRUE(manifest) << manifest.error();
  auto m = parse_attach_manifest(*manifest);
  ASSERT_TRUE(m) << m.error().text;
  EXPECT_EQ(*m, (AttachManifestFrame{key(0x71), key(0x0C), sealed, sender_key().public_key()}));
  // A manifest is no chunk: it has no index.
  EXPECT_FALSE(parse_attach_chunk(*manifest));

  // Index 0 is a valid first chunk and must not read as missing. 255 is the last that fits one
  // byte, 1023 needs two, and the last value is the largest the 32-bit index can hold.
  for (const std::uint32_t idx : {0u, 255u, 1'023u, std::numeric_limits<std::uint32_t>::max()}) {
    auto chunk = build_attach_chunk_frame(key(0x72), key(0x0D), idx, sealed, kNow, signer());
    ASSERT_TRUE(chunk) << chunk.error();
    auto c = parse_attach_chunk(*chunk);
    ASSERT_TRUE(c) << c.error().text;
    EXPECT_EQ(*c, (AttachChunkFrame{key(0x72), key(0x0D), idx, sealed, sender_key().public_key()}));
  }

  // An absent want must leave out its field, giving two fields instead of three, and read back as
  // absent. The other rows send 2 and 128 bytes, so the bytes pass through at either length.
  for (const std::optional<base::Bytes>& want : {std::optional<base::Bytes>{}, std::optional<base::Bytes>{{0x09, 0x02}},
                                                 std::optional<base::Bytes>{base::Bytes(128, 0xFF)}}) {
    auto req = build_attach_req(key(0x73), key(0x0E), want, kNow, signer());
    ASSERT_TRUE(req) << req.error();
    EXPECT_EQ(field_names(first_section(*req)).size(), want ? 3u : 2u);
    auto r = parse_attach_req(*req);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(*r, (AttachReqFrame{key(0x73), key(0x0E), want, sender_key().public_key()}));
  }
}

// A signer whose key set holds another key signs with the seed alone: the
// Ed25519 egg only.
TEST(SiblingFrames, TheEggsFollowTheSignersOwnKeySet) {
  FrameSigner s = signer();
  auto doc = build_ckpt_req(1, kNow, s);
  ASSERT_TRUE(doc);
  auto header = qxd::QxdHeader::parse(*doc);
  // The pointer-like parts are tested before the lines below follow them; without eggs in the
  // header the test stops here.
  ASSERT_TRUE(header && header->slots.eggs);
  // One egg is expected, of scheme 0 and 64 bytes long, the size of an Ed25519 signature. The
  // parser must then accept a frame that carries this egg alone.
  ASSERT_EQ(header->slots.eggs->count, 1u);
  EXPECT_EQ(header->slots.eggs->list()[0].scheme, 0);
  EXPECT_EQ(header->slots.eggs->list()[0].len, 64u);
  EXPECT_TRUE(parse_ckpt_req(*doc));
}

}  // namespace
}  // namespace qorvat::network::wire
