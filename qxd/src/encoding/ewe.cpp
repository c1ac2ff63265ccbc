#include "qxd/ewe.hpp"

#include <cstring>

#include "base/fatal.hpp"

namespace qxd {

namespace {

// Appends `marker` and the low `width` (1..8) bytes of v, big-endian.
inline void put(base::Bytes& out, std::uint8_t marker, std::uint64_t v, std::size_t width) {
  std::size_t pos = out.size();
  out.resize(pos + 1 + width);
  std::uint8_t* p = out.data() + pos;
  p[0] = marker;
  std::uint64_t be = __builtin_bswap64(v << (8 * (8 - width)));
  std::memcpy(p + 1, &be, width);
}

}  // namespace

void append_ewe(base::Bytes& out, std::uint64_t v) {
  if (v < 0x100) {
    out.push_back('3');
    out.push_back(static_cast<std::uint8_t>(v));
  } else if (v < 0x10000) {
    put(out, '4', v, 2);
  } else if ((v >> 32) == 0) {
    put(out, '5', v, 4);
  } else {
    put(out, '6', v, 8);
  }
}

void append_signed_ewe(base::Bytes& out, std::int64_t v) {
  auto u = static_cast<std::uint64_t>(v);
  if (v == static_cast<std::int8_t>(v)) {
    put(out, '3', u, 1);
  } else if (v == static_cast<std::int16_t>(v)) {
    put(out, '4', u, 2);
  } else if (v == static_cast<std::int32_t>(v)) {
    put(out, '5', u, 4);
  } else {
    put(out, '6', u, 8);
  }
}

void append_fixed_unsigned(base::Bytes& out, std::size_t width, u128 v) {
  switch (width) {
    case 2: put(out, '4', static_cast<std::uint64_t>(v), 2); return;
    case 4: put(out, '5', static_cast<std::uint64_t>(v), 4); return;
    case 8: put(out, '6', static_cast<std::uint64_t>(v), 8); return;
    case 16: {
      put(out, '7', static_cast<std::uint64_t>(v >> 64), 8);
      std::size_t pos = out.size();
      out.resize(pos + 8);
      std::uint64_t be = __builtin_bswap64(static_cast<std::uint64_t>(v));
      std::memcpy(out.data() + pos, &be, 8);
      return;
    }
    default: base::fatal("write_fixed_unsigned: width must be 2, 4, 8 or 16");
  }
}

void append_inclusive_ewe(base::Bytes& out, std::uint64_t v) {
  out.push_back('u');
  if (v <= 239) {
    put(out, '3', v + 16, 1);
  } else if (v <= 65511) {
    put(out, '4', v + 24, 2);
  } else if (v <= 4294967255ull) {
    put(out, '5', v + 40, 4);
  } else if (v <= 18446744073709551543ull) {
    put(out, '6', v + 72, 8);
  } else {
    base::fatal("Value too large for inclusive encoding (u8 not implemented)");
  }
}

base::Bytes write_ewe(std::uint64_t v) {
  base::Bytes b;
  b.reserve(9);
  append_ewe(b, v);
  return b;
}

base::Bytes write_signed_ewe(std::int64_t v) {
  base::Bytes b;
  b.reserve(9);
  append_signed_ewe(b, v);
  return b;
}

base::Bytes write_fixed_unsigned(std::size_t width, u128 v) {
  base::Bytes b;
  b.reserve(17);
  append_fixed_unsigned(b, width, v);
  return b;
}

base::Bytes write_inclusive_ewe(std::uint64_t v) {
  base::Bytes b;
  b.reserve(10);
  append_inclusive_ewe(b, v);
  return b;
}

}  // namespace qxd
