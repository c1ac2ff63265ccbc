/*
 * Reads the fields of a named section out of the file bytes and offers typed lookups on them. The
 * section is found through the table of contents, and the lookups then work on the parsed fields,
 * taking the first value of the first field with the given name. The require functions return an
 * error when a value is absent or unsuitable, while the optional ones return nothing.
 */
#include "qxd/spectral_image/field_readers.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "base/format.hpp"

namespace qxd {

namespace {

// The smallest field, "(" and a one-letter name and ")", takes this many bytes.
constexpr std::size_t kSmallestField = 4;

// Converts element by element; the 8-bit and 16-bit unsigned inputs used here all fit, so 255
// stays 255.
template <class Out, class In>
void widen_into(std::vector<Out>& out, const std::vector<In>& in) {
  out.assign(in.begin(), in.end());
}

// The pointer leads into v and is valid only as long as v lives unchanged. Other values give null.
const ElementList* elements_of(const QxdType& v) {
  if (const Vector* vec = v.get_if<Vector>()) return &vec->data;
  if (const Tensor* t = v.get_if<Tensor>()) return &t->data();
  return nullptr;
}

bool is_vector_or_tensor(Kind k, ElementType t) { return k == vector_kind(t) || k == tensor_kind(t); }

}  // namespace

// There are three outcomes: an error for a damaged section, an empty optional when no entry has
// this name, and otherwise the fields. The first entry with the name decides, even if a later one
// shares it.
std::expected<std::optional<std::vector<QxdField>>, std::string> read_section_fields(base::ByteView bytes,
                                                                                     const TocList& toc,
                                                                                     std::string_view name) {
  for (const TocEntry& entry : toc) {
    if (entry.name != name) continue;
    std::uint64_t p = entry.offset;
    // The offset comes from the file, so it is checked before it is used as an index.
    if (p >= bytes.size()) {
      return std::unexpected(base::format("'{}' section offset {} beyond file length {}", name, p, bytes.size()));
    }
    if (bytes[p] == '>') ++p;
    // Skipping the '>' may have moved p to the end, so the bound is tested again. In that case the
    // error shows the byte as zero.
    if (p >= bytes.size() || bytes[p] != '[') {
      const std::uint8_t got = p < bytes.size() ? bytes[p] : 0;
      return std::unexpected(base::format("expected '[' at '{}' section start, got byte {}", name,
                                          base::to_hex(base::ByteView(&got, 1))));
    }
    std::size_t pos = static_cast<std::size_t>(p) + 1;
    // A '(' means the fields start at once. Otherwise three values stand in front of them and are
    // parsed only to move pos along.
    if (pos < bytes.size() && bytes[pos] != '(') {
      static constexpr std::string_view what[3] = {"section name", "section n", "section b"};
      for (std::string_view w : what) {
        auto v = QxdType::parse(bytes, pos);
        if (!v) return std::unexpected(base::format("{}: {}", w, v.error().display()));
      }
    }
    // With 400 bytes left, a count of 1000000 reserves room for 100 fields. The inner min stops
    // the subtraction from wrapping if pos is beyond the end.
    std::vector<QxdField> fields;
    // The count comes from the file: reserve no more than the bytes left can hold.
    fields.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(entry.count, (bytes.size() - std::min(pos, bytes.size())) / kSmallestField)));
    // A count larger than the number of fields present ends in a parse error, and the fields read
    // so far are dropped.
    for (std::uint64_t i = 0; i < entry.count; ++i) {
      auto f = QxdField::parse(bytes, pos);
      if (!f) return std::unexpected(base::format("field parse: {}", f.error()));
      fields.push_back(std::move(*f));
    }
    return fields;
  }
  return std::optional<std::vector<QxdField>>{};
}

// The pointer leads into fields, so they must outlive its use. A matching field without values
// ends the search with null, even if a later field has the same name.
const QxdType* field_first_value(std::span<const QxdField> fields, std::string_view name) {
  for (const QxdField& f : fields) {
    if (f.name == name) return f.values.empty() ? nullptr : &f.values.front();
  }
  return nullptr;
}

