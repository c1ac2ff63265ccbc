/*
 * Checks the message package codec in both directions. ParsedPackage values go through
 * build_message_package and parse_message_package and must compare equal, while peer_document
 * assembles "msg" sections field by field so that the parser also meets input with wrong kinds,
 * lengths and counts. A malformed optional part is expected to be left out or defaulted while the
 * rest still reads; a missing body, a body of the wrong type or a document that fails the verified
 * read is an error. The remaining tests cover the schema, the order of written fields, the list
 * helpers and the control fields on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "base/testing/bytes.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qxd/builder.hpp"
#include "qxd/verified.hpp"

namespace qorvat::conversation {
namespace {

using qxd::Kind;
using qxd::QxdField;
using qxd::QxdType;

using base::testing::filled;

base::Bytes pkg_bytes(std::size_t n, std::uint8_t b) { return base::Bytes(n, b); }

// The length is not tied to the kind here, so a case can pair a hash kind with 20, 31 or zero
// bytes and see how the reader takes it.
QxdType pkg_hash(Kind kind, base::Bytes b) { return QxdType::bytes(kind, std::move(b)); }
QxdType hb32(std::uint8_t b) { return pkg_hash(Kind::hb, pkg_bytes(32, b)); }
base::SecretBytes secret_of(const base::Bytes& b) { return base::SecretBytes(b.begin(), b.end()); }
QxdType pkg_time(std::int64_t ticks) { return QxdType::e(qxd::OrvenTime::e6(ticks)); }

// A document of one "msg" section holding exactly `fields`, as a peer may write it.
base::Bytes peer_document(std::vector<QxdField> fields) {
  qxd::QxdSection msg{"msg"};
  msg.fields = std::move(fields);
  // The creation time is set by hand to a fixed tick, so the document does not vary with the
  // clock.
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_creation_time(pkg_time(7));
  b.add_section(std::move(msg));
  return b.build().value();
}

// Gives the field exactly one value; cases that need none or several spell out the QxdField
// themselves.
QxdField pkg_field(std::string name, QxdType v) { return QxdField{std::move(name), {std::move(v)}}; }

// A package with text, stamps and one mark but no optional block; other tests add the blocks they
// need to it.
ParsedPackage text_package() {
  ParsedPackage p;
  p.body = "see https://example.org/a and \xE2\x98\x83";
  p.incorporated_hp = filled(0x1c);
  p.weave_stamps = {100, 250};
  // The mark covers the link in the body: "see " takes 4 bytes, so it starts at 4, and the link is
  // 21 bytes long. The three-byte UTF-8 character comes after it and does not shift the offsets.
  p.marks = {RowMark{.kind = 1, .start = 4, .len = 21, .text = "https://example.org/a"}};
  return p;
}

TEST(MessagePackage, SchemaHoldsTheFiftyKeysInOrder) {
  const qxd::SectionSchema schema = message_package_schema();
  EXPECT_EQ(schema.name, "msg");
  ASSERT_EQ(schema.fields.size(), 50u);
  EXPECT_EQ(schema.fields[0].name, "ck");
  // The control keys take indices 0 to 13, so "body" follows at 14. This agrees with the 14 fields
  // that control_fields_schema adds to an empty schema below.
  EXPECT_EQ(schema.fields[13].name, "fhd");
  EXPECT_EQ(schema.fields[14].name, "body");
  EXPECT_EQ(schema.fields[49].name, "gwrap");
  // No key is required by the schema, so a missing body is not a schema error; the parser reports
  // it itself as "package missing body".
  EXPECT_TRUE(std::ranges::none_of(schema.fields, &qxd::FieldSpec::required));
  qxd::SectionSchema wexp{"wexp", {}, std::nullopt};
  EXPECT_EQ(control_fields_schema(wexp).fields.size(), 14u);
  EXPECT_EQ(schema.fields[5].constraint.describe(), "any cryptographic key");  // cd
  EXPECT_EQ(schema.fields[14].constraint.describe(), "UTF-8 text (x)");
}

TEST(MessagePackage, EveryKindReadsBackAsWritten) {
  struct Case {
    const char* what;
    ParsedPackage package;
    base::Bytes pad;
  };
  std::vector<Case> cases;
  cases.push_back({"text with marks, stamps and pad", text_package(), pkg_bytes(40, 0x5a)});

  ParsedPackage probe;
  // Tag 0 carries no further values, so a control with everything else at its default must still
  // read back as present.
  probe.control = ControlValue{.tag = 0};
  cases.push_back({"probe", probe, {}});

  ParsedPackage del;
  del.control = ControlValue{.tag = 1, .ts = 123456789};
  cases.push_back({"delete marker", del, {}});

  // Covers sub kinds 0 to 6. Only 0 and 1 are given a nonce here, and those two are tried both
  // with and without a device.
  for (std::uint8_t sub = 0; sub < 7; ++sub) {
    ParsedPackage call;
    call.control = ControlValue{.tag = 2, .sub_kind = sub};
    call.control->id.fill(static_cast<std::uint8_t>(0x30 + sub));
    if (sub <= 1) call.control->nonce = filled(0x41);
    cases.push_back({"call signal", call, {}});
    if (sub <= 1) {
      // The list holds its own copy of the earlier case, so setting the device now changes only
      // the second one.
      call.control->dev = filled(0x42);
      cases.push_back({"call signal with a device", call, {}});
    }
  }

  ParsedPackage init;
  init.control = ControlValue{.tag = 3, .sub_kind = 0, .nonce = filled(0x51), .num = 9, .ctl_tag = 0xdeadbeef, .set = 7};
  init.era_keys = EraKeyMaterial{pkg_bytes(1568, 1), pkg_bytes(32, 2), pkg_bytes(2249, 3)};
  cases.push_back({"era Init", init, {}});
  ParsedPackage resp;
  resp.control = ControlValue{.tag = 3, .sub_kind = 1, .nonce = filled(0x52), .num = 10, .ctl_tag = 5};
  // Resp fills only the first of the three byte strings; the other two must read back empty rather
  // than make the era keys disappear.
  resp.era_keys = EraKeyMaterial{pkg_bytes(1568, 4), {}, {}};
  cases.push_back({"era Resp", resp, {}});
  ParsedPackage nudge;
  // The largest 32-bit tag must survive; one more, 2^32, is refused in the reader cases below.
  nudge.control = ControlValue{.tag = 3, .sub_kind = 2, .ctl_tag = 0xffffffff};
  cases.push_back({"era Nudge", nudge, {}});

  ParsedPackage group = text_package();
  // The two woven entries match the two weave stamps that text_package sets. The counts have to
  // agree, because the reader empties the woven list when they differ and the round trip would
  // then fail.
  group.group = GroupBlock{.sender = filled(0x61),
                           .woven = {filled(0x62), filled(0x63)},
                           .records = pkg_bytes(90, 0x64),
                           .wrap = GroupWrap{filled(0x65), filled(0x66), 12, filled(0x67), filled(0x68), secret_of(pkg_bytes(80, 9))}};
  group.control = ControlValue{.tag = 4, .sub_kind = 2};
  cases.push_back({"group with a full wrap", group, {}});

  ParsedPackage shell;
  shell.body = "ls";
  shell.ref_kind = 10;
  shell.ref_ts = 4242;
  // The exit code is negative to show that the sign survives the trip.
  shell.shell = ShellBlock{.host = "desk", .cwd = "/home", .seq = 3, .exit = -1, .signal = 9, .delta = true,
                           .pigeon = ShellPigeon{"f.bin", filled(0x71), 1 << 20}};
  cases.push_back({"shell with a pigeon part", shell, {}});

  ParsedPackage sized;
  sized.body = "pic";
  sized.attachment = RowAttachment{.attach_kind = 3, .attach_w = 640, .attach_h = 480, .attach_ph = filled(0x81)};
  sized.attach_pv = pkg_bytes(300, 0x82);
  cases.push_back({"attachment sized", sized, {}});
  ParsedPackage unsized;
  unsized.body = "doc";
  // Width and height stay at their defaults, and the attachment must still be read back as
  // present.
  unsized.attachment = RowAttachment{.attach_kind = 5};
  cases.push_back({"attachment unsized", unsized, {}});

  ParsedPackage file;
  file.file = RowFile{.file_role = 2, .file_hash = filled(0x91), .file_size = 77, .file_name = "r.qxd"};
  cases.push_back({"file without head", file, {}});
  // The case without a head is already stored as a copy, so the same package can be altered for
  // the next one.
  file.file->file_head = filled(0x92);
  file.file->file_role = 0;
  cases.push_back({"file with head", file, {}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = build_message_package(c.package, c.pad, 99);
    ASSERT_TRUE(doc) << doc.error();
    auto read = parse_message_package(*doc);
    ASSERT_TRUE(read) << read.error();
    // The pad is handed over separately and is no member of ParsedPackage, so equality also shows
    // that it leaves no trace in the parsed result.
    EXPECT_EQ(*read, c.package);
  }
}

TEST(MessagePackage, FieldsAreWrittenInTheSendersOrder) {
  ParsedPackage p = text_package();
  p.attachment = RowAttachment{.attach_kind = 2};
  p.group = GroupBlock{.sender = filled(1), .woven = {filled(2), filled(3)}};
  p.control = ControlValue{.tag = 1, .ts = 5};
  p.file = RowFile{.file_role = 1, .file_hash = filled(4), .file_size = 1, .file_name = "n"};
  auto section = message_package_section(p, pkg_bytes(3, 0));
  ASSERT_TRUE(section) << section.error();
  std::vector<std::string> names;
  for (const QxdField& f : section->fields) names.push_back(f.name);
  // Lists are written as repeated fields, one "wt" or "gwa" for each entry. "refk", "reft", "aw"
  // and "ah" appear although the package leaves them at their defaults, while the group's unset
  // records and wrap write nothing. The control keys come near the end, although the schema lists
  // them first.
  const std::vector<std::string> expected = {"body", "ihp", "refk", "reft", "wt",   "wt",  "mk", "ms",  "ml",
                                             "md",   "pad", "ak",   "aw",   "ah",   "gfrom", "gwa", "gwa", "ck",
                                             "cs",   "cts", "fr",   "fh",   "fnm",  "fz"};
  EXPECT_EQ(names, expected);

  // The document keeps that order.
  auto doc = build_message_package(p, pkg_bytes(3, 0), 1);
  ASSERT_TRUE(doc);
  // Reads the typed section instead of the parsed package, because ParsedPackage does not keep the
  // order of the fields.
  auto read = qxd::read_typed_section(message_package_schema(), *doc);
  ASSERT_TRUE(read);
  names.clear();
  for (const QxdField& f : read->fields) names.push_back(f.name);
  EXPECT_EQ(names, expected);
}

TEST(MessagePackage, WritingAnUndefinedKeyOrAWrongKindIsRefused) {
  qxd::TypedSection section{message_package_schema(), {}};
  // The same section accepts a valid control first, so the refusals that follow are due to the key
  // or the kind and not to the section.
  ASSERT_TRUE(encode_control_fields(section, ControlValue{.tag = 0}));
  auto refused = section.set_field("zz", {QxdType::u(1)});
  ASSERT_FALSE(refused);
  const std::string text = schema_error_text(refused.error());
  // The allowed keys are listed in schema order, which is why the text goes on with the control
  // keys. Only the start is compared, so later keys may change without breaking this.
  EXPECT_TRUE(text.starts_with("Field 'zz' not valid for section 'msg'. Allowed fields: ck, cs, cts")) << text;
  auto wrong = section.set_field("body", {QxdType::a("ascii")});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(schema_error_text(wrong.error()), "Type constraint violation: expected UTF-8 text (x), got a");
}

// What a peer's package reads as; `check` looks at the result.
struct ReaderCase {
  const char* what;
  std::vector<QxdField> fields;
  // Returns void because the ASSERT macros of gtest need that. A failed ASSERT leaves only this
  // function, so the loop over the cases goes on with the next one.
  std::function<void(const std::expected<ParsedPackage, std::string>&)> check;
};

// Expects everything except the body to be at its default; the caller checks the body.
void expect_plain(const ParsedPackage& p) {
  EXPECT_EQ(p.incorporated_hp, Id32{});
  EXPECT_TRUE(p.weave_stamps.empty());
  EXPECT_EQ(p.ref_kind, 0);
  EXPECT_FALSE(p.shell || p.era_keys || p.attachment || p.group || p.control || p.file);
  EXPECT_TRUE(p.marks.empty());
}

// Builds the four mark lists separately so that their lengths can differ. The reader pairs them by
// position within each key, and the numbered texts show which positions survived.
std::vector<QxdField> marks_fields(std::vector<std::uint64_t> kinds, std::vector<std::uint64_t> starts,
                                   std::vector<std::uint64_t> lens, std::size_t texts) {
  std::vector<QxdField> f{pkg_field("body", QxdType::x("0123456789"))};
  for (auto k : kinds) f.push_back(pkg_field("mk", QxdType::u(k)));
  for (auto s : starts) f.push_back(pkg_field("ms", QxdType::u(s)));
  for (auto l : lens) f.push_back(pkg_field("ml", QxdType::u(l)));
  for (std::size_t i = 0; i < texts; ++i) f.push_back(pkg_field("md", QxdType::x("https://m/" + std::to_string(i))));
  return f;
}

TEST(MessagePackage, APeersPackageReadsByTheReadersRules) {
  const auto ok = [](auto body) {
    // Captures by value, since the returned function is called long after the parameter is gone.
    return [body](const std::expected<ParsedPackage, std::string>& r) {
      ASSERT_TRUE(r) << r.error();
      body(*r);
    };
  };
  const auto error = [](std::string prefix) {
    return [prefix](const std::expected<ParsedPackage, std::string>& r) {
      ASSERT_FALSE(r);
      EXPECT_TRUE(r.error().starts_with(prefix)) << r.error();
    };
  };
  // Nearly every case includes this field, because without a body the parse ends in an error
  // before an optional part can be judged.
  const QxdField body = pkg_field("body", QxdType::x("hi"));
  const QxdField call_id20 = pkg_field("cid", pkg_hash(Kind::hR, pkg_bytes(20, 1)));
  std::vector<ReaderCase> cases = {
      {"only a body", {body}, ok([](const ParsedPackage& p) { EXPECT_EQ(p.body, "hi"); expect_plain(p); })},
      {"body as ASCII", {pkg_field("body", QxdType::a("hi"))},
       error("message package failed verified read: Type constraint violation: expected UTF-8 text (x), got a")},
      {"no body", {pkg_field("refk", QxdType::u(1))}, error("package missing body")},
      {"a body field without values", {QxdField{"body", {}}, body}, error("package missing body")},
      {"two bodies", {body, pkg_field("body", QxdType::x("second"))},
       ok([](const ParsedPackage& p) { EXPECT_EQ(p.body, "hi"); })},
      {"an undefined key", {pkg_field("zz", QxdType::a("odd")), body, pkg_field("refk", QxdType::u(4))},
       ok([](const ParsedPackage& p) { EXPECT_EQ(p.ref_kind, 4); })},
      {"3 mk against 2 ms", marks_fields({1, 1, 1}, {0, 2}, {1, 1, 1}, 3),
       ok([](const ParsedPackage& p) { EXPECT_TRUE(p.marks.empty()); })},
      {"kind 300 skipped, neighbours kept", marks_fields({1, 300, 1}, {0, 2, 4}, {1, 1, 1}, 3),
       ok([](const ParsedPackage& p) {
         // Kind 300 is skipped together with its start 2 and its text 1, so the second mark left
         // is position 2 with start 4. If only the kind were dropped, the later marks would take
         // their neighbours' starts and texts.
         ASSERT_EQ(p.marks.size(), 2u);
         EXPECT_EQ(p.marks[0].text, "https://m/0");
         EXPECT_EQ(p.marks[1].start, 4u);
         EXPECT_EQ(p.marks[1].text, "https://m/2");
       })},
      {"a mark at start 2^32", marks_fields({1, 1}, {std::uint64_t{1} << 32, 3}, {2, 2}, 2),
       ok([](const ParsedPackage& p) {
         // 2^32 does not fit a 32-bit start. Cutting it off would give a plausible 0, so the mark
         // is dropped and the one at 3 stays.
         ASSERT_EQ(p.marks.size(), 1u);
         EXPECT_EQ(p.marks[0].start, 3u);
       })},
      {"a mark whose start + length wraps",
       marks_fields({1, 1}, {2, std::numeric_limits<std::uint64_t>::max() - 1}, {3, 4}, 2),
       ok([](const ParsedPackage& p) {
         // The second start is 2^64 - 2, and adding the length 4 wraps round to 2, which would
         // look like an end inside the ten-byte body. The mark must go even so.
         ASSERT_EQ(p.marks.size(), 1u);
         EXPECT_EQ(p.marks[0].start, 2u);
       })},
      {"a mark whose end passes 32 bits", marks_fields({1}, {0xFFFFFFF0}, {0x20}, 1),
       ok([](const ParsedPackage& p) { EXPECT_TRUE(p.marks.empty()); })},
      {"ak 0", {body, pkg_field("ak", QxdType::u(0)), pkg_field("aw", QxdType::u(5)), pkg_field("ah", QxdType::u(5))},
       ok([](const ParsedPackage& p) { EXPECT_FALSE(p.attachment); })},
      {"ak 300", {body, pkg_field("ak", QxdType::u(300))},
       ok([](const ParsedPackage& p) {
         // A kind that is too large keeps the attachment but reads as kind 0, not as 300 modulo
         // 256, which is 44. An "ak" of 0, in contrast, means that there is no attachment.
         ASSERT_TRUE(p.attachment);
         EXPECT_EQ(p.attachment->attach_kind, 0);
       })},
      {"fr 4",
       {body, pkg_field("fr", QxdType::u(4)), pkg_field("fh", hb32(1)), pkg_field("fnm", QxdType::x("a")), pkg_field("fz", QxdType::u(1))},
       ok([](const ParsedPackage& p) { EXPECT_FALSE(p.file); })},
      {"fr 2 without fz", {body, pkg_field("fr", QxdType::u(2)), pkg_field("fh", hb32(1)), pkg_field("fnm", QxdType::x("a"))},
       ok([](const ParsedPackage& p) { EXPECT_FALSE(p.file); })},
      {"empty bpn", {body, pkg_field("bpn", QxdType::x("")), pkg_field("bph", hb32(2)), pkg_field("bps", QxdType::u(3))},
       ok([](const ParsedPackage& p) { EXPECT_FALSE(p.shell); })},
      {"20-byte cid", {body, pkg_field("ck", QxdType::u(3)), pkg_field("cs", QxdType::u(3)), call_id20},
       ok([](const ParsedPackage& p) { EXPECT_FALSE(p.control); })},
      {"Resp", {body, pkg_field("ck", QxdType::u(4)), pkg_field("cs", QxdType::u(2)), pkg_field("cnum", QxdType::u(8)),
                pkg_field("cn", pkg_hash(Kind::hR, pkg_bytes(32, 3))), pkg_field("ctag", QxdType::u(6))},
       ok([](const ParsedPackage& p) {
         // "ck" and "cs" are stored one higher than tag and sub kind, so 4 and 2 read as 3 and 1.
         // The next case shows that without "ctag" the whole control is dropped.
         ASSERT_TRUE(p.control);
         EXPECT_EQ(*p.control, (ControlValue{.tag = 3, .sub_kind = 1, .nonce = filled(3), .num = 8, .ctl_tag = 6}));
       })},
      {"Resp without ctag", {body, pkg_field("ck", QxdType::u(4)), pkg_field("cs", QxdType::u(2)), pkg_field("cnum", QxdType::u(8)),
                             pkg_field("cn", pkg_hash(Kind::hR, pkg_bytes(32, 3)))},
       ok([](const ParsedPackage& p) { EXPECT_FALSE(p.control); })},
      {"ctag past 32 bits", {body, pkg_field("ck", QxdType::u(4)), pkg_field("cs", QxdType::u(3)),
                             pkg_field("ctag", QxdType::u(std::uint64_t{1} << 32))},
       ok([](const ParsedPackage& p) { EXPECT_FALSE(p.control); })},
      {"ck 300", {body, pkg_field("ck", QxdType::u(300))}, ok([](const ParsedPackage& p) { EXPECT_FALSE(p.control); })},
      {"bexit i3 -1", {body, pkg_field("bexit", QxdType::i3(-1))},
       ok([](const ParsedPackage& p) {
         // A single shell field is enough to create the block. 2^63 in the next case is one more
         // than a signed 64-bit integer holds, so the field is ignored and no block appears.
         ASSERT_TRUE(p.shell);
         EXPECT_EQ(p.shell->exit, -1);
       })},
      {"bexit unsigned 2^63", {body, pkg_field("bexit", QxdType::u(std::uint64_t{1} << 63))},
       ok([](const ParsedPackage& p) { EXPECT_FALSE(p.shell); })},
      {"two wt with one gwa",
       {body, pkg_field("wt", pkg_time(1)), pkg_field("wt", pkg_time(2)), pkg_field("gfrom", hb32(5)), pkg_field("gwa", hb32(6))},
       ok([](const ParsedPackage& p) {
         // A count mismatch costs only the woven list; the stamps and the group itself stay.
         EXPECT_EQ(p.weave_stamps, (std::vector<std::int64_t>{1, 2}));
         ASSERT_TRUE(p.group);
         EXPECT_TRUE(p.group->woven.empty());
       })},
      {"an incomplete wrap", {body, pkg_field("gfrom", hb32(5)), pkg_field("gwrap", pkg_hash(Kind::hR, pkg_bytes(4, 1))),
                              pkg_field("grcpt", hb32(1)), pkg_field("gbid", hb32(2)), pkg_field("glin", hb32(3))},
       ok([](const ParsedPackage& p) {
         // "gera" and "gnonce" are absent. A wrap is read whole or not at all, and its loss does
         // not take the group with it.
         ASSERT_TRUE(p.group);
         EXPECT_FALSE(p.group->wrap);
       })},
      {"gpl without gfrom", {body, pkg_field("gpl", pkg_hash(Kind::hR, pkg_bytes(4, 1)))},
       ok([](const ParsedPackage& p) { EXPECT_FALSE(p.group); })},
      {"one 31-byte gwa among valid ones",
       {body, pkg_field("wt", pkg_time(1)), pkg_field("wt", pkg_time(2)), pkg_field("gfrom", hb32(5)),
        pkg_field("gwa", hb32(6)), pkg_field("gwa", pkg_hash(Kind::hb, pkg_bytes(31, 7))), pkg_field("gwa", hb32(8))},
       ok([](const ParsedPackage& p) {
         // Skipping just the 31-byte entry would leave two, which equals the number of stamps, and
         // the last would be paired with the wrong stamp. One bad entry therefore empties the
         // list.
         ASSERT_TRUE(p.group);
         EXPECT_TRUE(p.group->woven.empty());
       })},
      {"an empty gwrap",
       {body, pkg_field("gfrom", hb32(5)), pkg_field("grcpt", hb32(1)), pkg_field("gbid", hb32(2)),
        pkg_field("gera", QxdType::u(3)), pkg_field("glin", hb32(3)), pkg_field("gnonce", hb32(4)),
        pkg_field("gwrap", pkg_hash(Kind::hR, {}))},
       ok([](const ParsedPackage& p) {
         // All six wrap fields are there, but an empty "gwrap" counts as no wrap.
         ASSERT_TRUE(p.group);
         EXPECT_FALSE(p.group->wrap);
       })},
      {"a wrap without gera",
       {body, pkg_field("gfrom", hb32(5)), pkg_field("grcpt", hb32(1)), pkg_field("gbid", hb32(2)),
        pkg_field("glin", hb32(3)), pkg_field("gnonce", hb32(4)), pkg_field("gwrap", pkg_hash(Kind::hR, pkg_bytes(4, 1)))},
       ok([](const ParsedPackage& p) {
         // A missing "gera" is not taken as 0.
         ASSERT_TRUE(p.group);
         EXPECT_FALSE(p.group->wrap);
       })},
      {"ck 5 cs 0", {body, pkg_field("ck", QxdType::u(5)), pkg_field("cs", QxdType::u(0))},
       ok([](const ParsedPackage& p) { EXPECT_FALSE(p.control); })},
      {"ck 5 cs 5", {body, pkg_field("ck", QxdType::u(5)), pkg_field("cs", QxdType::u(5))},
       ok([](const ParsedPackage& p) { EXPECT_FALSE(p.control); })},
      {"ck 5 cs 3", {body, pkg_field("ck", QxdType::u(5)), pkg_field("cs", QxdType::u(3))},
       ok([](const ParsedPackage& p) {
         // "ck" 5 with "cs" 3 reads as tag 4, sub kind 2. The two cases before it try 0 and 5, the
         // values on either side of the valid range 1 to 4.
         ASSERT_TRUE(p.control);
         EXPECT_EQ(molecule_frame_kind(*p.control), MoleculeFrameKind::Wrap);
       })},
      {"ihp of another kind", {body, pkg_field("ihp", hb32(9))},
       ok([](const ParsedPackage& p) { EXPECT_EQ(p.incorporated_hp, Id32{}); })},
  };
  for (ReaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Moving the fields out is fine because each case is read once.
    c.check(parse_message_package(peer_document(std::move(c.fields))));
  }
}

TEST(MessagePackage, ListsAreReadUpToTheirCap) {
  std::vector<QxdField> fields{pkg_field("body", QxdType::x("x")), pkg_field("gfrom", hb32(1))};
  for (int i = 0; i < 100'000; ++i) fields.push_back(pkg_field("wt", pkg_time(i)));
  // There must be at least kMaxPackageList of these. Both lists are then cut to the same length;
  // without the cap, 100,000 stamps against 300 entries would be a mismatch and the woven list
  // would come back empty.
  for (int i = 0; i < 300; ++i) fields.push_back(pkg_field("gwa", hb32(2)));
  auto read = parse_message_package(peer_document(std::move(fields)));
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->weave_stamps.size(), kMaxPackageList);
  EXPECT_EQ(read->weave_stamps.front(), 0);
  // The stamps count up from 0, so a last value of cap - 1 proves that the first entries are kept
  // and in order.
  EXPECT_EQ(read->weave_stamps.back(), static_cast<std::int64_t>(kMaxPackageList) - 1);
  ASSERT_TRUE(read->group);
  EXPECT_EQ(read->group->woven.size(), kMaxPackageList) << "the same cap keeps the two lists paired";
}

TEST(MessagePackage, ListHelpers) {
  const std::vector<QxdField> fields = {pkg_field("mk", QxdType::u3(1)), QxdField{"mk", {}}, pkg_field("mk", QxdType::x("no")),
                                        QxdField{"mk", {QxdType::u(7), QxdType::u(8)}}, pkg_field("ms", QxdType::u(2))};
  // The field without values and the text value are skipped, and a field with two values gives
  // only its first, so 8 does not appear.
  EXPECT_EQ(read_u64_list(fields, "mk"), (std::vector<std::uint64_t>{1, 7}));
  EXPECT_EQ(read_u64_list(fields, "mk", 1), (std::vector<std::uint64_t>{1}));
  ASSERT_TRUE(first_value(fields, "ms"));
  EXPECT_EQ(first_value(fields, "ms")->as_u64(), 2u);
  EXPECT_EQ(first_value(fields, "md"), nullptr);
  // The search stops at the first field of that name even if it is empty, which is also why a body
  // without values hides a valid one after it.
  EXPECT_EQ(first_value(std::vector<QxdField>{QxdField{"ms", {}}, pkg_field("ms", QxdType::u(1))}, "ms"), nullptr)
      << "the first field decides";
}

TEST(MessagePackage, ControlFieldsOfAnotherSection) {
  qxd::SectionSchema wexp{"wexp", {}, std::nullopt};
  // Adds the control keys to the schema in place, so this has to happen before the section is made
  // from it.
  control_fields_schema(wexp);
  qxd::TypedSection section{wexp, {}};
  ControlValue ring{.tag = 2, .sub_kind = 0, .nonce = filled(7), .dev = filled(8)};
  ring.id.fill(6);
  ASSERT_TRUE(encode_control_fields(section, ring));
  // Decodes straight from the section's fields, with no document in between.
  EXPECT_EQ(decode_control_fields(section.fields), ring);
  EXPECT_EQ(decode_control_fields(std::vector<QxdField>{}), std::nullopt);
}

TEST(MessagePackage, DamagedDocumentsFailTheVerifiedRead) {
  auto doc = build_message_package(text_package(), {}, 3).value();
  base::Bytes flipped = doc;
  // A single flipped bit in the last byte has to be noticed, just like the half document and the
  // empty one.
  flipped.back() ^= 0x01;
  for (const base::Bytes& bad : {flipped, base::Bytes(doc.begin(), doc.begin() + static_cast<std::ptrdiff_t>(doc.size() / 2)),
                                 base::Bytes{}}) {
    auto read = parse_message_package(bad);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().starts_with("message package failed verified read: ")) << read.error();
  }
}

TEST(MoleculeFrameControl, EachKindRoundTripsAndOtherControlsAreNoFrame) {
  for (auto kind : {MoleculeFrameKind::Offer, MoleculeFrameKind::Join, MoleculeFrameKind::Wrap, MoleculeFrameKind::Records}) {
    const ControlValue c = molecule_frame_control(kind);
    EXPECT_EQ(control_columns_from(c).kind, 5);
    // The column holds the frame kind plus one, so Wrap, which is 2, gives 3.
    EXPECT_EQ(control_columns_from(c).sub, static_cast<std::uint8_t>(kind) + 1);
    EXPECT_EQ(molecule_frame_kind(c), kind);
  }
  EXPECT_FALSE(molecule_frame_kind(ControlValue{.tag = 3}));
  // The tag is that of a frame, but sub kind 4 is one past the last kind, so the answer is no
  // frame instead of an invalid enum value.
  EXPECT_FALSE(molecule_frame_kind(ControlValue{.tag = 4, .sub_kind = 4}));
}

}  // namespace
}  // namespace qorvat::conversation
