// Untrusted bytes through the document inspector: whatever the input, the report
// (or the error) comes back, every line of a report ends with a line feed, and
// with our colour sequences removed it holds no control character but line
// feeds and no byte that is not UTF-8: a document never drives the terminal.

#include <string>

#include "harness.hpp"
#include "qxd/builder.hpp"
#include "qxd/inspect/inspect.hpp"
#include "qxd/inspect/printable.hpp"
#include "qxd/inspect/spans.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto report = qxd::inspect_document(base::ByteView(data, size));
  if (!report) {
    fuzz::check(!qxd::has_unprintable(report.error()) && report.error().find('\n') == std::string::npos,
                "an inspection error is one printable line", report.error());
    return 0;
  }
  fuzz::check(!report->empty() && report->back() == '\n', "every report line ends with a line feed");
  const std::string plain = qxd::strip_report_colours(*report);
  fuzz::check(!qxd::has_unprintable(plain), "a report holds no control character but line feeds", plain);
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using qxd::Kind;
  using qxd::QxdType;
  std::vector<Seed> out;
  {
    qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
    b.add_section_fields("log", {{"level", QxdType::u3(2)}, {"msg", QxdType::d("started")},
                                 {"text", QxdType::x("h\xC3\xA9llo\n")}, {"when", QxdType::e(qxd::OrvenTime::e6(7))}});
    b.header_fields.push_back(qxd::QxdField{"gen", {QxdType::u(3), QxdType::a("tool")}});
    out.push_back({"unsigned", b.build().value()});
  }
  {
    std::array<std::uint8_t, 32> key{};
    std::array<std::uint8_t, 64> signature{};
    key.fill(0x11);
    qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
    b.with_signature(key, signature);
    b.add_section_fields("keys", {{"secret", QxdType::bytes(Kind::ksx, base::Bytes(32, 0x5a))},
                                  {"wrapped", QxdType::v('z', base::Bytes(40, 1))},
                                  {"where", QxdType::na(1, "example.org", 80)}});
    out.push_back({"signed", b.build().value()});
  }
  {
    qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
    qxd::QxdSection s("icon");
    s.add_field("code", {QxdType::op('p', 's'), QxdType::i(3), QxdType::op('a', 'd')});
    s.add_field("pixels", {QxdType::tensor(qxd::Tensor({2, 2}, std::vector<std::uint8_t>{1, 2, 3, 4}))});
    b.add_section(s);
    base::Bytes doc = b.build().value();
    out.push_back({"drawing", doc});
    doc[doc.size() - 4] ^= 0x20;
    out.push_back({"drawing-damaged", doc});
    doc.resize(doc.size() - 6);
    out.push_back({"drawing-cut", doc});
  }
  return out;
}

}  // namespace fuzz
