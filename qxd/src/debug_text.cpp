// Debug text of values: compact (one line) and pretty (one item per line,
// four spaces per level).

#include "qxd/debug_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <utf8proc.h>

#include "qxd/value.hpp"

namespace qxd {

// ---- scalars -------------------------------------------------------------------

namespace {

// Finite values get the shortest digits that read back as the same F, with a decimal point or an
// exponent in each layout, so the text cannot pass for an integer.
template <class F>
void float_text(std::string& out, F v) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
    return;
  }
  // Shortest digits and exponent first, then the layout.
  char buf[64];
  // Without a precision argument to_chars gives the shortest round-trip form for F itself, so 0.1f
  // becomes 1e-01 and not the longer digits of its value as a double. The output has no
  // terminating zero; the loops below stop at the e and at r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const char* p = buf;
  // The sign is taken from the text and not from a comparison with 0, which keeps it for negative
  // zero: the result is -0.0.
  if (*p == '-') {
    out.push_back('-');
    ++p;
  }
  char digits[32];
  std::size_t nd = 0;
  // Drops the point, so 1.25e+01 leaves the digits 125 and the exponent 1.
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits[nd++] = *p;
  }
  ++p;  // 'e'
  bool neg_exp = *p == '-';
  ++p;  // sign
  int exp = 0;
  for (; p < r.ptr; ++p) exp = exp * 10 + (*p - '0');
  if (neg_exp) exp = -exp;

  F a = std::fabs(v);
  // Zero is kept out of the exponent form and ends up as 0.0. The value 1e16 prints as 1e16, while
  // 0.0001 still takes the fixed form.
  if (a >= static_cast<F>(1e16) || (a != 0 && a < static_cast<F>(1e-4))) {
    out.push_back(digits[0]);
    if (nd > 1) {
      out.push_back('.');
      out.append(digits + 1, nd - 1);
    }
    out.push_back('e');
    char eb[8];
    // Written anew as a plain integer, so e-07 from to_chars becomes e-7.
    auto er = std::to_chars(eb, eb + sizeof eb, exp);
    out.append(eb, static_cast<std::size_t>(er.ptr - eb));
  } else if (exp < 0) {
    out += "0.";
    // For 0.00123 the digits are 123 and exp is -3, so two zeros go in before them.
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out.append(digits, nd);
  } else {
    // exp + 1 digits stand before the point. For 1500 the digits are 15 and int_digits is 4, which
    // gives 15, two zeros and .0; for 12.5 they are 125 and 2, which gives 12.5.
    auto int_digits = static_cast<std::size_t>(exp) + 1;
    if (nd <= int_digits) {
      out.append(digits, nd);
      out.append(int_digits - nd, '0');
      out += ".0";
    } else {
      out.append(digits, int_digits);
      out.push_back('.');
      out.append(digits + int_digits, nd - int_digits);
    }
  }
}

bool needs_escape(char32_t c) {
  if (c < 0x20 || c == 0x7F) return true;
  // Printable ASCII returns before the table lookup, which also spares the ordinary space: its
  // category is ZS, which the switch below would escape, as it does for U+00A0.
  if (c < 0x7F) return false;
  const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
  switch (p->category) {
    case UTF8PROC_CATEGORY_CC: case UTF8PROC_CATEGORY_CF: case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO: case UTF8PROC_CATEGORY_CN: case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP: case UTF8PROC_CATEGORY_ZS:
      return true;
    default: break;
  }
  // Grapheme extenders (combining marks and the like), not the emoji skin tones.
  return p->boundclass == UTF8PROC_BOUNDCLASS_EXTEND && !(c >= 0x1F3FB && c <= 0x1F3FF);
}

// Decodes one UTF-8 scalar at s[i]; an invalid sequence gives U+FFFD for one byte.
char32_t next_char(std::string_view s, std::size_t& i) {
  // i must be below s.size(). It moves forward on each path, so a caller looping to the end
  // terminates even on broken input.
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  utf8proc_int32_t cp = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                            static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
  if (n <= 0) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<std::size_t>(n);
  return static_cast<char32_t>(cp);
}

}  // namespace

