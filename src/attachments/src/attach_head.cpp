/*
 * Builds and parses the small document that describes an attachment: its name, kind, picture size,
 * micro picture and preview. Building writes the optional fields only when there is something to
 * put in them. Parsing takes the fields out of one typed section one at a time, so an absent or
 * odd field costs only itself. The document that wraps an AV1 still is built here too, as a single
 * image section.
 */
#include "qorvat/attachments/attach_head.hpp"

#include <algorithm>

#include "qxd/builder.hpp"
#include "qxd/field_readers.hpp"
#include "qxd/verified.hpp"
#include "qxd/visual/image_document.hpp"

namespace qorvat::attachments {
namespace {

// Every field takes any type, so a value of the wrong type reaches the checks in
// parse_attachment_head instead of being judged here.
qxd::SectionSchema head_schema() {
  qxd::SectionSchema s;
  s.name = std::string(kAttachHeadSection);
  for (const char* name : {"name", "kind", "w", "h", "micro", "preview"}) {
    s.fields.push_back(qxd::FieldSpec{name, qxd::TypeConstraint::Code::Any, false, {}, {}});
  }
  return s;
}

// The first value of a field, if it has one.
const qxd::QxdType* first_value(const std::vector<qxd::QxdField>& fields, std::string_view name) {
  const auto it = std::ranges::find_if(fields, [&](const qxd::QxdField& f) { return f.name == name; });
  return it == fields.end() || it->values.empty() ? nullptr : &it->values.front();
}

std::optional<std::uint64_t> unsigned_value(const qxd::QxdType* v) {
  if (v == nullptr) return std::nullopt;
  auto n = v->try_u64();
  return n ? std::optional<std::uint64_t>(*n) : std::nullopt;
}

// The bytes are copied out, so the result outlives the parsed section the pointer leads into.
std::optional<base::Bytes> byte_value(const qxd::QxdType* v) {
  if (v == nullptr || (v->kind() != qxd::Kind::hR && v->kind() != qxd::Kind::hb)) return std::nullopt;
  const base::Bytes* b = v->get_if<base::Bytes>();
  return b != nullptr ? std::optional<base::Bytes>(*b) : std::nullopt;
}

}  // namespace

std::expected<base::Bytes, std::string> build_attachment_head(const HeadFields& in) {
  qxd::FieldPairs fields{{"name", qxd::QxdType::x(in.name)},
                         {"kind", qxd::QxdType::u(static_cast<std::uint8_t>(in.kind))}};
  if (in.source_size) {
    fields.push_back({"w", qxd::QxdType::u(in.source_size->first)});
    fields.push_back({"h", qxd::QxdType::u(in.source_size->second)});
  }
  if (!in.micro.empty()) fields.push_back({"micro", qxd::QxdType::bytes(qxd::Kind::hR, in.micro)});
  if (in.preview_document) fields.push_back({"preview", qxd::QxdType::bytes(qxd::Kind::hR, *in.preview_document)});
  qxd::QxdBuilder b;
  b.add_section_fields(kAttachHeadSection, std::move(fields));
  return b.build();
}

std::optional<AttachHead> parse_attachment_head(base::ByteView document) {
  auto section = qxd::read_typed_section(head_schema(), document);
  if (!section) return std::nullopt;
  const auto& f = section->fields;
  AttachHead head;
  if (const qxd::QxdType* name = first_value(f, "name"); name != nullptr && name->kind() == qxd::Kind::x) {
    head.name = name->as_string().value_or(std::string{});
  }
  // The range is checked before the cast: 256 would otherwise narrow to 0 and pass for a real
  // kind.
  if (const auto kind = unsigned_value(first_value(f, "kind")); kind && *kind < types::kAttachKindCount) {
    head.kind = types::attach_kind_from_byte(static_cast<std::uint8_t>(*kind));
  }
  const auto w = unsigned_value(first_value(f, "w")), h = unsigned_value(first_value(f, "h"));
  // The size counts only as a pair: 640 by 0 sets none of the three members, and 4294967296 is
  // refused because it would narrow to 0.
  if (w && h && *w != 0 && *h != 0 && *w <= UINT32_MAX && *h <= UINT32_MAX) {
    head.width = static_cast<std::uint32_t>(*w);
    head.height = static_cast<std::uint32_t>(*h);
    head.has_size = true;
  }
  head.micro = byte_value(first_value(f, "micro"));
  head.preview = byte_value(first_value(f, "preview"));
  return head;
}

std::expected<base::Bytes, std::string> build_preview_document(base::ByteView av1) {
  // No creation time goes in, so the time of the call does not make documents of the same still
  // differ.
  auto b = qxd::QxdBuilder::without_creation_time();
  b.add_section_fields(qxd::kImageSection,
                       {{qxd::kImagePixelsField, qxd::QxdType::v(qxd::kImageAv1, base::Bytes(av1.begin(), av1.end()))}});
  return b.build();
}

}  // namespace qorvat::attachments
