/*
 * Writes integers as a digit marker followed by big-endian bytes: '3', '4', '5' and '6' stand for
 * 1, 2, 4 and 8 bytes, and the fixed-width form adds '7' for 16. The encode functions fill memory
 * the caller has sized, the append functions grow a buffer and mostly fill it through them, and
 * the write functions return a new buffer. Except in the fixed-width form, the value decides the
 * width.
 */
#include "qxd/ewe.hpp"

#include <cstring>

#include "base/fatal.hpp"

namespace qxd {

namespace {

// Writes `marker` and the low `width` (1..8) bytes of v, big-endian, at `p`.
inline std::size_t store(std::uint8_t* p, std::uint8_t marker, std::uint64_t v, std::size_t width) {
  p[0] = marker;
  // The shift moves the wanted bytes to the top and the swap puts them first in memory on a
  // little-endian host: 0x0102 with width 2 is stored as 01 02.
  std::uint64_t be = __builtin_bswap64(v << (8 * (8 - width)));
  std::memcpy(p + 1, &be, width);
  return 1 + width;
}

// Appends `marker` and the low `width` (1..8) bytes of v, big-endian.
inline void put(base::Bytes& out, std::uint8_t marker, std::uint64_t v, std::size_t width) {
  std::size_t pos = out.size();
  out.resize(pos + 1 + width);
  store(out.data() + pos, marker, v, width);
}

}  // namespace

// `out` must have room for ewe_size(v) bytes, which is at most 9.
std::size_t encode_ewe(std::uint8_t* out, std::uint64_t v) {
  if (v < 0x100) {
    out[0] = '3';
    out[1] = static_cast<std::uint8_t>(v);
    return 2;
  }
  if (v < 0x10000) return store(out, '4', v, 2);
  if ((v >> 32) == 0) return store(out, '5', v, 4);
  return store(out, '6', v, 8);
}

std::size_t encode_signed_ewe(std::uint8_t* out, std::int64_t v) {
  const std::size_t n = signed_ewe_size(v);
  // The size n includes the marker, so sizes 2, 3, 5 and 9 map to '3' to '6' and the value takes n
  // - 1 bytes.
  return store(out, static_cast<std::uint8_t>(n == 2 ? '3' : n == 3 ? '4' : n == 5 ? '5' : '6'),
               static_cast<std::uint64_t>(v), n - 1);
}

void append_ewe(base::Bytes& out, std::uint64_t v) {
  if (v < 0x100) {
    out.push_back('3');
    out.push_back(static_cast<std::uint8_t>(v));
    return;
  }
  const std::size_t pos = out.size();
  // ewe_size must agree with what encode_ewe writes, or the buffer would end up too short or carry
  // stray bytes.
  out.resize(pos + ewe_size(v));
  encode_ewe(out.data() + pos, v);
}

void append_signed_ewe(base::Bytes& out, std::int64_t v) {
  const std::size_t pos = out.size();
  out.resize(pos + signed_ewe_size(v));
  encode_signed_ewe(out.data() + pos, v);
}

void append_fixed_unsigned(base::Bytes& out, std::size_t width, u128 v) {
  switch (width) {
    case 2: put(out, '4', static_cast<std::uint64_t>(v), 2); return;
    case 4: put(out, '5', static_cast<std::uint64_t>(v), 4); return;
    case 8: put(out, '6', static_cast<std::uint64_t>(v), 8); return;
    case 16: {
      // put handles at most 8 value bytes, so the high half goes with the marker and the low half
      // follows bare.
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
  // The stored number includes the bits of its own marker and value bytes: 2 bytes add 16, 3 add
  // 24, 5 add 40 and 9 add 72. Each limit is the largest v whose sum still fits: 239 + 16 = 255,
  // while 240 moves to '4' and is stored as 264.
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
