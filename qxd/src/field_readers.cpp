/*
 * Looks up values by field name in a field list and returns them as plain C++ types. The field_
 * functions read the first value of the first field with the name and give nullopt when it is
 * missing or of the wrong kind. The column_ functions collect one value from each matching field.
 * Both rest on the same small converters, which take a possibly null value pointer and check it
 * before use.
 */
#include "qxd/field_readers.hpp"

#include <algorithm>

#include "qxd/orven_time.hpp"

namespace qxd {
namespace {

// The first field with the name decides: if it has no values the result is null, even when a later
// field of that name has some. The pointer refers into the fields and lasts only as long as they
// do.
const QxdType* first_of(FieldList fields, std::string_view name) {
  for (const QxdField& f : fields) {
    if (f.name == name) return f.values.empty() ? nullptr : &f.values.front();
  }
  return nullptr;
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> hb_of(const QxdType* v) {
  if (v == nullptr || v->kind() != Kind::hb) return std::nullopt;
  const base::Bytes* b = v->bytes_payload();
  // The length must match exactly; a 64-byte value is refused for N = 32, not cut.
  if (b == nullptr || b->size() != N) return std::nullopt;
  std::array<std::uint8_t, N> out;
  std::copy(b->begin(), b->end(), out.begin());
  return out;
}

std::optional<std::string> x_of(const QxdType* v) {
  if (v == nullptr || v->kind() != Kind::x) return std::nullopt;
  return *v->text_payload();
}

std::optional<base::Bytes> hr_of(const QxdType* v) {
  if (v == nullptr || v->kind() != Kind::hR) return std::nullopt;
  return *v->bytes_payload();
}

// One entry per field of the name whose first value `read` accepts.
template <class Read>
auto column(FieldList fields, std::string_view name, Read read) {
  // The element type is taken from the optional that `read` returns.
  std::vector<typename std::invoke_result_t<Read, const QxdType*>::value_type> out;
  for (const QxdField& f : fields) {
    if (f.name != name || f.values.empty()) continue;
    // Refused values leave no gap, so the result can be shorter than the number of fields, and
    // positions in two columns need not match.
    if (auto v = read(&f.values.front())) out.push_back(std::move(*v));
  }
  return out;
}

std::optional<std::int64_t> i64_of(const QxdType* v) { return v ? value_i64(*v) : std::nullopt; }
std::optional<std::uint64_t> u64_of(const QxdType* v) { return v ? v->as_u64() : std::nullopt; }

}  // namespace

std::optional<std::int64_t> value_i64(const QxdType& value) {
  // Times are turned into e6 ticks here, so field_i64 and column_i64 accept them as well as
  // integers.
  if (const auto* time = value.get_if<OrvenTime>()) return time->e6_ticks();
  return value.as_i64();
}

std::optional<std::int64_t> field_i64(FieldList fields, std::string_view name) { return i64_of(first_of(fields, name)); }
std::optional<std::string> field_title(FieldList fields) { return x_of(first_of(fields, "title")); }
std::optional<std::string> field_text(FieldList fields, std::string_view name) { return x_of(first_of(fields, name)); }

std::optional<base::Bytes> field_bytes(FieldList fields, std::string_view name) {
  const QxdType* v = first_of(fields, name);
  // Accepts either kind at whatever length, where column_bytes takes hR alone.
  if (v == nullptr || (v->kind() != Kind::hb && v->kind() != Kind::hR)) return std::nullopt;
  return *v->bytes_payload();
}

std::optional<std::array<std::uint8_t, 32>> field_hash32(FieldList fields, std::string_view name) {
  return hb_of<32>(first_of(fields, name));
}
std::optional<std::array<std::uint8_t, 64>> field_hash64(FieldList fields, std::string_view name) {
  return hb_of<64>(first_of(fields, name));
}
std::optional<std::array<std::uint8_t, 64>> field_sig64(FieldList fields) { return field_hash64(fields, "sig"); }

std::vector<std::array<std::uint8_t, 32>> column_hash32(FieldList fields, std::string_view name) {
  return column(fields, name, hb_of<32>);
}
std::vector<std::array<std::uint8_t, 64>> column_sig64(FieldList fields, std::string_view name) {
  return column(fields, name, hb_of<64>);
}
std::vector<std::string> column_text(FieldList fields, std::string_view name) { return column(fields, name, x_of); }
std::vector<base::Bytes> column_bytes(FieldList fields, std::string_view name) { return column(fields, name, hr_of); }
std::vector<std::int64_t> column_i64(FieldList fields, std::string_view name) { return column(fields, name, i64_of); }
std::vector<std::uint64_t> column_u64(FieldList fields, std::string_view name) { return column(fields, name, u64_of); }

}  // namespace qxd