void append_debug_float(std::string& out, float v) { float_text(out, v); }
void append_debug_float(std::string& out, double v) { float_text(out, v); }

// Splits c into six-bit groups behind a lead byte: U+20AC becomes E2 82 AC. The range is not
// checked, so c must be a valid scalar value.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Escapes for a double-quoted string, so the single quote passes through as it is.
void append_debug_char(std::string& out, char32_t c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case 0: out += "\\0"; return;
    default: break;
  }
  if (needs_escape(c)) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u{";
    // Skips leading zero digits but keeps the last one: for U+200B the shift drops from 20 to 12
    // and the digits 200b follow.
    int shift = 20;
    while (shift > 0 && ((c >> shift) & 0xF) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) out.push_back(hex[(c >> shift) & 0xF]);
    out.push_back('}');
    return;
  }
  append_utf8(out, c);
}

void append_debug_str(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Bytes that are not valid UTF-8 come out as U+FFFD, so the original byte cannot be recovered
    // from the text.
    append_debug_char(out, next_char(text, i));
  }
  out.push_back('"');
}

// ---- structure -----------------------------------------------------------------

namespace {

// Formats nested values into one borrowed string, which must outlive the writer. Callers pass a
// callback that writes item i and may call the writer again; depth_ carries the nesting through
// those calls, while brackets, separators and line breaks are handled here. The compact and pretty
// layouts come from the same calls.
class Writer {
 public:
  Writer(std::string& out, bool pretty, HexDigits hex) : out_(out), pretty_(pretty), hex_(hex) {}

  // Items are written by `each(i)` for i in [0, n).
  template <class F>
  void list(std::size_t n, F&& each) {
    seq('[', ']', n, each);
  }
  template <class F>
  void tuple(std::string_view name, std::size_t n, F&& each) {
    out_ += name;
    seq('(', ')', n, each);
  }
  // Fields named names[i], written by each(i).
  template <std::size_t N, class F>
  void record(std::string_view name, const std::array<std::string_view, N>& names, F&& each) {
    out_ += name;
    // Pretty puts a comma after every field including the last; compact puts it between fields, as
    // in Complex { re: 1.0, im: 0.0 }.
    if (pretty_) {
      out_ += " {";
      ++depth_;
      for (std::size_t i = 0; i < N; ++i) {
        newline();
        out_ += names[i];
        out_ += ": ";
        each(i);
        out_ += ',';
      }
      // Lowered before the line break, so the closing brace lines up with the line that opened the
      // record.
      --depth_;
      newline();
      out_ += '}';
    } else {
      out_ += " { ";
      for (std::size_t i = 0; i < N; ++i) {
        if (i) out_ += ", ";
        out_ += names[i];
        out_ += ": ";
        each(i);
      }
      out_ += " }";
    }
  }

