/*
 * Looks up a field by name in a section's parsed fields and hands its value back as a plain C++
 * type. A field that is absent or of an unaccepted kind gives an empty result rather than an
 * error, which leaves the section parsers to decide what is required. split_counted_lines is the
 * exception: it works on text already read and fails when the line count is wrong.
 */
#include "qxd/visual/field_values.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "qxd/spectral_image/field_readers.hpp"

namespace qxd {

namespace {

// The pointer refers into v itself and is valid only as long as v. A tensor's shape is dropped, so
// a vector and a tensor of the same elements read alike.
const ElementList* listed_elements(const QxdType& v, std::initializer_list<ElementType> types) {
  for (ElementType t : types) {
    if (v.kind() == vector_kind(t)) return &v.get_if<Vector>()->data;
    if (v.kind() == tensor_kind(t)) return &v.get_if<Tensor>()->data();
  }
  return nullptr;
}

}  // namespace

const QxdType* field_value(std::span<const QxdField> fields, std::string_view name) {
  return field_first_value(fields, name);
}

// A missing field, a field of another kind and an empty text all come back as an empty string.
std::string visual_text_field(std::span<const QxdField> fields, std::string_view name) {
  const QxdType* v = field_value(fields, name);
  if (!v || (v->kind() != Kind::d && v->kind() != Kind::x && v->kind() != Kind::a)) return {};
  return *v->text_payload();
}

std::optional<std::uint64_t> field_unsigned_strict(std::span<const QxdField> fields, std::string_view name) {
  const QxdType* v = field_value(fields, name);
  // Kinds o and n count as absent here, before as_u64 gets to convert anything.
  if (!v || v->kind() == Kind::o || v->kind() == Kind::n) return std::nullopt;
  return v->as_u64();
}

std::optional<float> field_f32(std::span<const QxdField> fields, std::string_view name) {
  const QxdType* v = field_value(fields, name);
  if (!v) return std::nullopt;
  if (v->kind() == Kind::f5) return *v->get_if<float>();
  // Narrowing rounds: a double 0.1 becomes the nearest float.
  if (v->kind() == Kind::f6) return static_cast<float>(*v->get_if<double>());
  return std::nullopt;
}

std::optional<std::vector<float>> field_f32_list(std::span<const QxdField> fields, std::string_view name) {
  const QxdType* v = field_value(fields, name);
  const ElementList* e = v ? listed_elements(*v, {ElementType::f5}) : nullptr;
  if (!e) return std::nullopt;
  return std::get<std::vector<float>>(*e);
}

std::optional<std::vector<std::uint32_t>> field_u32_list(std::span<const QxdField> fields, std::string_view name) {
  const QxdType* v = field_value(fields, name);
  const ElementList* e = v ? listed_elements(*v, {ElementType::u3, ElementType::u4, ElementType::u5}) : nullptr;
  if (!e) return std::nullopt;
  return std::visit(
      [](const auto& list) -> std::vector<std::uint32_t> {
        using E = typename std::decay_t<decltype(list)>::value_type;
        // std::visit compiles this lambda for every alternative of the list, so the other branch
        // must exist although listed_elements has let through just these three widths.
        if constexpr (std::is_same_v<E, std::uint8_t> || std::is_same_v<E, std::uint16_t> ||
                      std::is_same_v<E, std::uint32_t>) {
          return std::vector<std::uint32_t>(list.begin(), list.end());
        } else {
          return {};
        }
      },
      *e);
}

std::optional<Hash32> visual_hash32_field(std::span<const QxdField> fields, std::string_view name) {
  return optional_hash32(fields, name);
}

std::optional<std::int64_t> field_time(std::span<const QxdField> fields, std::string_view name) {
  const QxdType* v = field_value(fields, name);
  if (!v || v->kind() != Kind::e) return std::nullopt;
  const OrvenTime t = *v->get_if<OrvenTime>();
  // Times backed by a float are reported as absent instead of being rounded to ticks.
  if (t.backing() == OrvenTime::Backing::f5 || t.backing() == OrvenTime::Backing::f6) return std::nullopt;
  return t.truncated_ticks();
}

VisualRead<std::vector<std::string>> split_counted_lines(std::string_view text, std::uint64_t count,
                                                         std::string_view field) {
  if (count == 0 && text.empty()) return std::vector<std::string>{};
  // Newlines separate and do not terminate: "a\nb" is two entries, "a\nb\n" three. Empty text is
  // one empty entry, which is why a count of 0 is handled first.
  const auto pieces = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (pieces != count) {
    return std::unexpected(VisualDocumentError::Message{
        base::format("{} carries {} entries for {} rows", field, pieces, count)});
  }
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(pieces));
  for (;;) {
    const std::size_t lf = text.find('\n');
    out.emplace_back(text.substr(0, lf));
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return out;
}

}  // namespace qxd
