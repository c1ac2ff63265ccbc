#pragma once
// Reading values back. Every reader takes the buffer and a position, advanced in
// place on success; malformed input gives a QxdError, never a crash, and no
// memory is reserved beyond what the remaining bytes could fill.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "qxd/error.hpp"
#include "qxd/numbers.hpp"
#include "qxd/payloads.hpp"

namespace qxd {

template <class T>
using QxdResult = std::expected<T, QxdError>;

struct RawEwe {
  std::uint8_t digit = 0;  // '3' .. '7'
  std::size_t width = 0;   // 1, 2, 4, 8, 16
  u128 value = 0;          // the payload, big-endian
};

// Size digit and payload, unchecked. Never moves `pos` on failure.
QxdResult<RawEwe> read_ewe_raw(base::ByteView data, std::size_t& pos);
// A canonical EWE number of at most 64 bits. Never moves `pos` on failure.
QxdResult<std::uint64_t> read_ewe(base::ByteView data, std::size_t& pos);
// `count` EWE numbers.
QxdResult<Shape64> read_tensor_shape(base::ByteView data, std::size_t& pos, std::uint64_t count);

// Whether `s` is valid UTF-8, and a description of the first fault when not.
bool is_valid_utf8(std::string_view s);
std::string utf8_fault(std::string_view s);

}  // namespace qxd
