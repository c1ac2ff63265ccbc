// Untrusted bytes through the document readers: values, section bodies, headers
// and first sections. Whatever is read can be written again, and what is written
// reads back the same; a body that reads holds what it declares. The verified read,
// which reads the header once, gives what finding every slot again gives. The in-place
// readers (value views, the field cursor) read exactly what the value and section
// readers read, and their typed readers give what the values hold.

#include <string>

#include "harness.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"
#include "qxd/field_cursor.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "qxd/value_view.hpp"
#include "qxd/tests/verified_reference.hpp"

namespace {

using qxd::QxdField;
using qxd::QxdSection;
using qxd::QxdType;

// Encoding a value read, then reading and encoding that, gives the same bytes.
void check_value_round_trip(const QxdType& v) {
  const base::Bytes once = v.encode();
  std::size_t pos = 0;
  auto again = QxdType::parse(once, pos);
  fuzz::check(again.has_value(), "a written value reads back", again ? "" : again.error().display());
  fuzz::check(pos == once.size(), "a written value is read whole");
  fuzz::check(again->encode() == once, "a value reads back as written");
  std::string text;
  v.debug_text(text);
}

// The section as the writer's API builds it: an invalid name stops the process.
QxdSection rebuilt(const QxdSection& read, const std::string& name) {
  QxdSection s(name);
  for (const QxdField& f : read.fields) s.add_field(f.name, f.values);
  return s;
}

// Compared by their bytes: a NaN value reads back as itself but never equals it.
void check_section_round_trip(const QxdSection& read) {
  const QxdSection s = rebuilt(read, read.name.empty() ? std::string("unnamed") : read.name);
  base::Bytes body;
  s.encode_body_into(body);
  std::size_t pos = 0;
  auto again = QxdSection::parse(body, pos);
  fuzz::check(again.has_value(), "a written body reads back", again ? "" : again.error());
  base::Bytes body_again;
  rebuilt(*again, s.name).encode_body_into(body_again);
  fuzz::check(pos == body.size() && body_again == body, "a body reads back as written");

  const base::Bytes named = qxd::encode_section_bytes(s);
  pos = 0;
  auto described = QxdSection::parse(named, pos);
  fuzz::check(described.has_value(), "a self-describing body reads back", described ? "" : described.error());
  fuzz::check(described->name == s.name && pos == named.size() && qxd::encode_section_bytes(*described) == named,
              "a self-describing body reads back as written");
}

// Two values are the same when they encode the same (a NaN never equals itself).
bool same_value(const QxdType& a, const QxdType& b) { return a.encode() == b.encode(); }

// A view holds what the value holds, through every typed reader.
void check_typed_readers(const qxd::ValueView& view, const QxdType& v) {
  fuzz::check(view.kind() == v.kind(), "a view has the value's kind");
  fuzz::check(same_value(view.to_value(), v), "a view stands for its value");
  if (const qxd::Bytes* b = v.bytes_payload()) {
    auto got = view.bytes(v.kind());
    fuzz::check(got && qxd::Bytes(got->begin(), got->end()) == *b, "a view holds the value's bytes");
    fuzz::check(view.bytes32(v.kind()).has_value() == (b->size() == 32), "a 32-byte view is one of 32 bytes");
  } else {
    fuzz::check(!view.bytes(v.kind()), "only byte arrays read as bytes");
  }
  auto u = view.unsigned64();
  if (v.kind() == qxd::Kind::u7) {
    const qxd::u128 n = *v.get_if<qxd::u128>();
    fuzz::check(u.has_value() == (n >> 64 == 0) && (!u || *u == static_cast<std::uint64_t>(n)), "u7 reads when it fits");
  } else if (v.kind() != qxd::Kind::o && v.kind() != qxd::Kind::n) {
    fuzz::check(u.has_value() == v.as_u64().has_value() && (!u || *u == *v.as_u64()), "unsigned reads as as_u64");
  }
  auto u64 = qxd::read_u64_or_count(view);
  fuzz::check(u64.has_value() == v.as_u64().has_value() && (!u64 || *u64 == *v.as_u64()), "the as_u64 reading");
  auto i64 = qxd::read_i64_or_unsigned(view);
  fuzz::check(i64.has_value() == v.as_i64().has_value() && (!i64 || *i64 == *v.as_i64()), "the as_i64 reading");
  auto text = view.text();
  const bool plain_text = v.kind() == qxd::Kind::d || v.kind() == qxd::Kind::a;
  fuzz::check(text.has_value() == plain_text && (!text || *text == *v.text_payload()), "a text view");
  auto wrapped = view.wrapped();
  const auto* w = v.get_if<qxd::Wrapped>();
  fuzz::check(wrapped.has_value() == (w != nullptr) &&
                  (!w || (wrapped->algorithm == w->algorithm &&
                          qxd::Bytes(wrapped->bytes.begin(), wrapped->bytes.end()) == w->bytes)),
              "a wrapped view");
  auto time = view.time();
  const auto* t = v.get_if<qxd::OrvenTime>();
  fuzz::check(time.has_value() == (t != nullptr) && (!t || same_value(QxdType::e(*time), v)), "a time view");
  auto from_number = qxd::read_time_from_number(view);
  auto expected_time = qxd::OrvenTime::from_value(v);
  fuzz::check(from_number.has_value() == (expected_time.has_value() && v.kind() != qxd::Kind::u),
              "a time from a number");
  if (from_number) fuzz::check(same_value(QxdType::e(*from_number), QxdType::e(*expected_time)), "the same time");
}

// A view of the bytes at `pos` reads what the value reader reads, or fails as it does.
void check_view(base::ByteView bytes, std::size_t pos) {
  std::size_t value_end = pos, view_end = pos;
  auto v = QxdType::parse(bytes, value_end);
  auto view = qxd::read_value_view(bytes, view_end);
  fuzz::check(v.has_value() == view.has_value(), "a view reads what the value reader reads");
  if (!v) {
    fuzz::check(v.error() == view.error(), "a view fails as the value reader fails", view.error().display());
    return;
  }
  fuzz::check(value_end == view_end, "a view ends where the value ends");
  check_typed_readers(*view, *v);
}

// The cursor reads the body the section reader reads, field by field, or fails as it does.
void check_cursor(base::ByteView bytes, std::size_t start) {
  std::size_t pos = start;
  auto section = QxdSection::parse(bytes, pos);
  std::optional<std::string> failure;
  std::vector<qxd::FieldView> fields;
  std::size_t end = 0;
  if (auto cursor = qxd::SectionCursor::open(bytes, start)) {
    fuzz::check(!section || cursor->name() == section->name, "the cursor reads the section's name");
    for (;;) {
      auto f = cursor->next();
      if (!f) {
        failure = f.error();
        break;
      }
      if (!*f) break;
      fields.push_back(**f);
    }
    end = cursor->position();
  } else {
    failure = cursor.error();
  }
  fuzz::check(section.has_value() != failure.has_value(), "the cursor reads the bodies the section reader reads");
  if (!section) {
    fuzz::check(*failure == section.error(), "the cursor fails as the section reader fails", *failure);
    return;
  }
  fuzz::check(end == pos && fields.size() == section->fields.size(), "the cursor reads the whole body");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const qxd::QxdField& f = section->fields[i];
    fuzz::check(fields[i].name == f.name && fields[i].value_count == f.values.size(), "a field view");
    qxd::ValueCursor values = fields[i].values;
    for (const QxdType& v : f.values) {
      auto view = values.next();
      fuzz::check(view.has_value(), "a field view holds every value");
      check_typed_readers(*view, v);
    }
    fuzz::check(!values.next(), "a field view holds no more values");
  }
}

