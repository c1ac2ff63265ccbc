#pragma once
// Values of the byte-table store: primary keys, column values, rows and the
// store's error.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.hpp"

namespace pelkoro {

// A primary key: Int, Text or Bytes (in this order).
using PkValue = std::variant<std::uint64_t, std::string, base::Bytes>;

// A count of OrvenTime ticks.
struct RowTime {
  std::int64_t ticks = 0;
  friend bool operator==(const RowTime&, const RowTime&) = default;
};

// One column value: Text, U64, Bytes or Time (in this order).
using RowValue = std::variant<std::string, std::uint64_t, base::Bytes, RowTime>;

// A row: (column name, value) pairs in order.
using Column = std::pair<std::string, RowValue>;
using Row = std::vector<Column>;

struct TableError {
  // Store: the vault failed (the text is the vault error's display text).
  // Corrupt: stored bytes do not decode.
  enum class Kind : std::uint8_t { Store = 0, Corrupt = 1 };
  Kind kind = Kind::Store;
  std::string text;

  static TableError store(std::string t) { return {Kind::Store, std::move(t)}; }
  static TableError corrupt(std::string t) { return {Kind::Corrupt, std::move(t)}; }
  friend bool operator==(const TableError&, const TableError&) = default;
};

// The bytes a primary key contributes to its row key: Int as 8 bytes
// big-endian, Text as its UTF-8 bytes, Bytes as they are.
base::Bytes pk_key_bytes(const PkValue& pk);

}  // namespace pelkoro
