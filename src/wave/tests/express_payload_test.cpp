// Express payloads: what the document of each call signal holds, the sealed
// datagram around it, and what the opener refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "primitives/aead.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/wave/express_payload.hpp"
#include "qxd/builder.hpp"
#include "qxd/header.hpp"
#include "qxd/verified.hpp"

namespace qorvat::wave {
namespace {

namespace conv = conversation;
using Names = std::set<std::string>;

// The product is about 1.42e15, well inside the signed 64-bit range, so the casts to std::int64_t
// further down keep the value.
constexpr std::uint64_t kStamp = 1'420'407'826ULL * 1'000'000;

std::array<std::uint8_t, 32> fill32(std::uint8_t v) {
  std::array<std::uint8_t, 32> a{};
  a.fill(v);
  return a;
}

// The second input is fixed, so two keys from this helper differ only through `v`.
ExpressKey key_of(std::uint8_t v) { return express_key(fill32(v), fill32(0xF0)); }

// `value` and `key` are filled for every kind, even those that don't send them. The tests can then
// tell a field that was left out from one that merely happened to be zero.
WaveControl control(std::uint8_t kind, std::uint8_t key_present = 1) {
  WaveControl c;
  c.kind = kind;
  c.id.fill(0x1D);
  c.value = fill32(0x5A);
  c.key_present = key_present;
  c.key = fill32(0x6B);
  return c;
}

// The document inside, opened as plain XChaCha20-Poly1305 with no associated data.
base::Bytes document_of(const ExpressKey& key, base::ByteView payload) {
  // Byte 0 is the lead, bytes 1 to 24 are the nonce, and the ciphertext with its tag starts at 25.
  // Going straight to the AEAD checks the seal independently of open_express_frame.
  auto doc = primitives::aead_open(primitives::Aead::xchacha20_poly1305, key.span(), payload.subspan(1, 24),
                                   payload.subspan(25));
  // ASSERT_TRUE returns without a value and can't be used in a function that returns one, so a
  // failure is recorded here and an empty document goes back to the caller.
  EXPECT_TRUE(doc) << "sealed without associated data";
  return doc ? std::move(*doc) : base::Bytes{};
}

// The names go into a set, so comparisons ignore field order and would not notice a repeated
// field.
Names field_names(base::ByteView doc) {
  auto section = qxd::read_typed_section(conv::build_wexp_section(), doc);
  EXPECT_TRUE(section);
  Names out;
  if (section) {
    for (const qxd::QxdField& f : section->fields) out.insert(f.name);
  }
  return out;
}

TEST(ExpressPayload, EachSignalCarriesItsFieldsAndReadsBack) {
  // Kinds 2 to 6 share this list: "cn" and "cd" appear for kinds 0 and 1 only, and "cd" only when
  // a key is present.
  const Names signal_only{"ts", "ck", "cs", "cid"};
  struct Case {
    std::uint8_t kind;
    std::uint8_t key_present;
    bool link;
    bool beam;
    Names fields;
  } cases[] = {
      {0, 1, true, true, {"ts", "lk", "bm", "ck", "cs", "cid", "cn", "cd"}},
      {0, 0, false, false, {"ts", "ck", "cs", "cid", "cn"}},
      {1, 1, false, true, {"ts", "ck", "cs", "cid", "cn", "cd"}},
      {1, 0, true, false, {"ts", "lk", "ck", "cs", "cid", "cn"}},
      {2, 1, false, true, signal_only},
      {3, 1, false, false, signal_only},
      {4, 1, false, false, signal_only},
      {5, 0, false, false, signal_only},
      {6, 1, false, true, signal_only},
  };
  const ExpressKey key = key_of(1);
  for (const Case& c : cases) {
    const std::string what = "kind " + std::to_string(c.kind) + " key " + std::to_string(c.key_present);
    // The link is independent of the signal's own fields: kind 1 with a link still gets "lk", as
    // the fourth case shows.
    const std::optional<ExpressLink> link = c.link ? std::optional(fill32(0x4C)) : std::nullopt;
    const auto payload = build_express_payload(key, kStamp, link, control(c.kind, c.key_present), c.beam);
    ASSERT_TRUE(payload) << what;
    EXPECT_EQ((*payload)[0], kExpressLead) << what;
    const base::Bytes doc = document_of(key, *payload);
    // The 41 bytes are the lead, nonce and tag (1 + 24 + 16); the cipher adds no padding.
    EXPECT_EQ(payload->size(), doc.size() + 41) << what;
    EXPECT_EQ(field_names(doc), c.fields) << what;

    const auto read = open_express_payload(key, *payload);
    ASSERT_TRUE(read) << what;
    EXPECT_EQ(read->ts, static_cast<std::int64_t>(kStamp)) << what;
    EXPECT_EQ(read->lane_key, link) << what;
    // The beam flag is written for kind 0 alone. The cases with kinds 1, 2 and 6 ask for it too,
    // and must read back false with no "bm" in the document.
    EXPECT_EQ(read->beam, c.beam && c.kind == 0) << what;
    WaveControl expected = control(c.kind, c.key_present);
    // From kind 2 on, neither the value nor the key travels, so the reader can only return zeros
    // for what control() had filled in.
    if (c.kind > 1) {
      expected.value = {};
      expected.key_present = 0;
    }
    // A key marked absent is dropped even though control() set it to 0x6B bytes, so for kinds 0
    // and 1 the expected key must be cleared as well.
    if (expected.key_present == 0) expected.key = {};
    EXPECT_EQ(wave_control_of(read->signal), expected) << what;
    EXPECT_EQ(read->signal.dev.has_value(), c.kind <= 1 && c.key_present != 0) << what;
  }
}

TEST(ExpressPayload, TheWireValuesAreThoseOfTheSignalRecord) {
  const ExpressKey key = key_of(2);
  // Kind 0 with a key, a link and the beam is the combination that yields all eight fields. The
  // lookups below dereference their result unchecked, so they depend on each named field being
  // there.
  const auto payload = build_express_payload(key, kStamp, fill32(0x4C), control(0), true);
  ASSERT_TRUE(payload);
  const base::Bytes doc = document_of(key, *payload);
  auto section = qxd::read_typed_section(conv::build_wexp_section(), doc);
  ASSERT_TRUE(section);
  const auto kind_of = [&](std::string_view name) { return conv::first_value(section->fields, name)->kind(); };
  EXPECT_EQ(kind_of("ts"), qxd::Kind::e);
  EXPECT_EQ(kind_of("lk"), qxd::Kind::hR);
  EXPECT_EQ(kind_of("cid"), qxd::Kind::hR);
  EXPECT_EQ(kind_of("cn"), qxd::Kind::hR);
  EXPECT_EQ(kind_of("cd"), qxd::Kind::ke);
  EXPECT_EQ(conv::first_value(section->fields, "ck")->as_u64(), 3u);
  EXPECT_EQ(conv::first_value(section->fields, "cs")->as_u64(), 1u) << "kind + 1";
  EXPECT_EQ(conv::first_value(section->fields, "bm")->as_u64(), 1u);
  // On the wire "cs" holds 1 to 7 for kinds 0 to 6, and the reader must undo that shift. Kind 7 is
  // the first value the builder turns down.
  for (std::uint8_t kind = 0; kind < 7; ++kind) {
    const auto p = build_express_payload(key, kStamp, std::nullopt, control(kind), false);
    ASSERT_TRUE(p);
    const auto back = open_express_payload(key, *p);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->signal.sub_kind, kind);
  }
  EXPECT_FALSE(build_express_payload(key, kStamp, std::nullopt, control(7), false)) << "no eighth signal";
}

// One signal under two era keys: the same document, other nonces and bytes.
TEST(ExpressPayload, TheDocumentIsStampedWithTsAndOnlyTheSealDiffers) {
  const ExpressKey current = key_of(3), retired = key_of(4);
  const auto a = build_express_payload(current, kStamp, std::nullopt, control(4), false);
  const auto b = build_express_payload(retired, kStamp, std::nullopt, control(4), false);
  const auto again = build_express_payload(current, kStamp, std::nullopt, control(4), false);
  ASSERT_TRUE(a && b && again);
  const base::Bytes doc_a = document_of(current, *a);
  // Equal documents under different keys show that neither the key nor the nonce reaches the inner
  // bytes, so the encoding depends on the signal and its stamp alone.
  EXPECT_EQ(doc_a, document_of(retired, *b));
  // Bytes 1 to 24 of the payload are the nonce. `a` and `again` have identical inputs, so only a
  // newly drawn nonce can make them differ.
  EXPECT_FALSE(std::equal(a->begin() + 1, a->begin() + 25, again->begin() + 1)) << "a fresh nonce each time";
  EXPECT_NE(*a, *again);
  EXPECT_FALSE(open_express_payload(retired, *a));
  EXPECT_TRUE(open_express_payload(retired, *b));

  auto header = qxd::QxdHeader::parse(doc_a);
  ASSERT_TRUE(header) << header.error();
  EXPECT_EQ(header->version, 9u);
  EXPECT_EQ(header->backward_compat, 9u);
  // The document names no signer; what ties it to the friendship is the key it is sealed under.
  EXPECT_FALSE(header->signer_pubkey);
  ASSERT_TRUE(header->creation_time);
  EXPECT_EQ(header->creation_time->kind(), qxd::Kind::e);
  // Comparing encoded bytes pins the time's precision as well as its value: the header must carry
  // the same integer stamp that was passed as `kStamp`, not the clock's reading at build time.
  const base::Bytes stamp_bytes = qxd::QxdType::e(qxd::OrvenTime::e6(static_cast<std::int64_t>(kStamp))).encode();
  EXPECT_TRUE(std::ranges::equal(header->creation_time->encoded(), stamp_bytes));
}

// A "wexp" document with `fields` before the control fields of an anchor.
base::Bytes wexp_document(std::vector<std::pair<std::string, qxd::QxdType>> fields, bool control_fields = true) {
  // The section is assembled as plain name and value pairs instead of through the typed section,
  // so a test can store a value of the wrong kind under any name.
  qxd::QxdSection section{"wexp"};
  for (auto& [name, value] : fields) section.add_value(name, std::move(value));
  if (control_fields) {
    qxd::TypedSection signal{conv::build_wexp_section(), {}};
    // The control fields come from the real encoder, which keeps them valid: when a document is
    // refused, the cause lies in `fields` or in the missing control.
    EXPECT_TRUE(conv::encode_control_fields(signal, wave_control_value(control(6))));
    for (qxd::QxdField& f : signal.fields) section.fields.push_back(std::move(f));
  }
  // These documents carry no creation time in the header, yet the good ones open with ts 77, so
  // the opener takes its stamp from the "ts" field.
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  builder.add_section(std::move(section));
  auto doc = builder.build();
  EXPECT_TRUE(doc);
  return doc ? std::move(*doc) : base::Bytes{};
}

TEST(ExpressPayload, TheOpenerChecksEachFieldsKind) {
  using qxd::Kind;
  using qxd::QxdType;
  const QxdType ts = QxdType::e(qxd::OrvenTime::e6(77));
  const QxdType hash32 = QxdType::bytes(Kind::hb, base::Bytes(32, 0x4C));
  const ExpressKey key = key_of(5);
  // The rules differ by field. A missing or wrongly typed "ts" refuses the whole payload, as does
  // a missing control. A "lk" that is not a 32-byte hash is just ignored, so the payload opens
  // without a link. For "bm" the text value "y" is enough to set the flag, so its kind is not
  // checked.
  struct Case {
    const char* what;
    base::Bytes doc;
    bool opens;
    bool link;
    bool beam;
  } cases[] = {
      {"an integer time alone", wexp_document({{"ts", ts}}), true, false, false},
      {"a time in float seconds", wexp_document({{"ts", QxdType::e(qxd::OrvenTime::f6(1.5))}}), false, false, false},
      {"a number for a time", wexp_document({{"ts", QxdType::u(77)}}), false, false, false},
      {"no stamp", wexp_document({}), false, false, false},
      {"any hash kind for the link", wexp_document({{"ts", ts}, {"lk", hash32}}), true, true, false},
      {"a short link", wexp_document({{"ts", ts}, {"lk", QxdType::bytes(Kind::hR, base::Bytes(31, 1))}}), true, false,
       false},
      {"a key for a link", wexp_document({{"ts", ts}, {"lk", QxdType::bytes(Kind::ke, base::Bytes(32, 1))}}), true,
       false, false},
      {"text for the beam flag", wexp_document({{"ts", ts}, {"bm", QxdType::x("y")}}), true, false, true},
      {"no control fields", wexp_document({{"ts", ts}}, false), false, false, false},
  };
  for (const Case& c : cases) {
    // Sealing under the right key gets each document past decryption, so the result depends on the
    // document's contents alone.
    const auto read = open_express_payload(key, seal_express_frame(key, c.doc));
    ASSERT_EQ(read.has_value(), c.opens) << c.what;
    if (!read) continue;
    EXPECT_EQ(read->ts, 77) << c.what;
    EXPECT_EQ(read->lane_key.has_value(), c.link) << c.what;
    EXPECT_EQ(read->beam, c.beam) << c.what;
    EXPECT_EQ(conv::call_signal_kind(read->signal), conv::CallSignalKind::anchor) << c.what;
  }
  // A message package's control that is no call signal.
  qxd::QxdSection probe{"wexp"};
  // A valid stamp is present, which leaves the control's tag as the one reason for the refusal.
  probe.add_value("ts", ts);
  qxd::TypedSection other{conv::build_wexp_section(), {}};
  ASSERT_TRUE(conv::encode_control_fields(other, conv::ControlValue{.tag = 0}));
  for (qxd::QxdField& f : other.fields) probe.fields.push_back(std::move(f));
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  builder.add_section(std::move(probe));
  EXPECT_FALSE(open_express_payload(key, seal_express_frame(key, *builder.build())));
}

TEST(ExpressPayload, WhatIsNotAPayloadUnderTheKeyIsNothing) {
  const ExpressKey key = key_of(6);
  const auto payload = build_express_payload(key, kStamp, std::nullopt, control(2), false);
  ASSERT_TRUE(payload);
  EXPECT_FALSE(open_express_payload(key_of(7), *payload));
  // The lengths stop at nothing, the lead alone, one byte short of a whole nonce, and 41 bytes,
  // where overhead fits but no plaintext does. Each must be refused without reading past the end.
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{24}, kExpressMinSize - 1}) {
    EXPECT_FALSE(open_express_payload(key, base::ByteView(*payload).first(n))) << n;
  }
  base::Bytes led = *payload;
  // The box behind the lead byte is untouched and would still decrypt, so this refusal comes from
  // the lead check.
  led[0] = 0xC8;
  EXPECT_FALSE(open_express_payload(key, led));
  // Bytes that open but are no document.
  EXPECT_FALSE(open_express_payload(key, seal_express_frame(key, base::Bytes(64, 0x33))));
}

}  // namespace
}  // namespace qorvat::wave
