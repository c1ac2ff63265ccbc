// The Scalar text form: exact digits in any radix from 2 to 36, truncated.

#include <algorithm>
#include <vector>

#include "qorvat/numbers/scalar.hpp"
#include "scalar_parts.hpp"

namespace qorvat::numbers {

using detail::u128;

namespace {

// Indexed by digit value, and by the radix itself when the scientific form names its base: radix
// 10 is marked A and radix 16 is marked G.
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The exact digits of m * 2^shift: the integer part, most significant first,
// and the fraction, produced one digit at a time.
class Digits {
 public:
  Digits(std::uint64_t m, std::int64_t shift, std::uint32_t radix) : radix_(radix) {
    if (shift >= 0) {
      // Words run from least to most significant. The spare top word takes the bits of m pushed
      // over a word boundary.
      std::vector<std::uint64_t> whole(static_cast<std::size_t>(shift / 64) + 2, 0);
      int bit = static_cast<int>(shift % 64);
      whole[shift / 64] = m << bit;
      // Guarded because shifting a 64-bit word by 64 is undefined.
      if (bit) whole[shift / 64 + 1] = m >> (64 - bit);
      integer_digits(std::move(whole));
      return;
    }
    std::int64_t k = -shift;
    std::uint64_t frac = m;
    // From k = 64 on, m / 2^k is below 1, so integer_ stays empty and all of m is fraction.
    if (k < 64) {
      integer_digits({m >> k});
      frac = m & ((std::uint64_t{1} << k) - 1);
    }
    // The fraction is frac / 2^k; store it scaled to whole 64-bit words.
    auto words = static_cast<std::size_t>((k + 63) / 64);
    fraction_.assign(words, 0);
    std::int64_t pad = static_cast<std::int64_t>(words) * 64 - k;
    std::size_t at = static_cast<std::size_t>(pad / 64);
    int bit = static_cast<int>(pad % 64);
    // Shifting by the padding puts the binary point just above the top word. For 1.5, k is 63 and
    // frac 2^62, so one shift stores 2^63, one half of a word.
    fraction_[at] = frac << bit;
    if (bit && at + 1 < words) fraction_[at + 1] = frac >> (64 - bit);
  }

  const std::vector<std::uint8_t>& integer() const { return integer_; }

  // Also true when no fraction words were stored, as for values with shift >= 0.
  bool fraction_zero() const {
    return std::all_of(fraction_.begin(), fraction_.end(), [](auto w) { return w == 0; });
  }

  // Multiplies the whole fraction by the radix; what overflows the top word is the next digit, and
  // the rest stays for the following call. Each call therefore consumes a digit. One half in radix
  // 12 gives 6 and leaves zero.
  std::uint8_t next_fraction_digit() {
    std::uint64_t carry = 0;
    for (auto& w : fraction_) {
      u128 p = u128{w} * radix_ + carry;
      w = static_cast<std::uint64_t>(p);
      carry = static_cast<std::uint64_t>(p >> 64);
    }
    return static_cast<std::uint8_t>(carry);
  }

 private:
  // Long division by the radix, from the top word down, yields the lowest digit as remainder,
  // hence the reversal at the end. Zero produces no digits, which write_finite takes to mean that
  // there is no integer part.
  void integer_digits(std::vector<std::uint64_t> n) {
    while (!n.empty() && n.back() == 0) n.pop_back();
    while (!n.empty()) {
      u128 rem = 0;
      for (std::size_t i = n.size(); i-- > 0;) {
        u128 cur = (rem << 64) | n[i];
        n[i] = static_cast<std::uint64_t>(cur / radix_);
        rem = cur % radix_;
      }
      integer_.push_back(static_cast<std::uint8_t>(rem));
      while (!n.empty() && n.back() == 0) n.pop_back();
    }
    std::reverse(integer_.begin(), integer_.end());
  }

  std::uint32_t radix_;
  std::vector<std::uint8_t> integer_;
  std::vector<std::uint64_t> fraction_;
};

std::uint32_t default_digits(std::uint32_t radix) {
  // floor(64 / log2 radix): the most digits d with radix^d <= 2^64.
  u128 p = 1;
  std::uint32_t d = 0;
  // The 128-bit product is needed to reach 2^64 itself: radix 2 gets 64 digits, radix 10 gets 19.
  while (p * radix <= (u128{1} << 64)) {
    p *= radix;
    ++d;
  }
  return d;
}

// Appends digits to the caller's string, which must outlive it. Glyphs are the bytes 0x10 to 0x1F,
// so larger radices fall back to letters.
class Writer {
 public:
  Writer(std::string& out, std::uint32_t radix, bool glyphs)
      : out_(out), glyphs_(glyphs && radix <= 16) {}
  void digit(std::uint8_t d) {
    if (glyphs_) {
      out_.push_back(static_cast<char>(0x10 + d));
    } else {
      out_.push_back(kAlphabet[d]);
    }
  }
  void number(std::uint64_t n, std::uint32_t radix) {
    std::size_t start = out_.size();
    // The loop body runs at least once, so 0 is written as a digit. Only the newly added part is
    // reversed, which works because each digit is one byte.
    do {
      digit(static_cast<std::uint8_t>(n % radix));
      n /= radix;
    } while (n);
    std::reverse(out_.begin() + static_cast<std::ptrdiff_t>(start), out_.end());
  }

