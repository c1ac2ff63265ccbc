// Untrusted head documents through the head reader: a head or none, never a
// crash; what it reads is within its rules and reads back the same once written.

#include "harness.hpp"
#include "qorvat/attachments/attach_head.hpp"
#include "qxd/builder.hpp"

using qorvat::attachments::AttachHead;
using qorvat::attachments::HeadFields;

// Each input makes a round trip: parse, check the rules, build a head from the fields that were
// read, parse that and compare. Input that gives no head ends early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto head = qorvat::attachments::parse_attachment_head({data, size});
  if (!head) return 0;
  // The comparison is made on the number, since an enum can hold a value that none of its names
  // has.
  fuzz::check(static_cast<std::uint8_t>(head->kind) < qorvat::types::kAttachKindCount, "a known kind");
  fuzz::check(head->has_size == (head->width != 0 && head->height != 0), "a size only with both sides");
  // A missing micro and an empty one both become empty bytes here, so the comparison at the end
  // has to treat them alike.
  HeadFields fields{head->name, head->kind, std::nullopt, head->micro.value_or(base::Bytes{}), head->preview};
  // Without has_size no side is passed on, so a head that kept a lone width would fail the final
  // comparison.
  if (head->has_size) fields.source_size = std::pair{head->width, head->height};
  const auto rebuilt = qorvat::attachments::build_attachment_head(fields);
  fuzz::check(rebuilt.has_value(), "what was read can be written");
  const auto again = qorvat::attachments::parse_attachment_head(*rebuilt);
  fuzz::check(again.has_value(), "what was written reads");
  AttachHead want = *head;
  if (want.micro && want.micro->empty()) want.micro.reset();  // an empty micro is not written
  fuzz::check(*again == want, "a head reads back the same");
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using qorvat::types::AttachKind;
  const auto head = [](HeadFields f) { return qorvat::attachments::build_attachment_head(f).value(); };
  // This seed is written field by field because HeadFields is typed and could not carry a number
  // as the name. It also pairs a width of zero with a height of 2^40, which does not fit in 32
  // bits.
  qxd::QxdBuilder odd;
  odd.add_section_fields("attach_head", {{"name", qxd::QxdType::u(3)},
                                         {"kind", qxd::QxdType::u(12)},
                                         {"w", qxd::QxdType::u(0)},
                                         {"h", qxd::QxdType::u(std::uint64_t{1} << 40)},
                                         {"micro", qxd::QxdType::bytes(qxd::Kind::hb, {1, 1, 2, 3, 4})}});
  return {
      {"picture", head({"photo.jpg", AttachKind::Image, std::pair{4000u, 3000u}, base::Bytes{1, 1, 9, 9, 9}, base::Bytes{7}})},
      {"text", head({"notes.txt", AttachKind::Text, std::nullopt, base::Bytes{'h', 'i'}, std::nullopt})},
      {"bare", head({"", AttachKind::File, std::nullopt, {}, std::nullopt})},
      {"odd-fields", odd.build().value()},
  };
}

}  // namespace fuzz
