#include "qxd/inspect/inspect.hpp"

#include <gtest/gtest.h>

#include "inspect/inspect_testing.hpp"
#include "qxd/builder.hpp"
#include "qxd/header.hpp"
#include "qxd/inspect/printable.hpp"
#include "qxd/inspect/section_tree.hpp"
#include "qxd/inspect/spans.hpp"

namespace qxd {
namespace {

using inspect_testing::hex_of;
using inspect_testing::plain_report;
using inspect_testing::ScopedTimeZone;

// The hex rows of a header slot's bytes, each on a line after four spaces.
std::string slot_rows(base::ByteView bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += 32) {
    out += "    " + hex_of(bytes.subspan(at, std::min<std::size_t>(32, bytes.size() - at))) + "\n";
  }
  return out;
}

std::string provenance_rows(base::ByteView doc) { return slot_rows(QxdHeader::parse(doc)->provenance_hash.payload()); }
std::string rolling_rows(base::ByteView doc) { return slot_rows(QxdHeader::parse(doc)->rolling_hash->payload()); }

void append_bytes(base::Bytes& out, const base::Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

// A document put together by hand: magic, z, y, b with the real header length,
// `l` when `with_length`, a zero hp, then the items, ">" and the body.
base::Bytes hand_document(const std::vector<base::Bytes>& items, const base::Bytes& body, bool with_length = true) {
  std::uint64_t header = 0, file = 0;
  for (int pass = 0; pass < 4; ++pass) {
    base::Bytes doc(qxd_magic, qxd_magic + 4);
    append_bytes(doc, QxdType::z(9).encode());
    append_bytes(doc, QxdType::y(9).encode());
    append_bytes(doc, QxdType::b(header).encode());
    if (with_length) append_bytes(doc, QxdType::l(file).encode());
    append_bytes(doc, QxdType::bytes(Kind::hp, base::Bytes(32, 0)).encode());
    for (const base::Bytes& item : items) append_bytes(doc, item);
    doc.push_back('>');
    const std::uint64_t measured = doc.size();
    append_bytes(doc, body);
    if (measured == header && doc.size() == file) return doc;
    header = measured;
    file = doc.size();
  }
  ADD_FAILURE() << "header length does not settle";
  return {};
}

base::Bytes toc_entry(std::string name, std::uint64_t offset, std::uint64_t size, std::uint64_t count) {
  return QxdField{std::move(name), {QxdType::o(offset), QxdType::b(size), QxdType::n(count)}}.encode();
}

const std::string kHead =
    "RÅ\n"
    "< Quire Exchange Document\n"
    "  z3⦉9⦊ version\n"
    "  y3⦉9⦊ backward compat\n";

TEST(InspectDocument, AnUnsignedDocumentWhole) {
  QxdBuilder b = QxdBuilder::without_creation_time();
  b.add_section_fields("log", {{"level", QxdType::u3(2)}, {"msg", QxdType::d("started")},
                               {"text", QxdType::x("h\xC3\xA9llo")}});
  const base::Bytes doc = b.build().value();
  EXPECT_EQ(plain_report(doc), kHead +
                                   "  b3⦉112⦊ Header size Bytes ✓\n"
                                   "  l3⦉165⦊ File length Bytes ✓\n"
                                   "  hp3⦉31⦊ BLAKE3 provenance hash (32 Bytes)\n" +
                                   provenance_rows(doc) +
                                   "  hb3⦉31⦊ BLAKE3 rolling hash (32 Bytes)\n" + rolling_rows(doc) +
                                   "  Verification: PASS\n"
                                   "  n3⦉1⦊ labels\n"
                                   "  (d3⦉3⦊log\n"
                                   "    o3⦉112⦊\n"
                                   "    b3⦉53⦊\n"
                                   "    n3⦉3⦊\n"
                                   "  )\n"
                                   ">╮\n"
                                   " ╰[\n"
                                   "  ├─(d3⦉5⦊level : u3⦉2⦊)\n"
                                   "  ├─(d3⦉3⦊msg : d3⦉7⦊started)\n"
                                   "  ╰─(d3⦉4⦊text : x3⦉6⦊\"héllo\")\n"
                                   "   ]\n");
}

TEST(InspectDocument, ASignedDocumentWhole) {
  std::array<std::uint8_t, 32> key{};
  key.fill(0x11);
  std::array<std::uint8_t, 64> signature{};
  for (std::size_t i = 0; i < signature.size(); ++i) signature[i] = static_cast<std::uint8_t>(i);
  QxdBuilder b = QxdBuilder::without_creation_time();
  b.with_signature(key, signature);
  b.add_section_fields("note", {{"n", QxdType::i(-3)}, {"ok", QxdType::u0(true)}});
  const base::Bytes doc = b.build().value();
  EXPECT_EQ(plain_report(doc), kHead +
                                   "  b3⦉181⦊ Header size Bytes ✓\n"
                                   "  l3⦉203⦊ File length Bytes ✓\n"
                                   "  hp3⦉31⦊ BLAKE3 provenance hash (32 Bytes)\n" +
                                   provenance_rows(doc) +
                                   "  ke3⦉31⦊ Ed25519 signer pubkey (32 Bytes)\n"
                                   "    " + std::string(64, '1') + "\n"
                                   "  ge3⦉63⦊ Ed25519 signature (64 Bytes)\n"
                                   "    000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n"
                                   "    202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f\n"
                                   "  n3⦉1⦊ labels\n"
                                   "  (d3⦉4⦊note\n"
                                   "    o3⦉181⦊\n"
                                   "    b3⦉22⦊\n"
                                   "    n3⦉2⦊\n"
                                   "  )\n"
                                   ">╮\n"
                                   " ╰[\n"
                                   "  ├─(d3⦉1⦊n : i3⦉-3⦊)\n"
                                   "  ╰─(d3⦉2⦊ok : u0⦉1⦊)\n"
                                   "   ]\n");
}

TEST(InspectDocument, ARollingHashFailsOnceASectionByteChanges) {
  QxdBuilder b = QxdBuilder::without_creation_time();
  b.add_section_fields("log", {{"level", QxdType::u3(2)}});
  base::Bytes doc = b.build().value();
  ASSERT_NE(plain_report(doc).find("  Verification: PASS\n"), std::string::npos);
  ASSERT_EQ(doc[doc.size() - 3], 2);  // the u3 payload, before ")" and "]"
  doc[doc.size() - 3] = 3;
  const std::string report = plain_report(doc);
  EXPECT_NE(report.find("  Verification: FAIL\n  n3⦉1⦊ labels\n"), std::string::npos) << report;
  EXPECT_NE(report.find("(d3⦉5⦊level : u3⦉3⦊)"), std::string::npos) << report;
  EXPECT_NE(inspect_document(doc)->find(rgb_text("FAIL", palette::fail())), std::string::npos);
}

TEST(InspectDocument, LabelsAndTheirValues) {
  QxdBuilder b = QxdBuilder::without_creation_time();
  b.add_section_fields("log", {{"level", QxdType::u3(1)}});
  b.header_fields.push_back(QxdField{"gen", {QxdType::u(3), QxdType::d("x"), QxdType::i(-1)}});
  b.header_fields.push_back(QxdField{"tool", {QxdType::a("qorvat")}});
  const base::Bytes doc = b.build().value();
  const std::string report = plain_report(doc);
  const std::size_t labels = report.find("  n3⦉3⦊ labels\n");
  ASSERT_NE(labels, std::string::npos) << report;
  EXPECT_EQ(report.substr(labels),
            "  n3⦉3⦊ labels\n"
            "  (d3⦉3⦊log\n"
            "    o3⦉" + std::to_string(QxdHeader::parse(doc)->header_length) + "⦊\n"
            "    b3⦉" + std::to_string(QxdHeader::parse(doc)->toc.front().size) + "⦊\n"
            "    n3⦉1⦊\n"
            "  )\n"
            "  (d3⦉3⦊gen\n"
            "    :u3⦉3⦊,d3⦉1⦊x,i3⦉-1⦊\n"
            "  )\n"
            "  (d3⦉4⦊tool\n"
            "    :a3⦉6⦊qorvat\n"
            "  )\n"
            ">╮\n"
            " ╰[\n"
            "  ╰─(d3⦉5⦊level : u3⦉1⦊)\n"
            "   ]\n");
}

TEST(InspectDocument, ADrawingProgramGroupsAtItsOpcodes) {
  QxdBuilder b = QxdBuilder::without_creation_time();
  QxdSection s("icon");
  s.add_field("code", {QxdType::op('p', 's'), QxdType::i(3), QxdType::op('p', 's'), QxdType::i(4),
                       QxdType::op('a', 'd')});
  s.add_field("size", {QxdType::u(16), QxdType::u(16), QxdType::u(300)});
  s.add_field("none", {});
  s.add_field("note", {QxdType::a("two\nlines")});
  b.add_section(s);
  b.add_section_fields("meta", {{"hash", QxdType::bytes(Kind::hs, base::Bytes(40, 0xcd))}});
  const base::Bytes doc = b.build().value();
  const std::string report = plain_report(doc);
  const std::size_t tree = report.find(">╮\n");
  ASSERT_NE(tree, std::string::npos) << report;
  EXPECT_EQ(report.substr(tree),
            ">╮\n"
            " ├[\n"
            " │ ├─(d3⦉4⦊code:\n"
            "      {ps} push\n"
            "      i3⦉3⦊\n"
            "      {ps} push\n"
            "      i3⦉4⦊\n"
            "      {ad} add)\n"
            " │ ├─(d3⦉4⦊size:\n"
            "      u3⦉16⦊u3⦉16⦊u4⦉300⦊)\n"
            " │ ├─(d3⦉4⦊none:\n"
            " │ ╰─(d3⦉4⦊note : a3⦉9⦊two\n"
            " │         lines)\n"
            " │ ]\n"
            " ╰[\n"
            "  ╰─(d3⦉4⦊hash : hs3⦉39⦊⦉G^0*\n"
            "          " + hex_of(base::Bytes(32, 0xcd)) + "\n"
            "          cdcdcdcdcdcdcdcd\n"
            "          ⦊)\n"
            "   ]\n");
}

TEST(InspectDocument, OneReportInColour) {
  QxdBuilder b = QxdBuilder::without_creation_time();
  b.add_section_fields("log", {{"level", QxdType::u3(2)}});
  base::Bytes doc = b.build().value();
  const std::string good = inspect_document(doc).value();
  const Rgb frame = palette::frame();
  EXPECT_TRUE(good.starts_with("RÅ\n< " + rgb_text("Quire Exchange Document", frame) + "\n")) << good;
  EXPECT_NE(good.find(" " + rgb_text("Header size", palette::label()) + " " + rgb_text("Bytes", palette::label()) +
                      " " + rgb_text("✓", palette::pass()) + "\n"),
            std::string::npos);
  EXPECT_NE(good.find(rgb_text("Verification:", palette::label()) + " " + rgb_text("PASS", palette::pass())),
            std::string::npos);
  EXPECT_NE(good.find("\n" + rgb_text(">", frame) + rgb_text("╮", frame) + "\n"), std::string::npos);
  EXPECT_NE(good.find("\n " + styled_rgb("╰", frame) + rgb_text("[", frame) + "\n"), std::string::npos);
  // Cut short: the recorded file length in the fail colour, the real count beside it.
  doc.pop_back();
  const std::string cut = inspect_document(doc).value();
  EXPECT_NE(cut.find(styled_rgb(std::to_string(doc.size() + 1), palette::fail()) + rgb_text("⦊", palette::bracket()) +
                     " " + rgb_text("File length", palette::label()) + " " + rgb_text("Bytes", palette::label()) + " " +
                     rgb_text("✗ MISMATCH", palette::fail()) + " " +
                     styled_rgb("(actual: " + std::to_string(doc.size()) + ")", palette::label()) + "\n"),
            std::string::npos)
      << cut;
  EXPECT_NE(cut.find(rgb_text("FAIL", palette::fail())), std::string::npos);
}

TEST(InspectDocument, HeaderEdgeCases) {
  const base::Bytes magic(qxd_magic, qxd_magic + 4);
  const std::string no_version = QxdHeader::parse(magic).error();
  base::Bytes no_angle = magic;
  no_angle[3] = 'x';
  no_angle.push_back('z');
  struct Case {
    base::Bytes bytes;
    std::string want;
  };
  const Case cases[] = {
      {base::Bytes(magic.begin(), magic.begin() + 3), "error: Data too short for Quire Exchange Document"},
      {magic, "error: " + no_version},
      {no_angle, "error: Invalid QXD magic number"},
      {base::Bytes{'R', 0xC3, 0x85}, "error: Data too short for Quire Exchange Document"},
  };
  for (const Case& c : cases) EXPECT_EQ(plain_report(c.bytes), c.want);
}

TEST(InspectDocument, NoLengthAndNoEntries) {
  const base::Bytes doc = hand_document({QxdType::n(0).encode()}, {}, false);
  EXPECT_EQ(plain_report(doc), kHead + "  b3⦉" + std::to_string(doc.size()) + "⦊ Header size Bytes ✓\n" +
                                   "  hp3⦉31⦊ BLAKE3 provenance hash (32 Bytes)\n    " + std::string(64, '0') + "\n" +
                                   "  n3⦉0⦊ labels\n>\n");
}

TEST(InspectDocument, ASecretInTheKeySlotShowsOnlyItsLength) {
  const base::Bytes doc =
      hand_document({QxdType::bytes(Kind::ksx, base::Bytes(32, 0x5a)).encode(), QxdType::n(0).encode()}, {});
  const std::string report = plain_report(doc);
  EXPECT_NE(report.find("  ksx3⦉31⦊ Ed25519 signer pubkey (32 Bytes)\n    (32 secret bytes not shown)\n  n3⦉0⦊"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("5a5a"), std::string::npos);
}

TEST(InspectDocument, ARecordedHeaderSizeThatIsWrong) {
  base::Bytes doc = hand_document({}, {});
  // The b value's payload is the byte after its marker and digit.
  const std::size_t b_at = 4 + QxdType::z(9).encode().size() + QxdType::y(9).encode().size();
  ASSERT_EQ(doc[b_at], 'b');
  doc[b_at + 2] += 1;
  const std::string report = plain_report(doc);
  EXPECT_NE(report.find("  b3⦉" + std::to_string(doc.size() + 1) + "⦊ Header size Bytes ✗ MISMATCH (actual: " +
                        std::to_string(doc.size()) + ")\n"),
            std::string::npos)
      << report;
}

TEST(InspectDocument, TheCreationTimeComesBeforeTheHeaderSize) {
  const ScopedTimeZone zone("UTC");
  QxdBuilder b;
  b.with_creation_time(QxdType::e(OrvenTime::e6((1797033600 + OrvenTime::epoch_before_unix_seconds) *
                                                OrvenTime::ticks_per_second)));
  const base::Bytes doc = b.build().value();
  const std::string report = plain_report(doc);
  EXPECT_TRUE(report.starts_with(kHead + "  e6⦉2026-DEC-12 12:00:00.000 AM⦊\n  b3⦉")) << report;
}

TEST(InspectDocument, LargeSectionsOpenWithTheirNameCountAndSize) {
  for (const std::uint64_t size : {kLargeSectionBytes, kLargeSectionBytes - 1}) {
    // "[" field "]" padded to `size` bytes with a v value.
    const auto body_of = [](std::size_t payload) {
      base::Bytes body{'['};
      append_bytes(body, QxdField{"blob", {QxdType::v('z', base::Bytes(payload, 0xee))}}.encode());
      body.push_back(']');
      return body;
    };
    base::Bytes body = body_of(size);
    body = body_of(size - (body.size() - size));
    ASSERT_EQ(body.size(), size);
    base::Bytes doc;
    for (int pass = 0; pass < 3; ++pass) {
      const std::uint64_t at = doc.empty() ? 0 : QxdHeader::parse(doc)->header_length;
      doc = hand_document({QxdType::n(1).encode(), toc_entry("big", at, size, 1)}, body);
    }
    const std::string report = plain_report(doc);
    SCOPED_TRACE(size);
    const std::string opening = size >= kLargeSectionBytes ? " ╰[big n⦉1⦊ b⦉b1048576⦊\n" : " ╰[\n";
    EXPECT_NE(report.find(">╮\n" + opening + "  ╰─(d3⦉4⦊blob : vz"), std::string::npos) << report.substr(0, 2000);
    // A long value stays bounded: its head, the omission and its tail.
    EXPECT_NE(report.find("bytes omitted"), std::string::npos);
    EXPECT_LT(report.size(), 4000u);
  }
}

TEST(InspectDocument, SectionsThatDoNotRead) {
  base::Bytes body = {'['};
  append_bytes(body, QxdField{"a", {QxdType::u3(1)}}.encode());
  const std::size_t first = body.size();
  body.push_back(']');
  // 40 bytes that are no section, then an entry past the end.
  const base::Bytes junk(40, 'A');
  base::Bytes doc;
  for (int pass = 0; pass < 3; ++pass) {
    const std::uint64_t at = doc.empty() ? 0 : QxdHeader::parse(doc)->header_length;
    base::Bytes all = body;
    append_bytes(all, junk);
    doc = hand_document({QxdType::n(3).encode(), toc_entry("one", at, body.size(), 2),
                         toc_entry("junk", at + body.size(), junk.size(), 0), toc_entry("far", at + 1000, 10, 1)},
                        all);
  }
  const std::size_t at = QxdHeader::parse(doc)->header_length;
  const std::string report = plain_report(doc);
  std::string preview;
  for (int i = 0; i < 32; ++i) preview += i ? " 41" : "41";
  const std::string want = ">╮\n"
                           " ├[\n"
                           " │   <parse error: Field 1: " + [&] {
                             std::size_t pos = at + first;
                             return QxdField::parse(doc, pos).error();
                           }() + ">\n"
                           " │   " + [&] {
                             std::string s;
                             for (std::size_t i = 0; i < body.size(); ++i) {
                               static constexpr char kHex[] = "0123456789ABCDEF";
                               if (i) s += ' ';
                               s += {kHex[doc[at + i] >> 4], kHex[doc[at + i] & 15]};
                             }
                             return s;
                           }() + "\n"
                           " │ ]\n"
                           " ├[\n"
                           " │   <parse error: Expected '[' at section start>\n"
                           " │   " + preview + "...\n"
                           " │ ]\n"
                           " ╰[\n"
                           "    <parse error: Offset " + std::to_string(at + 1000) + " beyond file length " +
                           std::to_string(doc.size()) + ">\n"
                           "   ]\n";
  const std::size_t tree = report.find(">╮\n");
  ASSERT_NE(tree, std::string::npos) << report;
  EXPECT_EQ(report.substr(tree), want);
}

// A document's own bytes never reach the terminal as control characters.
TEST(InspectDocument, EscapesInNamesAndTextsAreWrittenOut) {
  const std::string clear = "\x1b[2J";
  base::Bytes good = {'['};
  append_bytes(good, QxdField{"f", {QxdType::a(clear), QxdType::x(clear + " and more text here")}}.encode());
  append_bytes(good, QxdField{"key", {QxdType::bytes(Kind::ksx, base::Bytes(32, 0x5a))}}.encode());
  good.push_back(']');
  // The field reader refuses the name; its message quotes it.
  base::Bytes bad = {'['};
  append_bytes(bad, QxdField{"f" + clear, {QxdType::u3(1)}}.encode());
  bad.push_back(']');
  base::Bytes doc;
  for (int pass = 0; pass < 3; ++pass) {
    const std::uint64_t at = doc.empty() ? 0 : QxdHeader::parse(doc)->header_length;
    base::Bytes body = good;
    append_bytes(body, bad);
    doc = hand_document({QxdType::n(2).encode(), toc_entry("s" + clear, at, good.size(), 2),
                         toc_entry("t", at + good.size(), bad.size(), 1)},
                        body);
  }
  const std::string report = inspect_document(doc).value();
  const std::string plain = strip_report_colours(report);
  EXPECT_EQ(plain.find('\x1b'), std::string::npos) << plain;
  EXPECT_FALSE(has_unprintable(plain));
  EXPECT_NE(plain.find("(d3⦉5⦊s\\x1B[2J\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("(d3⦉1⦊f:\n      a3⦉4⦊\\x1B[2Jx3⦉23⦊\"\\x1B[2J and more text here\")"), std::string::npos)
      << plain;
  EXPECT_NE(plain.find("(d3⦉3⦊key : ksx3⦉31⦊⦉G^0*\n │         (32 secret bytes not shown)\n │         ⦊)"),
            std::string::npos)
      << plain;
  EXPECT_EQ(plain.find("5a5a"), std::string::npos);
  EXPECT_NE(plain.find("<parse error: Field 0: "), std::string::npos) << plain;
}

}  // namespace
}  // namespace qxd
