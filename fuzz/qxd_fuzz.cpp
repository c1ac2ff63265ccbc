// Untrusted bytes through the document readers: values, section bodies, headers
// and first sections. Whatever is read can be written again, and what is written
// reads back the same; a body that reads holds what it declares.

#include <string>

#include "harness.hpp"
#include "qxd/builder.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"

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

void check_section(base::ByteView bytes, std::size_t start) {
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
    auto v = QxdType::parse(bytes, pos);
    if (!v) break;
    check_value_round_trip(*v);
  }
  check_section(bytes, 0);
  auto h = qxd::QxdHeader::parse(bytes);
  if (h) {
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
