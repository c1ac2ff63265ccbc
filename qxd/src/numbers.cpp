/*
 * Writes 128-bit integers as decimal text.
 */
#include "qxd/numbers.hpp"

namespace qxd {

void append_decimal(std::string& out, u128 v) {
  // The largest u128 has 39 digits. They are filled in from the end, and the do loop writes "0"
  // for zero.
  char buf[40];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  out.append(p, buf + sizeof buf);
}

void append_decimal(std::string& out, i128 v) {
  if (v < 0) {
    out.push_back('-');
    // Negated as unsigned, since the lowest i128 has no positive counterpart.
    append_decimal(out, static_cast<u128>(0) - static_cast<u128>(v));
  } else {
    append_decimal(out, static_cast<u128>(v));
  }
}

std::string to_decimal(u128 v) {
  std::string s;
  append_decimal(s, v);
  return s;
}

std::string to_decimal(i128 v) {
  std::string s;
  append_decimal(s, v);
  return s;
}

}  // namespace qxd