  void boolean(bool b) { out_ += b ? "true" : "false"; }
  // An integer of `bits` width; hex shows the bit pattern at that width.
  void integer(u128 magnitude, bool negative, u128 pattern) {
    // Decimal uses sign and magnitude, hex uses only pattern: an 8-bit -1 is -1 in decimal and ff
    // in lower hex.
    if (hex_ == HexDigits::none) {
      if (negative) out_.push_back('-');
      append_decimal(out_, magnitude);
      return;
    }
    if (pretty_) out_ += "0x";
    const char* digits = hex_ == HexDigits::lower ? "0123456789abcdef" : "0123456789ABCDEF";
    // 128 bits need at most 32 hex digits, filled in from the back. Testing after the first digit
    // makes zero print as 0, and no leading zeros are added.
    char buf[32];
    char* p = buf + sizeof buf;
    do {
      *--p = digits[static_cast<unsigned>(pattern & 0xF)];
      pattern >>= 4;
    } while (pattern != 0);
    out_.append(p, buf + sizeof buf);
  }
  template <class T>
  void number(T v) {
    // Floating-point values ignore the hex setting. Booleans have to be caught ahead of the
    // unsigned branch, since is_unsigned_v holds for bool and true would print as 1.
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
      float_text(out_, v);
    } else if constexpr (std::is_same_v<T, Bit> || std::is_same_v<T, bool>) {
      boolean(static_cast<bool>(v));
    } else if constexpr (std::is_same_v<T, Complex<float>> || std::is_same_v<T, Complex<double>>) {
      static constexpr std::array<std::string_view, 2> names = {"re", "im"};
      record("Complex", names, [&](std::size_t i) { number(i == 0 ? v.re : v.im); });
    } else if constexpr (std::is_same_v<T, u128> || std::is_unsigned_v<T>) {
      integer(static_cast<u128>(v), false, static_cast<u128>(v));
    } else {
      u128 pattern = 0;
      if constexpr (std::is_same_v<T, i128>) {
        pattern = static_cast<u128>(v);
      } else {
        // Goes through the unsigned type of the same width first; converting an 8-bit -1 straight
        // to 128 bits would extend the sign and show 32 digits instead of ff.
        pattern = static_cast<std::make_unsigned_t<T>>(v);
      }
      // Subtracting in unsigned arithmetic avoids negating the smallest value, which has no
      // positive counterpart: an 8-bit -128 yields 128, and the 128-bit minimum yields 2^127.
      u128 mag = v < 0 ? static_cast<u128>(0) - static_cast<u128>(static_cast<i128>(v))
                       : static_cast<u128>(v);
      integer(mag, v < 0, pattern);
    }
  }
  // With n of 0 the callback never runs, so p is not dereferenced and may be null.
  template <class T>
  void numbers(const T* p, std::size_t n) {
    list(n, [&](std::size_t i) { number(p[i]); });
  }
  void text(std::string_view s) { append_debug_str(out_, s); }
  template <class T, class F>
  void optional(const std::optional<T>& o, F&& inner) {
    if (!o) {
      out_ += "None";
      return;
    }
    tuple("Some", 1, [&](std::size_t) { inner(*o); });
  }
  void elements(const ElementList& l) {
    std::visit([&](const auto& v) { numbers(v.data(), v.size()); }, l);
  }
  void shape(const Shape64& s) { numbers(s.data(), s.size()); }
  std::string& out() { return out_; }

 private:
  template <class F>
  void seq(char open, char close, std::size_t n, F& each) {
    out_ += open;
    // An empty sequence stays on one line in both layouts, as [] or ().
    if (n == 0) {
      out_ += close;
      return;
    }
    if (pretty_) {
      ++depth_;
      for (std::size_t i = 0; i < n; ++i) {
        newline();
        each(i);
        out_ += ',';
      }
      --depth_;
      newline();
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        if (i) out_ += ", ";
        each(i);
      }
    }
    out_ += close;
  }
  void newline() {
    out_ += '\n';
    out_.append(4 * depth_, ' ');
  }

  std::string& out_;
  bool pretty_;
  HexDigits hex_;
  std::size_t depth_ = 0;
};

// Shows the backing representation as the name around the number. names is indexed by the
// enumerator's value, so its order has to follow OrvenTime::Backing.
void time_text(Writer& w, const OrvenTime& t) {
  static constexpr std::string_view names[] = {"e5", "e6", "e7", "f5", "f6"};
  w.tuple(names[static_cast<std::size_t>(t.backing())], 1, [&](std::size_t) {
    switch (t.backing()) {
      case OrvenTime::Backing::e5: w.number(t.as_e5()); break;
      case OrvenTime::Backing::e6: w.number(t.as_e6()); break;
      case OrvenTime::Backing::e7: w.number(t.as_e7()); break;
      case OrvenTime::Backing::f5: w.number(t.as_f5()); break;
      case OrvenTime::Backing::f6: w.number(t.as_f6()); break;
    }
  });
}

