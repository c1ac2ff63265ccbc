/*
 * Turns superroots, catalogs and rows into single-section documents and back. Superroots and rows
 * are gathered as name and value pairs and go through build_one, while a catalog's values arrive
 * already encoded and go to the builder directly. Decoding starts at parse_record, then picks a
 * field by name or, for a row, walks the fields in order. A failed build is fatal, but bytes that
 * do not decode come back as a Corrupt error. Whatever pk_value and column_value write, the
 * decoders have to accept, so the two sides change together.
 */
#include "pelkoro/record.hpp"

#include <variant>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/payloads.hpp"

namespace pelkoro {

using qxd::Kind;
using qxd::QxdType;

// 255 becomes u3, 256 becomes u4 and 65,536 becomes u5. The width carries no meaning of its own:
// fixed_unsigned_of widens all four back to the same number.
QxdType narrowest_unsigned(std::uint64_t v) {
  if (v < 0x100) return QxdType::u3(static_cast<std::uint8_t>(v));
  if (v < 0x10000) return QxdType::u4(static_cast<std::uint16_t>(v));
  if (v < 0x100000000ull) return QxdType::u5(static_cast<std::uint32_t>(v));
  return QxdType::u6(v);
}

std::optional<std::uint64_t> fixed_unsigned_of(const QxdType& v) {
  switch (v.kind()) {
    case Kind::u3:
    case Kind::u4:
    case Kind::u5:
    case Kind::u6: return v.as_u64();
    default: return std::nullopt;
  }
}

// Column names reach these checks as field names through encode_row_record, so a row's names must
// satisfy validate_qxd_name before the row is encoded.
void encode_table_section(qxd::QxdBuilder& builder, std::string_view section_name,
                          std::vector<std::pair<std::string, QxdType>> fields) {
  if (!qxd::validate_qxd_name(section_name)) base::fatal(base::format("Invalid section name: {}", section_name));
  qxd::QxdSection section{std::string(section_name)};
  for (auto& [name, value] : fields) {
    if (!qxd::validate_qxd_name(name)) base::fatal(base::format("Invalid field name: {}", name));
    section.add_value(name, std::move(value));
  }
  builder.add_section(std::move(section));
}

std::expected<qxd::QxdSection, std::string> parse_record(base::ByteView bytes) {
  auto header = qxd::QxdHeader::parse(bytes);
  if (!header) return std::unexpected(header.error());
  return qxd::QxdSection::parse_at(header->toc, bytes, header->header_length);
}

// The pointer refers into the section and is valid only while that section lives. A missing field
// gives null, whereas a field without values gives a pointer to an empty vector, so callers that
// index test both.
const std::vector<QxdType>* first_field(const qxd::QxdSection& s, std::string_view name) {
  for (const auto& f : s.fields) {
    if (f.name == name) return &f.values;
  }
  return nullptr;
}

namespace {

// Callers get bytes, not an expected: a build error ends in base::fatal, with the caller's label
// in front of the builder's message.
base::Bytes build_one(std::string_view section, std::vector<std::pair<std::string, QxdType>> fields,
                      std::string_view what) {
  qxd::QxdBuilder builder;
  encode_table_section(builder, section, std::move(fields));
  auto built = std::move(builder).build();
  if (!built) base::fatal(base::format("{}: {}", what, built.error()));
  return std::move(*built);
}

QxdType pk_value(const PkValue& pk) {
  if (auto* i = std::get_if<std::uint64_t>(&pk)) return narrowest_unsigned(*i);
  if (auto* t = std::get_if<std::string>(&pk)) return QxdType::x(*t);
  return byte_string_value(std::get<base::Bytes>(pk));
}

QxdType column_value(const RowValue& v) {
  if (auto* t = std::get_if<std::string>(&v)) return QxdType::x(*t);
  if (auto* u = std::get_if<std::uint64_t>(&v)) return narrowest_unsigned(*u);
  if (auto* b = std::get_if<base::Bytes>(&v)) return byte_string_value(*b);
  // Times are written with the e6 backing, the tick count passed on as it is.
  return QxdType::e(qxd::OrvenTime::e6(std::get<RowTime>(v).ticks));
}

// Accepts both text kinds, although the encoders here write only x. The result points into the
// value, so callers copy the string out.
const std::string* text_of(const QxdType& v) {
  return v.kind() == Kind::x || v.kind() == Kind::a ? v.text_payload() : nullptr;
}

}  // namespace

base::Bytes encode_superroot(std::uint64_t committed_seq) {
  std::vector<std::pair<std::string, QxdType>> fields;
  fields.emplace_back("version", QxdType::u3(0));
  // Fixed at u6 instead of the narrowest form, because decode_superroot rejects every other kind:
  // a sequence number of 5 written as u3 would read as corrupt.
  fields.emplace_back("committed_seq", QxdType::u6(committed_seq));
  return build_one("superroot", std::move(fields), "superroot encode");
}

std::expected<std::uint64_t, TableError> decode_superroot(base::ByteView bytes) {
  auto section = parse_record(bytes);
  if (!section) return std::unexpected(TableError::corrupt(section.error()));
  const auto* seq = first_field(*section, "committed_seq");
  // The order matters: the field must exist and hold a value before its first element is looked
  // at.
  if (!seq || seq->empty() || (*seq)[0].kind() != Kind::u6) {
    return std::unexpected(TableError::corrupt("superroot missing committed_seq"));
  }
  return *(*seq)[0].as_u64();
}

// The separator depends on the buffer being empty before the first key, so the buffer must hold
// nothing but catalog values. Three keys appended in turn give two commas, none leading or
// trailing.
void append_catalog_value(base::Bytes& values, const PkValue& pk) {
  if (!values.empty()) values.push_back(',');
  pk_value(pk).encode_into(values);
}

base::Bytes encode_catalog_values(base::ByteView values) {
  qxd::QxdBuilder builder;
  // The section is created without fields of its own; its "pk" values come from the caller's
  // buffer, which has to stay alive and unchanged until build returns.
  builder.sections.push_back(
      qxd::BuilderSection{qxd::QxdSection{"catalog"}, std::nullopt, false, std::nullopt, qxd::BorrowedValues{"pk", values}});
  auto built = std::move(builder).build();
  if (!built) base::fatal(base::format("catalog encode: {}", built.error()));
  return std::move(*built);
}

base::Bytes encode_catalog(const std::vector<PkValue>& keys) {
  base::Bytes values;
  for (const auto& k : keys) append_catalog_value(values, k);
  return encode_catalog_values(values);
}

std::expected<std::vector<PkValue>, TableError> decode_catalog(base::ByteView bytes) {
  auto section = parse_record(bytes);
  if (!section) return std::unexpected(TableError::corrupt(section.error()));
  std::vector<PkValue> keys;
  const auto* pks = first_field(*section, "pk");
  // A catalog without a "pk" field is an empty list, not an error.
  if (!pks) return keys;
  keys.reserve(pks->size());
  for (const auto& v : *pks) {
    // Each value takes the first kind that fits, and order and duplicates are kept. One value of
    // another kind fails the whole catalog, so no partial list is returned.
    if (auto n = fixed_unsigned_of(v)) {
      keys.emplace_back(*n);
    } else if (const auto* t = text_of(v)) {
      keys.emplace_back(*t);
    } else if (const auto* b = byte_string_of(v)) {
      keys.emplace_back(base::Bytes(b->begin(), b->end()));
    } else {
      return std::unexpected(TableError::corrupt("catalog pk has unsupported QXD type"));
    }
  }
  return keys;
}

base::Bytes encode_row_record(const Row& row) {
  std::vector<std::pair<std::string, QxdType>> fields;
  fields.reserve(row.size());
  for (const auto& [name, value] : row) fields.emplace_back(name, column_value(value));
  return build_one("row", std::move(fields), "record encode");
}

std::expected<Row, TableError> decode_row_record(base::ByteView bytes) {
  auto section = parse_record(bytes);
  if (!section) return std::unexpected(TableError::corrupt(section.error()));
  Row row;
  row.reserve(section->fields.size());
  for (const auto& field : section->fields) {
    // A field without values yields no column, so the row can have fewer columns than the record
    // has fields. Of several values only the first is read.
    if (field.values.empty()) continue;
    const QxdType& v = field.values[0];
    if (const auto* t = text_of(v)) {
      row.emplace_back(field.name, *t);
    } else if (auto n = fixed_unsigned_of(v)) {
      row.emplace_back(field.name, *n);
    } else if (const auto* b = byte_string_of(v)) {
      row.emplace_back(field.name, base::Bytes(b->begin(), b->end()));
    } else if (const auto* time = v.get_if<qxd::OrvenTime>();
               time && v.kind() == Kind::e && time->backing() <= qxd::OrvenTime::Backing::e7) {
      std::int64_t ticks = 0;
      // Each backing is read through its own accessor, and RowTime keeps the count alone, not
      // which backing it came from.
      switch (time->backing()) {
        case qxd::OrvenTime::Backing::e5: ticks = time->as_e5(); break;
        case qxd::OrvenTime::Backing::e6: ticks = time->as_e6(); break;
        default: ticks = static_cast<std::int64_t>(static_cast<std::uint64_t>(time->as_e7())); break;
      }
      row.emplace_back(field.name, RowTime{ticks});
    } else {
      return std::unexpected(TableError::corrupt(base::format("row field {} has unsupported type", field.name)));
    }
  }
  return row;
}

}  // namespace pelkoro
