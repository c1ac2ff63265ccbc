/*
 * Turns dynamically typed values into plain C++ types and looks up values by name in field lists
 * and rows. Conversions go by the value's kind first and report a mismatch as a schema error
 * naming that kind and the target. The single-field lookups take the first entry of a name, while
 * the row lookups take the last. Helpers that return an optional fold absent, empty and unsuitable
 * into one empty result; field_values tells a missing field from an empty one. The word parsers
 * map a fixed vocabulary to numeric codes.
 */
#include "qxd/conversions.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "qxd/schema_error.hpp"

namespace qxd {

namespace {

QxdSchemaError cannot(const QxdType& v, std::string_view target) {
  return QxdSchemaError::custom(base::format("Cannot convert {} to {}", v.kind_name(), target));
}

// u0 and u3 as a byte, u as its number; the narrow kinds are never range-checked.
std::optional<std::uint64_t> small_unsigned(const QxdType& v, std::size_t widest_kind_bytes,
                                            std::uint64_t u_max) {
  // Width is judged by kind, not by value: as_u8 refuses a u4 holding 5, yet accepts a u holding
  // 200 and refuses one holding 300. A refusal breaks out to the empty result below.
  switch (v.kind()) {
    case Kind::u0: case Kind::u3: return *v.as_u64();
    case Kind::u4: if (widest_kind_bytes >= 2) return *v.as_u64(); break;
    case Kind::u5: if (widest_kind_bytes >= 4) return *v.as_u64(); break;
    case Kind::u6: if (widest_kind_bytes >= 8) return *v.as_u64(); break;
    case Kind::u: {
      std::uint64_t x = *v.as_u64();
      if (x <= u_max) return x;
      break;
    }
    default: break;
  }
  return std::nullopt;
}

}  // namespace

// The cast loses nothing, since the helper has limited u to 0xFF and lets no kind wider than a
// byte through.
std::expected<std::uint8_t, QxdSchemaError> QxdType::as_u8() const {
  if (auto x = small_unsigned(*this, 1, 0xFF)) return static_cast<std::uint8_t>(*x);
  return std::unexpected(cannot(*this, "u8"));
}

std::expected<std::uint16_t, QxdSchemaError> QxdType::as_u16() const {
  if (auto x = small_unsigned(*this, 2, 0xFFFF)) return static_cast<std::uint16_t>(*x);
  return std::unexpected(cannot(*this, "u16"));
}

std::expected<std::uint32_t, QxdSchemaError> QxdType::as_u32() const {
  if (auto x = small_unsigned(*this, 4, 0xFFFFFFFF)) return static_cast<std::uint32_t>(*x);
  return std::unexpected(cannot(*this, "u32"));
}

std::expected<std::uint64_t, QxdSchemaError> QxdType::try_u64() const {
  if (auto x = small_unsigned(*this, 8, ~std::uint64_t{0})) return *x;
  return std::unexpected(cannot(*this, "u64"));
}

// Any nonzero number counts as true, so a u of 2 converts to true; the wider fixed kinds u4, u5
// and u6 are refused even when they hold 0 or 1.
std::expected<bool, QxdSchemaError> QxdType::as_bool() const {
  switch (kind_) {
    case Kind::u0: case Kind::u: case Kind::u3: return *as_u64() != 0;
    default: return std::unexpected(cannot(*this, "bool"));
  }
}

std::expected<std::string, QxdSchemaError> QxdType::as_string() const {
  switch (kind_) {
    case Kind::d: case Kind::x: case Kind::a: return std::get<std::string>(payload_);
    default: return std::unexpected(cannot(*this, "String"));
  }
}

std::expected<Bytes, QxdSchemaError> QxdType::crypto_bytes() const {
  switch (kind_) {
    case Kind::hp: case Kind::hb: case Kind::hs: case Kind::hm: case Kind::hg:
    case Kind::ge: case Kind::gm: case Kind::gp: case Kind::gd: case Kind::gs: case Kind::gf:
    case Kind::ke: case Kind::kx: case Kind::kp: case Kind::kc: case Kind::ka:
    case Kind::kvf: case Kind::kvs:
      return std::get<Bytes>(payload_);
    // Only the bytes are returned here; the algorithm number stored beside them is dropped.
    case Kind::v: return std::get<Wrapped>(payload_).bytes;
    default: return std::unexpected(cannot(*this, "Vec<u8>"));
  }
}

// Accepts hP, hI and hV, which crypto_bytes refuses, and leaves out others that it takes, such as
// kp and v. The payload has no fixed length, so it is measured before the copy into the array.
std::expected<std::array<std::uint8_t, 32>, QxdSchemaError> QxdType::as_bytes32() const {
  switch (kind_) {
    case Kind::hp: case Kind::hb: case Kind::hs: case Kind::hm: case Kind::hg:
    case Kind::hP: case Kind::hI: case Kind::hV:
    case Kind::ke: case Kind::kx: case Kind::kc: case Kind::ka: {
      const Bytes& b = std::get<Bytes>(payload_);
      if (b.size() != 32) {
        return std::unexpected(
            QxdSchemaError::custom(base::format("Expected 32 bytes for [u8; 32], got {}", b.size())));
      }
      std::array<std::uint8_t, 32> out;
      std::copy(b.begin(), b.end(), out.begin());
      return out;
    }
    default: return std::unexpected(cannot(*this, "[u8; 32]"));
  }
}

// The pointers refer into the caller's fields, in their original order, and are valid only as long
// as that storage stays put.
std::vector<const QxdField*> fields_named(std::span<const QxdField> fields, std::string_view name) {
  std::vector<const QxdField*> out;
  for (const auto& f : fields) {
    if (f.name == name) out.push_back(&f);
  }
  return out;
}

const QxdField* field(std::span<const QxdField> fields, std::string_view name) {
  for (const auto& f : fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

std::optional<std::uint64_t> field_u64(std::span<const QxdField> fields, std::string_view name) {
  const QxdField* f = field(fields, name);
  if (!f || f->values.empty()) return std::nullopt;
  return f->values.front().as_u64();
}

std::optional<std::string> field_str(std::span<const QxdField> fields, std::string_view name) {
  const QxdField* f = field(fields, name);
  if (!f || f->values.empty()) return std::nullopt;
  auto s = f->values.front().as_string();
  if (!s) return std::nullopt;
  return std::move(*s);
}

// A field that is present without values yields an empty span, not an error. The span borrows from
// the field, so use field_values_owned when the values must outlive it.
std::expected<std::span<const QxdType>, QxdSchemaError> field_values(std::span<const QxdField> fields,
                                                                     std::string_view name) {
  const QxdField* f = field(fields, name);
  if (!f) return std::unexpected(QxdSchemaError::custom(base::format("Field '{}' not set", name)));
  return std::span<const QxdType>(f->values);
}

std::expected<std::vector<QxdType>, QxdSchemaError> field_values_owned(std::span<const QxdField> fields,
                                                                       std::string_view name) {
  auto v = field_values(fields, name);
  if (!v) return std::unexpected(v.error());
  return std::vector<QxdType>(v->begin(), v->end());
}

namespace {

// The position in the list is the code, so reordering or inserting words changes the numbers: in
// the IDT class list, creative is third and gives 2. The match is exact, including case.
std::optional<std::uint8_t> word_code(std::string_view word, std::initializer_list<std::string_view> words) {
  std::uint8_t code = 0;
  for (auto w : words) {
    if (w == word) return code;
    ++code;
  }
  return std::nullopt;
}

// Searches from the back so that the last of several cells with one name wins.
const RowCell* last_cell(std::span<const RowEntry> row, std::string_view name) {
  for (auto it = row.rbegin(); it != row.rend(); ++it) {
    if (it->name == name) return &it->cell;
  }
  return nullptr;
}

}  // namespace

std::expected<std::uint8_t, VisualMetaError> parse_idt_class(std::string_view word) {
  if (auto c = word_code(word, {"absolute", "relative", "creative", "technical"})) return *c;
  return std::unexpected(VisualMetaError::bad_field(base::format("unknown IDT class '{}'", word)));
}

std::expected<std::uint8_t, VisualMetaError> parse_profile_tier(std::string_view word) {
  if (auto c = word_code(word, {"unit", "model", "assumed"})) return *c;
  return std::unexpected(VisualMetaError::bad_field(base::format("unknown profile tier '{}'", word)));
}

std::expected<std::uint8_t, VisualMetaError> parse_transfer_name(std::string_view word) {
  if (auto c = word_code(word, {"linear", "srgb", "gamma2", "gamma22"})) return *c;
  return std::unexpected(VisualMetaError::bad_field(base::format("unknown transfer '{}'", word)));
}

std::optional<std::uint64_t> row_cell_u64(std::span<const RowEntry> row, std::string_view name) {
  const RowCell* c = last_cell(row, name);
  // Only the winning cell's tag counts; an earlier cell of the same name with tag 1 is not tried.
  if (!c || c->tag != 1) return std::nullopt;
  return c->number;
}

std::optional<base::Bytes> row_cell_bytes(std::span<const RowEntry> row, std::string_view name) {
  const RowCell* c = last_cell(row, name);
  if (!c || c->tag != 2) return std::nullopt;
  return c->bytes;
}

}  // namespace qxd
