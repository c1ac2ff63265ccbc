#pragma once
// Byte strings of an inspection report as hexadecimal rows: 32 bytes (64
// lower-case digits) a row, a long string cut to its head and tail under limits
// read once per process from QXD_HEX_HEAD and QXD_HEX_TAIL (32 bytes each by
// default), and the two layouts of byte values: hashes, keys, signatures and
// MACs, and wrapped data (`v`).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

namespace qxd {

struct HexLimits {
  std::uint64_t head = 32;
  std::uint64_t tail = 32;
  friend bool operator==(const HexLimits&, const HexLimits&) = default;
};

// One limit from a variable's value (nothing when unset): Unicode white space
// trimmed, a decimal number with an optional "+" that fits 64 bits; anything
// else, or text that is not UTF-8, gives 32.
std::uint64_t parse_hex_limit(std::optional<std::string_view> value);
// Both limits, read from the environment on the first call in the process.
const HexLimits& hex_limits();

// One row for 32 bytes or fewer (an empty string gives one empty row), else
// rows of 64 digits with the rest in the last.
std::vector<std::string> hex_rows(base::ByteView bytes);

struct HexDump {
  std::vector<std::string> head;
  std::optional<std::string> omission;  // "... N bytes omitted ..."
  std::vector<std::string> tail;
};

// Head and tail under the limits (the process's when not given).
HexDump hex_dump(base::ByteView bytes, const HexLimits& limits);
HexDump hex_dump(base::ByteView bytes);

// marker "3⦉{n-1}⦊⦉G^0*", the dump's rows on their own lines, "⦊" on the last.
std::string render_byte_value(std::string_view marker, base::ByteView bytes);
// The same layout for a secret: its length, and one dimmed row
// "(N secret bytes not shown)" in place of its bytes.
std::string render_secret_value(std::string_view marker, std::size_t length);
// "v" and the encoding character, "3⦉{n-1}⦊0x", then the rows: on the same line
// when one row holds them all, else each on a line of its own after 8 spaces.
std::string render_wrapped_data(std::uint8_t encoding, base::ByteView bytes);

}  // namespace qxd
