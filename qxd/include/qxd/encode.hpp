#pragma once
// Payload writers that are not value kinds of their own, and tensor helpers.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "base/bytes.hpp"
#include "qxd/payloads.hpp"

namespace qxd {

// The `wa` payload without its marker: mask byte, present texts each ended by
// 0x00, then the two country bytes.
base::Bytes encode_wa_address(const WaAddress& a);
void append_wa_address(base::Bytes& out, const WaAddress& a);

// An `x` value of a text held elsewhere: the bytes QxdType::x(text) encodes to,
// without copying the text into a value first.
void append_x_value(base::Bytes& out, std::string_view text);

// An IP socket address as stored in byte-array values: 4 or 16 address bytes,
// then the port, big-endian (6 or 18 bytes).
struct SocketAddress {
  std::variant<std::array<std::uint8_t, 4>, std::array<std::uint8_t, 16>> ip;
  std::uint16_t port = 0;
};
base::Bytes encode_socket_addr(const SocketAddress& a);

// Product of a shape (1 when empty), or "shape [..] overflows the address space".
std::expected<std::uint64_t, std::string> shape_element_count(const Shape64& shape);

// A `p` value (marker, rank, depth, dimensions, packed data) for a tensor whose
// data lies elsewhere; data that does not fit the shape stops the process.
void append_bit_packed(base::Bytes& out, std::uint8_t bit_depth, const Shape64& shape, base::ByteView data);

// Element data of a vector or tensor, as stored after the head.
void append_elements(base::Bytes& out, const ElementList& data);

}  // namespace qxd
