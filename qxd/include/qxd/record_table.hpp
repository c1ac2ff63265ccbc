#pragma once
// Records as tables: one row per field (its name, whether the record needs it, how
// its value is read into a member and written from it). One decoder reads any
// table's record from a section body through the field cursor, one encoder writes
// its fields in the table's order, so a record's form is stated once.
//
// Reading: the first field of a name is the record's (later ones are ignored) and
// its first value is read; a field without values counts as absent. A value an
// optional field cannot read leaves the member as it was (its default); a required
// field that is absent or cannot be read refuses the record. Faults of absence and
// of kind are reported before the others, each group in the table's order; a
// table may say that damaged values (wrong lengths, numbers out of range) come
// first and refuse the record whatever their row.
//
// A field of several values has a rule that reads the whole field and writes its
// values together; such tables are written with encode_record_field_values or into
// a schema-bound section with set_record_fields.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/fatal.hpp"
#include "qxd/builder.hpp"
#include "qxd/field_cursor.hpp"
#include "qxd/schema.hpp"
#include "qxd/value.hpp"
#include "qxd/value_view.hpp"

namespace qxd {

enum class FieldNeed : std::uint8_t { required, optional };

// Why a value does not fit its field; the numbers say more for a wrong length or
// a number out of range (what was found, what the field takes).
struct ValueFault {
  ReadFault fault = ReadFault::wrong_kind;
  std::uint64_t found = 0;
  std::uint64_t wanted = 0;
};

// Why a record was refused: the field, and a fault or its absence.
struct RecordFault {
  std::string_view field;
  bool missing = false;  // absent, or a field without values
  ValueFault value;      // when not missing
};

// A field as a rule writes it: its name and its values.
struct FieldValues {
  std::string_view name;
  std::vector<QxdType> values;
};

template <class Record>
struct FieldRule {
  std::string_view name;
  FieldNeed need = FieldNeed::required;
  // Reads a value into the record; on a fault the record is left as it was.
  std::expected<void, ValueFault> (*read)(const ValueView&, Record&) = nullptr;
  // Adds the field (or nothing, to leave it out) to `out` under `name`. Null for a
  // field that is only read (kept for records older builds wrote).
  void (*write)(const Record&, std::string_view name, FieldPairs& out) = nullptr;
  // Every field of the name is read (values that do not read are skipped) and
  // written, one per element; a required one needs at least one.
  bool repeated = false;
  // For a field of several values, instead of `read` and `write`: the whole field
  // is read (a fault leaves the record as it was), and its values written together.
  std::expected<void, ValueFault> (*read_field)(const FieldView&, Record&) = nullptr;
  void (*write_values)(const Record&, std::string_view name, std::vector<FieldValues>& out) = nullptr;
};

template <class Record>
struct RecordTable {
  std::span<const FieldRule<Record>> rules;
  // The record's words for a fault.
  std::string (*describe)(const RecordFault&) = nullptr;
  // Wrong lengths and numbers out of range are reported before absent fields and
  // values of another kind, and refuse the record in every row, optional and
  // repeated ones too: for records whose damaged values refuse them at once.
  bool damage_first = false;
};

// Why a body was not read as a record: the body itself does not read (the
// cursor's text), or it reads and a required field fails.
using RecordRefusal = std::variant<std::string, RecordFault>;

// Reads the fields under `cursor` into `out`: a SectionCursor opened at a body's
// "[", or any source of fields with the same next_into(). Every field is read
// before a record fault is reported, so a body that does not read is always told
// as such.
template <class Record, class Fields>
std::expected<void, RecordRefusal> read_record_fields(const RecordTable<Record>& table, Fields& cursor, Record& out) {
  static constexpr std::size_t kMaxRules = 64;
  base::ensure(table.rules.size() <= kMaxRules, "a record table holds at most 64 fields");
  std::uint64_t seen = 0, read = 0, faulted = 0, damaged = 0;
  // Set only where a bit of faulted or damaged says so: a record is read far more
  // often than it faults, and making all of them each time costs more than the read.
  struct Fault {
    ReadFault fault;
    std::uint64_t found, wanted;
    ValueFault value() const { return ValueFault{fault, found, wanted}; }
  };
  Fault faults[kMaxRules];
  auto keep = [&](std::size_t i, const ValueFault& f) { faults[i] = Fault{f.fault, f.found, f.wanted}; };
  FieldView field;
  for (;;) {
    auto more = cursor.next_into(field);
    if (!more) return std::unexpected(RecordRefusal(std::move(more.error())));
    if (!*more) break;
    std::size_t i = 0;
    while (i < table.rules.size() && table.rules[i].name != field.name) ++i;
    const std::uint64_t bit = std::uint64_t{1} << (i % kMaxRules);
    if (i == table.rules.size() || ((seen & bit) && !table.rules[i].repeated)) continue;
    seen |= bit;
    std::expected<void, ValueFault> ok;
    if (table.rules[i].read_field) {
      ok = table.rules[i].read_field(field, out);
    } else {
      const ValueView* v = field.first_value();
      if (!v) continue;
      ok = table.rules[i].read(*v, out);
    }
    if (ok) {
      read |= bit;
    } else if (table.damage_first && ok.error().fault != ReadFault::wrong_kind) {
      if (!(damaged & bit)) keep(i, ok.error());  // the first damage of a repeated row
      damaged |= bit;
    } else if (table.rules[i].repeated) {
      continue;
    } else {
      faulted |= bit;
      keep(i, ok.error());
    }
  }
  for (std::size_t i = 0; damaged && i < table.rules.size(); ++i) {
    if (damaged & (std::uint64_t{1} << i)) {
      return std::unexpected(RecordRefusal(RecordFault{table.rules[i].name, false, faults[i].value()}));
    }
  }
  // Absent fields and values of another kind first, then the other faults (or
  // the other way round).
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < table.rules.size(); ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (table.rules[i].need != FieldNeed::required || (read & bit)) continue;
      const bool missing = !(faulted & bit);
      const bool absence = missing || faults[i].fault == ReadFault::wrong_kind;
      if ((absence != table.damage_first) != (pass == 0)) continue;
      return std::unexpected(RecordRefusal(RecordFault{table.rules[i].name, missing, missing ? ValueFault{} : faults[i].value()}));
    }
  }
  return {};
}