// Unpinned, and pinned to the key the header names when it names one.
void check_verified(base::ByteView bytes) {
  std::vector<qxd::PinnedKey> pins{qxd::PinnedKey{}};
  if (auto key = qxd::read_signer_pubkey(bytes)) pins.push_back(qxd::PinnedKey{*key});
  for (const qxd::PinnedKey& pin : pins) {
    auto want = qxd::testing::reference_verified(bytes, pin);
    auto got = qxd::testing::verified_verdict(bytes, pin);
    fuzz::check(got.has_value() == want.has_value() && (want ? *got == *want : got.error() == want.error()),
                "the verified read agrees with the slot locators", want ? "" : want.error());
  }
}

void check_section(base::ByteView bytes, std::size_t start) {
  check_cursor(bytes, start);
  std::size_t pos = start;
  auto s = QxdSection::parse(bytes, pos);
  if (!s) return;
  if (s->count) {
    fuzz::check(*s->count == s->fields.size(), "a body holds the fields it declares");
    fuzz::check(s->length && *s->length == pos - start, "a body takes the bytes it declares");
  }
  check_section_round_trip(*s);
}

QxdSection sample_section() {
  QxdSection s("msg");
  s.add_value("tok", QxdType::bytes(qxd::Kind::hb, base::Bytes(32, 3)))
      .add_value("idx", QxdType::u(12))
      .add_field("txt", {QxdType::x("hello"), QxdType::a("world")})
      .add_value("t", QxdType::e(qxd::OrvenTime::e6(123456)))
      .add_field("none", {});
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::ByteView bytes(data, size);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    check_view(bytes, pos);
    auto v = QxdType::parse(bytes, pos);
    if (!v) break;
    check_value_round_trip(*v);
  }
  check_section(bytes, 0);
  check_verified(bytes);
  auto h = qxd::QxdHeader::parse(bytes);
  if (h) {
    // Every entry the header kept reads again in place, with the values it counted.
    std::size_t entries = 0;
    for (const qxd::TocEntry& e : h->toc) {
      std::size_t others = 0;
      for (const qxd::ValueView& v : e.other_values) others += v.encoded().empty() ? 0 : 1;
      fuzz::check(others == e.other_values.size(), "an entry holds the values it counted");
      ++entries;
    }
    fuzz::check(entries == h->toc.size(), "the header holds the entries it counted");
    if (auto all = qxd::parse_toc_sections(h->toc, bytes, h->header_length)) {
      for (const QxdSection& s : *all) check_section_round_trip(rebuilt(s, s.name));
    }
    if (auto first = QxdSection::parse_at(h->toc, bytes, h->header_length)) check_section_round_trip(*first);
    if (h->header_length < bytes.size()) check_section(bytes, static_cast<std::size_t>(h->header_length));
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  std::vector<Seed> out;
  const QxdSection s = sample_section();
  {
    qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
    b.add_section(s).add_section(QxdSection("empty")).add_raw_section("blob", {1, 2, 3});
    out.push_back({"document", *std::move(b).build()});
  }
  {
    qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
    b.add_section(QxdSection("empty"));
    out.push_back({"document-empty-section", *std::move(b).build()});
  }
  {
    // Egg-signed, so the signature checks are reached.
    std::array<std::uint8_t, 32> seed;
    seed.fill(0x21);
    const auto key = primitives::Ed25519KeyPair::from_seed(seed);
    const base::Bytes pub(key.public_key().begin(), key.public_key().end());
    qxd::QxdBuilder eggs = qxd::QxdBuilder::without_creation_time();
    eggs.with_eggs(QxdType::bytes(qxd::Kind::ke, pub), qxd::egg_slots_for_mask(1)).add_section(s);
    auto egg_doc = qxd::sign_qxd_document(*std::move(eggs).build(), key.public_key(), seed, nullptr);
    fuzz::check(egg_doc.has_value(), "the signed seed is made", egg_doc ? "" : egg_doc.error());
    out.push_back({"document-egg-signed", *egg_doc});
  }
  out.push_back({"section-self-describing", qxd::encode_section_bytes(s)});
  base::Bytes body;
  s.encode_body_into(body);
  out.push_back({"section-body", body});
  base::Bytes empty;
  QxdSection("empty").encode_body_into(empty);
  out.push_back({"section-body-empty", empty});
  base::Bytes values;
  for (const QxdType& v : {QxdType::u6(1) , QxdType::i(-5), QxdType::f6(0.5), QxdType::x("text"),
                           QxdType::v(1, {9, 9}), QxdType::rt({1, 2, 3, 4}), QxdType::u7(qxd::u128(1) << 100)}) {
    v.encode_into(values);
  }
  out.push_back({"values", values});

  // Reproducers: a field name the writer refuses (a control byte); a self-describing
  // body cut after its first field, which still declares two.
  base::Bytes control{'['};
  const base::Bytes field = QxdField{"a\x01", {QxdType::u3(1)}}.encode();
  control.insert(control.end(), field.begin(), field.end());
  control.push_back(']');
  out.push_back({"repro-field-name-control-byte", control});
  QxdSection two("msg");
  two.add_value("a", QxdType::u3(1)).add_value("b", QxdType::u3(2));
  base::Bytes cut = qxd::encode_section_bytes(two);
  cut.erase(cut.end() - 1 - static_cast<std::ptrdiff_t>(two.fields[1].encode().size()), cut.end() - 1);
  out.push_back({"repro-section-count-disagrees", cut});
  return out;
}

}  // namespace fuzz