// Picks the layout by the kind's shape, so kinds of one shape share a case. The case reads the
// payload as the type that belongs to the shape; std::get throws if the two disagree, so a new
// shape needs its matching payload type here.
void payload_text(Writer& w, const QxdType& v) {
  const Kind k = v.kind();
  const std::string_view name = v.kind_name();
  const auto& p = v.payload();
  auto one = [&](auto&& f) { w.tuple(name, 1, [&](std::size_t) { f(); }); };

  switch (kind_shape(k)) {
    // Kinds without a payload print their bare name, with no parentheses.
    case Shape::unit: w.out() += name; return;
    case Shape::flag: return one([&] { w.boolean(std::get<bool>(p)); });
    case Shape::unsigned64: {
      std::uint64_t x = std::get<std::uint64_t>(p);
      // The payload is held in 64 bits; the kind's width picks the integer type to print, and
      // widths other than 1, 2 and 4 print in full.
      switch (integer_width(k)) {
        case 1: return one([&] { w.number(static_cast<std::uint8_t>(x)); });
        case 2: return one([&] { w.number(static_cast<std::uint16_t>(x)); });
        case 4: return one([&] { w.number(static_cast<std::uint32_t>(x)); });
        default: return one([&] { w.number(x); });
      }
    }
    case Shape::counted: {
      const auto& c = std::get<Counted>(p);
      return w.tuple(name, 2, [&](std::size_t i) {
        if (i == 0) w.number(c.value);
        else w.boolean(c.inclusive);
      });
    }
    case Shape::signed64: {
      std::int64_t x = std::get<std::int64_t>(p);
      // The narrowing matters in hex: a one-byte -1 held in 64 bits prints ff, not sixteen f
      // digits.
      switch (integer_width(k)) {
        case 1: return one([&] { w.number(static_cast<std::int8_t>(x)); });
        case 2: return one([&] { w.number(static_cast<std::int16_t>(x)); });
        case 4: return one([&] { w.number(static_cast<std::int32_t>(x)); });
        default: return one([&] { w.number(x); });
      }
    }
    case Shape::unsigned128: return one([&] { w.number(std::get<u128>(p)); });
    case Shape::signed128: return one([&] { w.number(std::get<i128>(p)); });
    case Shape::float32: return one([&] { w.number(std::get<float>(p)); });
    case Shape::float64: return one([&] { w.number(std::get<double>(p)); });
    case Shape::complex32: return one([&] { w.number(std::get<Complex<float>>(p)); });
    case Shape::complex64: return one([&] { w.number(std::get<Complex<double>>(p)); });
    case Shape::text: return one([&] { w.text(std::get<std::string>(p)); });
    case Shape::net_address: {
      const auto& a = std::get<NetAddress>(p);
      return w.tuple(name, 3, [&](std::size_t i) {
        if (i == 0) w.number(a.scheme);
        else if (i == 1) w.text(a.host);
        else w.optional(a.port, [&](std::uint16_t port) { w.number(port); });
      });
    }
    case Shape::text_number: {
      const auto& t = std::get<TextNumber>(p);
      return w.tuple(name, 2, [&](std::size_t i) {
        if (i == 0) w.text(t.text);
        else if (k == Kind::nc) w.number(static_cast<std::uint8_t>(t.number));
        else w.number(t.number);
      });
    }
    case Shape::octets:
      // The number of items comes from the kind, not from the container.
      return one([&] { w.numbers(std::get<Octets>(p).bytes.data(), fixed_count(k)); });
    case Shape::bytes: {
      const auto& b = std::get<Bytes>(p);
      return one([&] { w.numbers(b.data(), b.size()); });
    }
    case Shape::shorts:
      return one([&] { w.numbers(std::get<Shorts>(p).values.data(), fixed_count(k)); });
    case Shape::floats:
      return one([&] { w.numbers(std::get<Floats>(p).values.data(), fixed_count(k)); });
    case Shape::time: return one([&] { time_text(w, std::get<OrvenTime>(p)); });
    case Shape::world_coord:
      return one([&] { w.tuple("WorldCoord", 1, [&](std::size_t) { w.number(std::get<WorldCoord>(p).wire); }); });
    case Shape::world_cell:
      return one([&] { w.tuple("WorldCell", 1, [&](std::size_t) { w.number(std::get<WorldCell>(p).wire); }); });
    case Shape::wa_address: {
      const WaAddress& a = *std::get<Boxed<WaAddress>>(p);
      static constexpr std::array<std::string_view, 6> names = {"line1", "line2", "city", "region",
                                                                "postal_code", "country"};
      // Lies parallel to the first five names, so both must be reordered together; the sixth,
      // country, has a different type and is handled apart. A country of US prints in compact
      // decimal form as Some([85, 83]).
      const std::optional<std::string>* texts[] = {&a.line1, &a.line2, &a.city, &a.region, &a.postal_code};
      return one([&] {
        w.record("WaAddress", names, [&](std::size_t i) {
          if (i < 5) {
            w.optional(*texts[i], [&](const std::string& s) { w.text(s); });
          } else {
            w.optional(a.country, [&](const std::array<std::uint8_t, 2>& c) { w.numbers(c.data(), 2); });
          }
        });
      });
    }
    case Shape::vector: {
      static constexpr std::array<std::string_view, 1> names = {"data"};
      return one([&] {
        w.record("Vector", names, [&](std::size_t) { w.elements(std::get<Vector>(p).data); });
      });
    }
    case Shape::wrapped: {
      const auto& x = std::get<Wrapped>(p);
      return w.tuple(name, 2, [&](std::size_t i) {
        if (i == 0) w.number(x.algorithm);
        else w.numbers(x.bytes.data(), x.bytes.size());
      });
    }
    case Shape::colour_data: {
      const auto& x = std::get<ColourData>(p);
      return w.tuple(name, 3, [&](std::size_t i) {
        if (i == 0) w.number(x.first);
        else if (i == 1) w.number(x.second);
        else w.numbers(x.bytes.data(), x.bytes.size());
      });
    }
    case Shape::colour_matrix: {
      const ColourMatrix& m = *std::get<Boxed<ColourMatrix>>(p);
      return w.tuple(name, 4, [&](std::size_t i) {
        if (i == 0) w.number(m.first);
        else if (i == 1) w.number(m.second);
        else if (i == 2) w.numbers(m.values.data(), m.values.size());
        else w.number(m.last);
      });
    }
    case Shape::tensor: {
      const Tensor& t = *std::get<Boxed<Tensor>>(p);
      static constexpr std::array<std::string_view, 2> names = {"shape", "data"};
      return one([&] {
        w.record("Tensor", names, [&](std::size_t i) {
          if (i == 0) w.shape(t.shape());
          else w.elements(t.data());
        });
      });
    }
    case Shape::strided: {
      const StridedTensor& t = *std::get<Boxed<StridedTensor>>(p);
      static constexpr std::array<std::string_view, 3> names = {"shape", "stride", "data"};
      return one([&] {
        w.record("StridedTensor", names, [&](std::size_t i) {
          if (i == 0) w.shape(t.shape());
          else if (i == 1) w.shape(t.stride());
          else w.elements(t.data());
        });
      });
    }
    case Shape::bit_packed: {
      const BitPackedTensor& t = *std::get<Boxed<BitPackedTensor>>(p);
      static constexpr std::array<std::string_view, 3> names = {"bit_depth", "shape", "data"};
      // data is listed as the packed bytes it is stored in, without splitting them by bit_depth.
      return one([&] {
        w.record("BitPackedTensor", names, [&](std::size_t i) {
          if (i == 0) w.number(t.bit_depth);
          else if (i == 1) w.shape(t.shape);
          else w.numbers(t.data.data(), t.data.size());
        });
      });
    }
    case Shape::opcode: {
      const auto& o = std::get<Opcode>(p);
      return w.tuple(name, 2, [&](std::size_t i) { w.number(i == 0 ? o.first : o.second); });
    }
  }
}

}  // namespace

// Appends to out without clearing it, starting at nesting depth 0 wherever the text already ends.
void QxdType::debug_text(std::string& out, bool pretty, HexDigits hex) const {
  Writer w(out, pretty, hex);
  payload_text(w, *this);
}

// Integers are always decimal here, as this variant takes no hex option, whereas a time inside a
// QxdType follows the caller's setting.
void OrvenTime::debug_text(std::string& out, bool pretty) const {
  Writer w(out, pretty, HexDigits::none);
  time_text(w, *this);
}

}  // namespace qxd
