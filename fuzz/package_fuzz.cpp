// A friend's message packages through the package reader: the input is read as
// a whole document, and as the body of a "msg" section wrapped in a document
// that verifies (so the reader's own rules are reached). Whatever reads stays
// inside the reader's bounds, is written again and reads again.

#include <limits>

#include "harness.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qxd/builder.hpp"
#include "qxd/section.hpp"

namespace {

using qorvat::conversation::ParsedPackage;
using qorvat::conversation::kMaxPackageList;

// Both paths of the entry point end here. A refused document is a normal outcome; one that reads
// is checked against the bounds, built again from the parsed values and parsed a second time.
void check_read(base::ByteView doc) {
  auto read = qorvat::conversation::parse_message_package(doc);
  if (!read) return;
  const ParsedPackage& p = *read;
  fuzz::check(p.weave_stamps.size() <= kMaxPackageList, "weave stamps past the cap");
  fuzz::check(p.marks.size() <= kMaxPackageList, "marks past the cap");
  for (const auto& m : p.marks) {
    // The sum is made in 64 bits because in 32 bits it could wrap: start 0xFFFFFFFF with len 1
    // would give 0 and pass.
    fuzz::check(std::uint64_t{m.start} + m.len <= std::numeric_limits<std::uint32_t>::max(), "a mark past 32 bits");
  }
  // woven is either left out or holds one item for each weave stamp.
  if (p.group) fuzz::check(p.group->woven.empty() || p.group->woven.size() == p.weave_stamps.size(), "woven unpaired");
  auto again = qorvat::conversation::build_message_package(p, {}, 1);
  // The arguments are evaluated before check runs, so error() may be asked for only when there is
  // no value. The dereference after it relies on check not returning on a failure.
  fuzz::check(again.has_value(), "a read package does not write", again ? "" : again.error());
  auto reread = qorvat::conversation::parse_message_package(*again);
  fuzz::check(reread.has_value(), "a written package does not read", reread ? "" : reread.error());
  // A member of ParsedPackage is compared only if it is named here.
  fuzz::check(reread->body == p.body && reread->marks == p.marks && reread->control == p.control &&
                  reread->file == p.file && reread->group == p.group,
              "a written package reads otherwise");
}

// Any section name in the input is replaced by "msg". A section the builder refuses becomes empty
// bytes, which then go to the reader like any other document.
base::Bytes wrapped(qxd::QxdSection section) {
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  // A fixed time makes the same input wrap to the same bytes on every run.
  b.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(1)));
  section.name = "msg";
  b.add_section(std::move(section));
  auto doc = b.build();
  return doc ? std::move(*doc) : base::Bytes{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::ByteView input(data, size);
  check_read(input);
  std::size_t pos = 0;
  // pos is not looked at afterwards, so bytes behind the section are ignored. The wrapped bytes
  // are a temporary that lives until check_read returns, which keeps its view valid.
  if (auto section = qxd::QxdSection::parse(input, pos)) check_read(wrapped(std::move(*section)));
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using namespace qorvat::conversation;
  std::vector<Seed> out;
  // Each package gives two seeds, one for each path of the entry point: the whole document, and
  // the bare section body that wrapped() puts into a document again.
  auto add = [&](std::string name, const ParsedPackage& p) {
    auto doc = build_message_package(p, base::Bytes(5, 0xAA), 42);
    if (!doc) fail("seed does not build", doc.error());
    out.push_back({name + "-doc", *doc});
    auto section = message_package_section(p, {});
    if (!section) fail("seed section", section.error());
    qxd::QxdSection body{"msg"};
    body.fields = section->fields;
    base::Bytes bytes;
    body.encode_body_into(bytes);
    out.push_back({name + "-body", std::move(bytes)});
  };
  ParsedPackage text;
  text.body = "see https://example.org/a";
  text.weave_stamps = {1, 2};
  // The mark covers the link exactly: "see " takes 4 bytes and the link 21, so it ends at 25, the
  // length of the body.
  text.marks = {RowMark{.kind = 1, .start = 4, .len = 21, .text = "https://example.org/a"}};
  add("text", text);
  ParsedPackage group = text;
  // Two woven items, to pair with the two weave stamps copied from text.
  group.group = GroupBlock{.sender = {}, .woven = {{}, {}}, .records = base::Bytes(4, 1),
                           .wrap = GroupWrap{{}, {}, 3, {}, {}, base::SecretBytes(8, 2)}};
  add("group", group);
  ParsedPackage era;
  era.control = ControlValue{.tag = 3, .sub_kind = 0, .num = 2, .ctl_tag = 7, .set = 1};
  era.era_keys = EraKeyMaterial{base::Bytes(16, 3), {}, {}};
  add("era", era);
  ParsedPackage file;
  file.file = RowFile{.file_role = 1, .file_size = 9, .file_name = "a.bin", .file_head = Id32{}};
  file.shell = ShellBlock{.host = "h", .exit = -2, .delta = true};
  file.attachment = RowAttachment{.attach_kind = 2, .attach_w = 3, .attach_h = 4};
  file.attach_pv = base::Bytes(3, 9);
  add("file", file);
  return out;
}

}  // namespace fuzz
