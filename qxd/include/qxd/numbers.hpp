#pragma once
// Scalar types carried by values and tensor elements.

#include <cstdint>
#include <string>

namespace qxd {

using u128 = unsigned __int128;
using i128 = __int128;

template <class F>
struct Complex {
  F re{};
  F im{};
  friend bool operator==(const Complex&, const Complex&) = default;
};

// A boolean tensor element: the stored byte, written as 1 when it is not zero.
struct Bit {
  std::uint8_t byte = 0;
  constexpr Bit() = default;
  constexpr Bit(bool b) : byte(b ? 1 : 0) {}  // NOLINT: implicit on purpose
  constexpr explicit operator bool() const { return byte != 0; }
  friend constexpr bool operator==(Bit a, Bit b) { return (a.byte != 0) == (b.byte != 0); }
};

// Decimal text of 128-bit integers.
void append_decimal(std::string& out, u128 v);
void append_decimal(std::string& out, i128 v);
std::string to_decimal(u128 v);
std::string to_decimal(i128 v);

}  // namespace qxd