 private:
  std::string& out_;
  bool glyphs_;
};

std::string_view special_text(ScalarKind k) {
  switch (k) {
    case ScalarKind::Infinity: return "⦉∞⦊";
    case ScalarKind::PositiveVanished: return "⦉+↓⦊";
    case ScalarKind::NegativeVanished: return "⦉-↓⦊";
    case ScalarKind::PositiveTransfinite: return "⦉+↑⦊";
    case ScalarKind::NegativeTransfinite: return "⦉-↑⦊";
    default: return "";
  }
}

void write_finite(std::string& out, const Scalar& v, std::uint32_t radix, std::uint32_t limit,
                  bool glyphs) {
  detail::ScalarParts p = detail::decode(v);
  out.push_back(p.negative ? '-' : '+');
  Writer w(out, radix, glyphs);
  Digits digits(p.m, p.e - 63, radix);
  const auto& whole = digits.integer();

  // Leading fraction digits, looked at before choosing the form.
  std::vector<std::uint8_t> lead;
  if (whole.empty()) {
    // At most four places are examined. A first non-zero digit within them allows the positional
    // form, so 0.0001 stays positional and 0.00001 turns scientific.
    while (lead.size() < 4) {
      lead.push_back(digits.next_fraction_digit());
      if (lead.back() != 0) break;
    }
  }
  bool positional = whole.size() <= limit && (!whole.empty() || lead.back() != 0);
  std::size_t lead_at = 0;
  // The digits already drawn into lead cannot be produced again, so they are replayed first.
  auto next = [&]() -> std::uint8_t {
    if (lead_at < lead.size()) return lead[lead_at++];
    return digits.next_fraction_digit();
  };
  auto rest_zero = [&]() { return lead_at >= lead.size() && digits.fraction_zero(); };

  if (positional) {
    std::uint32_t count = 0;
    if (whole.empty()) {
      w.digit(0);
    } else {
      for (auto d : whole) w.digit(d);
      count = static_cast<std::uint32_t>(whole.size());
    }
    if (rest_zero()) return;
    out.push_back('.');
    while (count < limit && !rest_zero()) {
      std::uint8_t d = next();
      w.digit(d);
      // Zeros before the first significant digit are not counted, so 0.001 in radix 12 with limit
      // 3 gives 0.00188.
      if (count > 0 || d != 0) ++count;
    }
    return;
  }

  // Scientific form: one digit, the point, up to limit - 1 more digits.
  std::int64_t exp10 = 0;
  std::vector<std::uint8_t> head;  // significant digits still to write
  std::size_t whole_at = 0;
  if (!whole.empty()) {
    exp10 = static_cast<std::int64_t>(whole.size()) - 1;
  } else {
    std::int64_t zeros = 0;
    std::uint8_t d;
    while ((d = next()) == 0) ++zeros;
    // With 0.00001, four zeros precede the first digit, so the exponent is -5. That digit has been
    // consumed and waits in head.
    exp10 = -(zeros + 1);
    head.push_back(d);
  }
  // Suffix of the integer digits that is all zeros.
  std::size_t last_nonzero = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (whole[i] != 0) last_nonzero = i + 1;
  }
  // Stops at trailing zeros only if nothing follows them: 1000000 with limit 6 ends as "1." but a
  // non-zero fraction would keep the zeros.
  auto more = [&]() {
    if (!head.empty()) return true;
    if (whole_at < last_nonzero) return true;
    return !rest_zero();
  };
  auto take = [&]() -> std::uint8_t {
    if (!head.empty()) {
      std::uint8_t d = head.back();
      head.pop_back();
      return d;
    }
    if (whole_at < whole.size()) return whole[whole_at++];
    return next();
  };
  w.digit(take());
  out.push_back('.');
  for (std::uint32_t written = 1; written < limit && more(); ++written) w.digit(take());
  out.append("×");
  if (radix < 36) {
    out.push_back(kAlphabet[radix]);
  } else {
    // Radix 36 has no single digit for itself, so it is written as 10 in its own base.
    out.append("10");
  }
  out.push_back('^');
  out.push_back(exp10 < 0 ? '-' : '+');
  w.number(static_cast<std::uint64_t>(exp10 < 0 ? -exp10 : exp10), radix);
}

}  // namespace

std::string to_string(const Scalar& v, const ScalarTextOptions& options) {
  std::uint32_t radix = options.radix.value_or(10);
  // Checked before the kind, so even Infinity, whose text needs no radix, reports a bad one.
  if (radix < 2 || radix > 36) return "Error: Only bases 2-36 are supported!";
  // A requested digit count of 0 is raised to 1, as the scientific form writes at least one digit.
  std::uint32_t limit = std::max<std::uint32_t>(1, options.digits.value_or(default_digits(radix)));
  std::string out;
  switch (ScalarKind k = v.kind()) {
    case ScalarKind::Finite: write_finite(out, v, radix, limit, options.glyphs); break;
    case ScalarKind::Zero: Writer(out, radix, options.glyphs).digit(0); break;
    case ScalarKind::Undefined:
      out = "℘";
      out.append(undefined_reason_text(v.reason()).symbol);
      break;
    default: out = special_text(k); break;
  }
  return out;
}

void to_text(std::string& out, const Scalar& v) { out.append(to_string(v)); }

}  // namespace qorvat::numbers
