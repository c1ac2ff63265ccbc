// Display-base number formatting and the dozenal digit words.

#include "qorvat/text/number_format.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "digits.hpp"
#include "qorvat/numbers/scalar.hpp"
#include "qorvat/text/ui_text.hpp"

namespace qorvat::text {

using numbers::Scalar;

namespace {

// The byte is stored as given and publishes no other data, so relaxed ordering is enough.
std::atomic<std::uint8_t> g_display_base{12};

constexpr std::string_view kPoint = "·";
constexpr std::string_view kUp = "↑";
constexpr std::string_view kDown = "↓";

// 12^17 is the largest power of twelve below 2^64, which is why the callers clamp their places to
// 17.
std::uint64_t pow12(std::uint32_t places) {
  std::uint64_t p = 1;
  for (std::uint32_t i = 0; i < places; ++i) p *= 12;  // wraps past 17 places
  return p;
}

// Negates in unsigned arithmetic, so the int32 minimum gives 2147483648, where -n would overflow.
std::uint32_t magnitude(std::int32_t n) {
  return n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
}

}  // namespace

namespace detail {

DisplayBase current_base() {
  switch (g_display_base.load(std::memory_order_relaxed)) {
    case 16: return DisplayBase::Hex;
    case 10: return DisplayBase::Decimal;
    default: return DisplayBase::Dozenal;
  }
}

void append_digits(std::string& out, std::uint64_t n, std::uint32_t radix, std::size_t min_width) {
  char buf[64];
  std::size_t len = 0;
  // Digits come out lowest first and are then popped off in reverse: 146 in radix 12 stores 2, 0,
  // 1 and writes 1, 0, 2. Testing n at the end lets zero still produce one digit.
  do {
    auto d = static_cast<std::uint8_t>(n % radix);
    n /= radix;
    if (radix == 12) {
      // Codes 0x10 to 0x1B take one byte each in UTF-8, so the width in bytes equals the number of
      // digits.
      buf[len++] = static_cast<char>(0x10 + d);
    } else {
      buf[len++] = "0123456789ABCDEF"[d];
    }
  } while (n);
  char pad = radix == 12 ? '\x10' : '0';
  while (len < min_width && len < sizeof buf) buf[len++] = pad;
  while (len) out.push_back(buf[--len]);
}

std::string digits(std::uint64_t n, std::uint32_t radix, std::size_t min_width) {
  std::string out;
  append_digits(out, n, radix, min_width);
  return out;
}

}  // namespace detail

using detail::append_digits;
using detail::current_base;
using detail::digits;
using detail::DisplayBase;

std::uint8_t display_base() { return g_display_base.load(std::memory_order_relaxed); }
void set_display_base(std::uint8_t base) { g_display_base.store(base, std::memory_order_relaxed); }

namespace {

// Only dozenal output is capped, at the int64 maximum; hex and decimal show the full 64-bit range.
std::string in_display_base(std::uint64_t n) {
  switch (current_base()) {
    case DisplayBase::Hex: return digits(n, 16);
    case DisplayBase::Decimal: return digits(n, 10);
    case DisplayBase::Dozenal: break;
  }
  return digits(std::min<std::uint64_t>(n, std::numeric_limits<std::int64_t>::max()), 12);
}

}  // namespace

std::string format_u32_in_base(std::uint32_t n) { return in_display_base(n); }
std::string format_u64_in_base(std::uint64_t n) { return in_display_base(n); }

std::string format_i32_in_base(std::int32_t n) {
  if (n >= 0) return format_u32_in_base(static_cast<std::uint32_t>(n));
  std::string out = "-";
  out.append(format_u32_in_base(magnitude(n)));
  return out;
}

// In dozenal a count appears as its log2 to three digits, not as the number itself, so 8 reads as
// three doublings. Zero has no logarithm and takes the text of key 133. Hex saturates at FFFFFFFF.
std::string format_count(std::uint64_t n) {
  switch (current_base()) {
    case DisplayBase::Hex: return digits(std::min<std::uint64_t>(n, 0xFFFF'FFFF), 16);
    case DisplayBase::Decimal: return digits(n, 10);
    case DisplayBase::Dozenal: break;
  }
  if (n == 0) return ui_text(ui_key<133>()).to_string();
  Scalar doublings = Scalar::from_double(static_cast<double>(n)).log2();
  std::string text = to_string(doublings, {.radix = 12, .digits = 3, .glyphs = true});
  // Drops the leading plus signs. Starting at text.size() when nothing else is left gives an empty
  // string, where substr(npos) would throw.
  auto signs = text.find_first_not_of('+');
  return text.substr(signs == std::string::npos ? text.size() : signs);
}

std::string format_permille(std::uint64_t p) {
  DisplayBase base = current_base();
  // A full share is answered apart because the fraction code below has no whole part: it would
  // write 0.1000 in hex and a lone zero place in dozenal.
  if (p == 1000) {
    switch (base) {
      case DisplayBase::Hex: return "1.000";
      case DisplayBase::Decimal: return "100%";
      case DisplayBase::Dozenal: return std::string("\x11") + std::string(kPoint);
    }
  }
  if (base == DisplayBase::Decimal) return digits(p / 10, 10) + "%";
  // Three hex digits count 4096ths: 500 gives 2048, written 0.800.
  if (base == DisplayBase::Hex) return "0." + digits(p * 4096 / 1000, 16, 3);
  // Up to two significant twelfths-of-twelfths places out of five.
  std::uint64_t g = (p & 0xFFFF'FFFF) * 248'832 / 1000;
  std::string out(kPoint);
  // 12^4 is the weight of the first of the five places, as g counts parts of 12^5 = 248832. For p
  // = 250, g is 62208, which is exactly 3 * 20736, so one digit is enough. For p = 1, g is 248 and
  // the digits are 0, 0, 1, 8.
  std::uint64_t place = 20'736;
  int nonzero = 0;
  for (int i = 0; i < 5; ++i, place /= 12) {
    auto d = static_cast<std::uint32_t>(g / place % 12);
    out.push_back(static_cast<char>(0x10 + d));
    if (d) ++nonzero;
    // Leading zeros do not count towards the two nonzero digits, so a small share keeps its
    // precision.
    if (g % place == 0 || nonzero == 2) break;
  }
  return out;
}

std::string dozenal_digits(std::uint32_t n) { return digits(n, 12); }

std::string format_signed_dozenal_arrow(std::int32_t n) {
  std::string out(n < 0 ? kDown : kUp);
  append_digits(out, magnitude(n), 12);
  return out;
}

// Turns each radix 12 digit into a word, with a space between: 14 has the digits 1 and 2 and gives
// two words.
std::string dozenal_words(std::uint32_t n) {
  std::string glyph_digits = dozenal_digits(n);
  std::string out;
  for (char c : glyph_digits) {
    if (!out.empty()) out.push_back(' ');
    out.append(kDozenalWords[static_cast<std::size_t>(c - 0x10)]);
  }
  return out;
}

std::string format_signed_dozenal_words(std::int32_t n) {
  std::string out(n < 0 ? kDown : kUp);
  out.append(dozenal_words(magnitude(n)));
  return out;
}

// Other bytes pass through unchanged, including multi-byte UTF-8, whose bytes all lie outside the
// glyph range. Unlike dozenal_words, it puts no space between neighbouring words.
std::string dozenal_glyphs_to_words(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c >= 0x10 && c <= 0x1B) {
      out.append(kDozenalWords[static_cast<std::size_t>(c - 0x10)]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Writes log2 of x, not x: whole doublings, the point, then the fraction in twelfths. For 12 at
// two places log2 is 3.585, and 0.585 * 144 floors to 84, so the digits are 3, then 7 and 0. Below
// 1 only a down arrow and the floored doublings are shown.
std::string format_real_dozenal(double x, std::uint32_t places) {
  places = std::clamp<std::uint32_t>(places, 1, 17);
  // The negated test also catches NaN, which x <= 0 would let through.
  if (!(x > 0)) return format_signed_dozenal_arrow(std::numeric_limits<std::int32_t>::min());
  double l = std::log2(x);
  double whole = std::floor(l);
  if (x < 1) {
    double k = std::clamp<double>(whole, std::numeric_limits<std::int32_t>::min(), 0);
    return format_signed_dozenal_arrow(static_cast<std::int32_t>(k));
  }
  auto top = static_cast<double>(std::numeric_limits<std::uint32_t>::max());
  std::string out = dozenal_digits(static_cast<std::uint32_t>(std::min(whole, top)));
  out.append(kPoint);
  double part = l - whole;  // NaN for an infinite x
  std::uint64_t scaled = 0;
  // An infinite x leaves scaled at 0, so it shows the capped whole part followed by zero places.
  if (part > 0) scaled = static_cast<std::uint64_t>(std::floor(part * static_cast<double>(pow12(places))));
  append_digits(out, scaled, 12, places);
  return out;
}

std::string format_fraction_dozenal(double x, std::uint32_t places) {
  places = std::clamp<std::uint32_t>(places, 1, 17);
  double f = std::fmod(x, 1.0);
  // fmod keeps the sign of x, so -0.25 is moved up to 0.75, its distance above the floor.
  if (f < 0) f += 1.0;
  std::uint64_t scale = pow12(places);
  // The small addend stops rounding noise from costing a digit: a product of 35.9999999 floors to
  // 36.
  double v = std::floor(f * static_cast<double>(scale) + 0.000001);
  std::uint64_t n = 0;
  if (v >= 0x1p64) {
    n = std::numeric_limits<std::uint64_t>::max();
  } else if (v > 0) {  // false for NaN too
    n = static_cast<std::uint64_t>(v);
  }
  std::string out(kPoint);
  // The modulo folds a fraction that was nudged up to a whole unit back to zero, which keeps the
  // output within `places` digits.
  append_digits(out, n % scale, 12, places);
  return out;
}

}  // namespace qorvat::text