ImageRead<std::uint64_t> require_u64(std::span<const QxdField> fields, std::string_view name) {
  const QxdType* v = field_first_value(fields, name);
  if (!v) return std::unexpected(VisualMetaError::missing_field(std::string(name)));
  switch (v->kind()) {
    case Kind::n: case Kind::u: case Kind::u3: case Kind::u4: case Kind::u5: case Kind::u6:
      // The dereference relies on the case list above, which lets only unsigned kinds through.
      return *v->as_u64();
    default:
      return std::unexpected(VisualMetaError::bad_field(base::format("'{}' is not an unsigned integer", name)));
  }
}

ImageRead<std::vector<float>> require_f32_vec(std::span<const QxdField> fields, std::string_view name) {
  const QxdType* v = field_first_value(fields, name);
  if (!v) return std::unexpected(VisualMetaError::missing_field(std::string(name)));
  if (is_vector_or_tensor(v->kind(), ElementType::f5)) {
    // std::get throws if the list holds another element type, so the kind check has to come first.
    // The caller receives a copy.
    if (const ElementList* e = elements_of(*v)) return std::get<std::vector<float>>(*e);
  }
  return std::unexpected(VisualMetaError::bad_field(base::format("'{}' is not an f32 tensor", name)));
}

ImageRead<std::vector<std::uint32_t>> require_u32_vec(std::span<const QxdField> fields, std::string_view name) {
  const QxdType* v = field_first_value(fields, name);
  if (!v) return std::unexpected(VisualMetaError::missing_field(std::string(name)));
  const ElementList* e = nullptr;
  // No more than one of the three types can match, and e stays null for any other kind.
  for (ElementType t : {ElementType::u3, ElementType::u4, ElementType::u5}) {
    if (is_vector_or_tensor(v->kind(), t)) e = elements_of(*v);
  }
  if (!e) return std::unexpected(VisualMetaError::bad_field(base::format("'{}' is not an unsigned tensor", name)));
  std::vector<std::uint32_t> out;
  // The list holds one element type, so only one of these three branches fills out.
  if (auto* u8 = std::get_if<std::vector<std::uint8_t>>(e)) widen_into(out, *u8);
  if (auto* u16 = std::get_if<std::vector<std::uint16_t>>(e)) widen_into(out, *u16);
  if (auto* u32 = std::get_if<std::vector<std::uint32_t>>(e)) out = *u32;
  return out;
}

// A value of another kind is treated like an absent one, so require_text reports it as a missing
// field.
std::optional<std::string> optional_text(std::span<const QxdField> fields, std::string_view name) {
  const QxdType* v = field_first_value(fields, name);
  if (!v || (v->kind() != Kind::x && v->kind() != Kind::a)) return std::nullopt;
  return *v->text_payload();
}

ImageRead<std::string> require_text(std::span<const QxdField> fields, std::string_view name) {
  auto t = optional_text(fields, name);
  if (!t) return std::unexpected(VisualMetaError::missing_field(std::string(name)));
  return std::move(*t);
}

std::optional<Hash32> optional_hash32(std::span<const QxdField> fields, std::string_view name) {
  const QxdType* v = field_first_value(fields, name);
  if (!v || (v->kind() != Kind::hp && v->kind() != Kind::hb && v->kind() != Kind::hs)) return std::nullopt;
  // The kind passed is the value's own, so it matches whichever of the three hashes was found.
  return bytes32_of(*v, v->kind());
}

// Pieces are newlines plus one: "a\nb" fits 2 rows, while "a\nb\n" makes 3 with an empty last one.
// Empty text is one empty piece, so it never fits 0 rows.
ImageRead<std::vector<std::string>> split_rows(std::string_view text, std::uint64_t rows, std::string_view label) {
  const auto pieces = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (pieces != rows) {
    return std::unexpected(
        VisualMetaError::bad_field(base::format("{} carries {} entries for {} rows", label, pieces, rows)));
  }
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(pieces));
  for (;;) {
    const std::size_t lf = text.find('\n');
    // For the last piece lf is npos, and substr then takes the rest of the text.
    out.emplace_back(text.substr(0, lf));
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return out;
}

}  // namespace qxd
