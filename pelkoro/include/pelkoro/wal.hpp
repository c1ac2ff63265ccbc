#pragma once
// Write-ahead records: a write group from the moment it is decided until it
// has been applied, stored under "wal/" n.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "pelkoro/row.hpp"

namespace pelkoro {

// A named entry, or 32 bytes used as the vault key as they stand.
using Address = std::array<std::uint8_t, 32>;
using WalTarget = std::variant<std::string, Address>;

// A value puts it, no value deletes the target.
struct WalOp {
  WalTarget target;
  std::optional<base::Bytes> value;
  friend bool operator==(const WalOp&, const WalOp&) = default;
};

std::string wal_name(std::uint64_t seq);  // "wal/" n

base::Bytes encode_wal_record(std::uint64_t seq, const std::vector<WalOp>& ops, base::ByteView superroot);

struct WalRecord {
  std::vector<WalOp> ops;
  base::Bytes superroot;
};
// Reads the writes and the superroot bytes ("seq" is not read: the record's name gives it).
std::expected<WalRecord, TableError> decode_wal_record(base::ByteView bytes);

}  // namespace pelkoro
