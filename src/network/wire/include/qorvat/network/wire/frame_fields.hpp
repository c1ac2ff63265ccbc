#pragma once
// The table-driven field reading of peer frames: each frame kind is a list of
// (key, rule, required, text) rows read from the first field of each key (its
// first value, unless the rule says otherwise). A required row that is absent or
// fails its rule fails the frame with its text ("{section} missing {key}" when the
// row gives none); an optional row is then absent.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/wire/envelope.hpp"

namespace qorvat::network::wire {

enum class FieldRule : std::uint8_t {
  token,        // hg of 32 bytes
  hash,         // hb of 32 bytes
  data,         // a byte tensor, any shape and length
  u64,          // any unsigned kind up to 64 bits
  u32,          // the same, below 2^32
  u32_low,      // the same, its low 32 bits kept
  u8_or_zero,   // the same; 0 unless below 256
  time,         // an OrvenTime with the e6 backing
  integer_time, // e5 (sign-extended), e6, or e7 within 64 bits
  raw_bytes,    // the bytes of any hash, signature, key, byte vector, wrapped or byte tensor value
  raw32,        // raw_bytes of exactly 32 bytes
  hr_bytes,     // hR, any length
  hb_hr_bytes,  // hb or hR, any length
  u32_list,     // every value of every field of the key below 2^32, in order; never fails
};

struct FieldSpec {
  std::string_view key;
  FieldRule rule;
  bool required = true;
  std::string_view text = {};  // the failure text when it is not "{section} missing {key}"
};

using FieldValue = std::variant<std::monostate, Key32, std::uint64_t, std::int64_t, base::Bytes,
                                std::vector<std::uint32_t>>;

// The values of one frame, one per FieldSpec row (monostate: absent).
struct FrameFields {
  Envelope envelope;
  std::vector<FieldValue> values;

  const Key32& key(std::size_t i) const { return std::get<Key32>(values[i]); }
  std::uint64_t number(std::size_t i) const { return std::get<std::uint64_t>(values[i]); }
  std::int64_t ticks(std::size_t i) const { return std::get<std::int64_t>(values[i]); }
  base::Bytes take_bytes(std::size_t i) { return std::move(std::get<base::Bytes>(values[i])); }
  std::optional<std::uint64_t> opt_number(std::size_t i) const;
  std::optional<Key32> opt_key(std::size_t i) const;
  std::optional<base::Bytes> take_opt_bytes(std::size_t i);
};

// The rows, in order, over a section's raw fields.
std::expected<std::vector<FieldValue>, WireError> read_fields(std::string_view section,
                                                              std::span<const qxd::QxdField> fields,
                                                              std::span<const FieldSpec> specs);
// The verified envelope of `name`, then its rows.
std::expected<FrameFields, WireError> read_frame(std::string_view name, std::span<const FieldSpec> specs,
                                                 base::ByteView doc);

}  // namespace qorvat::network::wire