// The same with a refusal as text: the cursor's own errors as they are, a record
// fault in the table's words.
template <class Record, class Fields>
std::expected<void, std::string> decode_record_fields(const RecordTable<Record>& table, Fields& cursor, Record& out) {
  auto ok = read_record_fields(table, cursor, out);
  if (ok) return {};
  if (auto* body = std::get_if<std::string>(&ok.error())) return std::unexpected(std::move(*body));
  return std::unexpected(table.describe(std::get<RecordFault>(ok.error())));
}

// The body at `at` (its "[") read into `out`.
template <class Record>
std::expected<void, std::string> decode_record_body(const RecordTable<Record>& table, base::ByteView data,
                                                    std::size_t at, Record& out) {
  auto cursor = SectionCursor::open(data, at);
  if (!cursor) return std::unexpected(std::move(cursor.error()));
  return decode_record_fields(table, *cursor, out);
}

// The record's fields, in the table's order, for a builder or a section.
template <class Record>
FieldPairs encode_record_fields(const RecordTable<Record>& table, const Record& record) {
  FieldPairs out;
  out.reserve(table.rules.size());
  for (const FieldRule<Record>& rule : table.rules) {
    base::ensure(!rule.write_values, "a field of several values is written with its values");
    if (rule.write) rule.write(record, rule.name, out);
  }
  return out;
}

// One rule's fields, each with its values, appended to `out`.
template <class Record>
void write_rule_values(const FieldRule<Record>& rule, const Record& record, std::vector<FieldValues>& out) {
  if (rule.write_values) {
    rule.write_values(record, rule.name, out);
    return;
  }
  if (!rule.write) return;
  FieldPairs pairs;
  rule.write(record, rule.name, pairs);
  for (auto& [name, value] : pairs) {
    FieldValues& f = out.emplace_back(FieldValues{name, {}});
    f.values.push_back(std::move(value));
  }
}

// The record's fields, in the table's order, each with its values.
template <class Record>
std::vector<FieldValues> encode_record_field_values(const RecordTable<Record>& table, const Record& record) {
  std::vector<FieldValues> out;
  out.reserve(table.rules.size());
  for (const FieldRule<Record>& rule : table.rules) write_rule_values(rule, record, out);
  return out;
}

// Writes the record into a schema-bound section, in the table's order: a field of
// a single-valued rule replaces every earlier field of its name, a repeated rule
// appends one field per element. The schema checks every value; on a refusal the
// fields set before it stay and the rest are not written.
template <class Record>
std::expected<void, QxdSchemaError> set_record_fields(const RecordTable<Record>& table, const Record& record,
                                                      TypedSection& section) {
  std::vector<FieldValues> fields;
  for (const FieldRule<Record>& rule : table.rules) {
    fields.clear();
    write_rule_values(rule, record, fields);
    for (FieldValues& f : fields) {
      auto ok = rule.repeated ? section.append_field(f.name, std::move(f.values))
                              : section.set_field(f.name, std::move(f.values));
      if (!ok) return ok;
    }
  }
  return {};
}

}  // namespace qxd
