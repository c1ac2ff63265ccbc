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
// of kind are reported before the others, each group in the table's order.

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

#include "base/fatal.hpp"
#include "qxd/builder.hpp"
#include "qxd/field_cursor.hpp"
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
};

template <class Record>
struct RecordTable {
  std::span<const FieldRule<Record>> rules;
  // The record's words for a fault.
  std::string (*describe)(const RecordFault&) = nullptr;
};

// Reads the fields of the body under `cursor` (opened at its "[") into `out`: the
// cursor's own errors as they are, a record fault in the table's words.
template <class Record>
std::expected<void, std::string> decode_record_fields(const RecordTable<Record>& table, SectionCursor& cursor,
                                                      Record& out) {
  static constexpr std::size_t kMaxRules = 64;
  base::ensure(table.rules.size() <= kMaxRules, "a record table holds at most 64 fields");
  std::uint64_t seen = 0, read = 0, faulted = 0;
  std::array<ValueFault, kMaxRules> faults{};
  for (;;) {
    auto f = cursor.next();
    if (!f) return std::unexpected(std::move(f.error()));
    if (!*f) break;
    std::size_t i = 0;
    while (i < table.rules.size() && table.rules[i].name != (*f)->name) ++i;
    const std::uint64_t bit = std::uint64_t{1} << (i % kMaxRules);
    if (i == table.rules.size() || ((seen & bit) && !table.rules[i].repeated)) continue;
    seen |= bit;
    const ValueView* v = (*f)->first_value();
    if (!v) continue;
    if (auto ok = table.rules[i].read(*v, out)) {
      read |= bit;
    } else if (table.rules[i].repeated) {
      continue;
    } else {
      faulted |= bit;
      faults[i] = ok.error();
    }
  }
  // Absent fields and values of another kind first, then the other faults.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < table.rules.size(); ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (table.rules[i].need != FieldNeed::required || (read & bit)) continue;
      const bool missing = !(faulted & bit);
      const bool first_pass = missing || faults[i].fault == ReadFault::wrong_kind;
      if (first_pass != (pass == 0)) continue;
      return std::unexpected(table.describe(RecordFault{table.rules[i].name, missing, faults[i]}));
    }
  }
  return {};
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
    if (rule.write) rule.write(record, rule.name, out);
  }
  return out;
}

}  // namespace qxd
