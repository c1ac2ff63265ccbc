// QxdType::parse: dispatch on the marker byte and the per-kind readers.
//
// Every length is checked against the bytes that remain before anything is
// copied or reserved; position arithmetic never wraps.

#include "qxd/reader.hpp"

#include <cstring>

#include "base/format.hpp"
#include "qxd/debug_text.hpp"
#include "qxd/text_codebook.hpp"
#include "qxd/value.hpp"
#include "qxd/world.hpp"
#include "decoding/byte_kinds.hpp"
#include "decoding/scalar_readers.hpp"
#include "decoding/tensor_reader.hpp"
#include "decoding/read_steps.hpp"

namespace qxd {

namespace {

using detail::ch;
using detail::left;
using detail::width_of;

using Result = QxdResult<QxdType>;

// Wraps a message in the end-of-data error, used when the buffer stops before a value does; bad()
// below is for bytes that are present but not acceptable. Keep the two apart, since callers
// receive different QxdError kinds.
std::unexpected<QxdError> eof(std::string m) { return std::unexpected(QxdError::eof(std::move(m))); }
std::unexpected<QxdError> bad(std::string m) { return std::unexpected(QxdError::invalid(std::move(m))); }

// Folds w big-endian bytes into the low end of a 128-bit number, so 01 02 gives 1 * 256 + 2 = 258.
// It does no bounds check: the caller must know that w bytes are readable at p, and w must not
// exceed 16 or the top bytes are shifted out.
u128 load_be(const std::uint8_t* p, std::size_t w) {
  u128 v = 0;
  for (std::size_t i = 0; i < w; ++i) v = (v << 8) | p[i];
  return v;
}

// Sign-extends a w-byte two's-complement number.
i128 signed_be(const std::uint8_t* p, std::size_t w) {
  u128 v = load_be(p, w);
  // Fills the bits above the number with ones when its top bit is set: the single byte FE becomes
  // ...FFFE, which is -2. At w = 16 there is nothing to fill, and a shift by 128 bits would be
  // undefined, hence the width test first.
  if (w < 16 && (p[0] & 0x80)) v |= ~static_cast<u128>(0) << (8 * w);
  return static_cast<i128>(v);
}

// The bytes are put in host order as an integer and then copied bit for bit into the float. The
// memcpy avoids reading one type through a pointer to another, which the language does not allow.
float f32_at(const std::uint8_t* p) {
  std::uint32_t u = base::load_u32_be(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
double f64_at(const std::uint8_t* p) {
  std::uint64_t u = base::load_u64_be(p);
  double f;
  std::memcpy(&f, &u, 8);
  return f;
}

// Reads what follows a 'u' marker. Three forms share the first byte: 00 or FF is itself a boolean,
// '0' is followed by a boolean byte, and '3' to '7' name a width of 1, 2, 4, 8 or 16 bytes.
Result read_unsigned_value(base::ByteView d, std::size_t& pos) {
  if (pos >= d.size()) return eof("Not enough data for unsigned size marker");
  std::uint8_t b = d[pos++];
  if (b == 0x00 || b == 0xFF) return QxdType::u0(b == 0xFF);
  if (b == '0') {
    if (pos >= d.size()) return eof("Not enough data for u0");
    std::uint8_t v = d[pos++];
    // Only the two byte values 00 and FF count as booleans; 01 is refused, not taken as true.
    if (v != 0x00 && v != 0xFF) return bad("Invalid boolean value");
    return QxdType::u0(v == 0xFF);
  }
  if (b >= '3' && b <= '7') {
    // '5' - '3' is 2, so '5' gives 1 << 2 = 4 bytes. The range test above keeps the shift between
    // 0 and 4.
    std::size_t w = width_of(b);
    if (left(d, pos) < w) return eof("Not enough data for u" + ch(b));
    u128 v = load_be(d.data() + pos, w);
    pos += w;
    switch (b) {
      // The casts lose nothing, because v was built from exactly as many bytes as the target type
      // holds.
      case '3': return QxdType::u3(static_cast<std::uint8_t>(v));
      case '4': return QxdType::u4(static_cast<std::uint16_t>(v));
      case '5': return QxdType::u5(static_cast<std::uint32_t>(v));
      case '6': return QxdType::u6(static_cast<std::uint64_t>(v));
      default: return QxdType::u7(v);
    }
  }
  // No reader takes this byte, so it is handed back and read_ewe is run only for its error. A
  // marker such as '8' then gets the message about exceeding 128 bits and others the invalid size
  // marker, with the position left on the offending byte.
  --pos;
  auto r = read_ewe(d, pos);
  return std::unexpected(r ? QxdError::invalid_size_marker(b) : r.error());
}

// The signed counterpart of read_unsigned_value, with the same widths but no boolean forms. A '0'
// here therefore falls through to the error path at the end.
Result read_signed_value(base::ByteView d, std::size_t& pos) {
  if (pos >= d.size()) return eof("Not enough data for signed size marker");
  std::uint8_t b = d[pos++];
  if (b >= '3' && b <= '7') {
    std::size_t w = width_of(b);
    if (left(d, pos) < w) return eof("Not enough data for i" + ch(b));
    // Sign extension happens once at 128 bits, so the narrowing casts below keep the value: FF FE
    // read as '4' is -2 both before and after the cast to 16 bits.
    i128 v = signed_be(d.data() + pos, w);
    pos += w;
    switch (b) {
      case '3': return QxdType::i3(static_cast<std::int8_t>(v));
      case '4': return QxdType::i4(static_cast<std::int16_t>(v));
      case '5': return QxdType::i5(static_cast<std::int32_t>(v));
      case '6': return QxdType::i6(static_cast<std::int64_t>(v));
      default: return QxdType::i7(v);
    }
  }
  --pos;
  auto r = read_ewe(d, pos);
  return std::unexpected(r ? QxdError::invalid_size_marker(b) : r.error());
}

Result read_float_value(base::ByteView d, std::size_t& pos) {
  if (pos >= d.size()) return eof("Not enough data for float size marker");
  std::uint8_t b = d[pos++];
  if (b == '5') {
    if (left(d, pos) < 4) return eof("Not enough data for f5");
    // The position moves first and the value is read from behind it, which is why 4 is subtracted
    // again. This stays within the buffer because of the length check just above.
    pos += 4;
    return QxdType::f5(f32_at(d.data() + pos - 4));
  }
  if (b == '6') {
    if (left(d, pos) < 8) return eof("Not enough data for f6");
    pos += 8;
    return QxdType::f6(f64_at(d.data() + pos - 8));
  }
  return bad("Invalid float size marker");
}

// A complex number is two floats of the same width, real part first, so '5' takes 2 * 4 = 8 bytes
// and '6' takes 16.
Result read_complex_value(base::ByteView d, std::size_t& pos) {
  if (pos >= d.size()) return eof("Not enough data for complex size marker");
  std::uint8_t b = d[pos++];
  if (b == '5') {
    if (left(d, pos) < 8) return eof("Not enough data for j5");
    const std::uint8_t* p = d.data() + pos;
    pos += 8;
    return QxdType::j5({f32_at(p), f32_at(p + 4)});
  }
  if (b == '6') {
    if (left(d, pos) < 16) return eof("Not enough data for j6");
    const std::uint8_t* p = d.data() + pos;
    pos += 16;
    return QxdType::j6({f64_at(p), f64_at(p + 8)});
  }
  return bad("Invalid complex size marker");
}

// Reads what follows an 'e' marker. The digits '5' to '7' give a fixed-width signed number and 'f'
// a float with its own precision digit, while 'i' and 'u' introduce a self-sized integer that ends
// up in the 64-bit form.
Result read_time_value(base::ByteView d, std::size_t& pos) {
  if (pos >= d.size()) return eof("Not enough data for orven time type marker");
  std::uint8_t b = d[pos++];
  if (b >= '5' && b <= '7') {
    std::size_t w = width_of(b);
    if (left(d, pos) < w) return eof("Not enough data for e" + ch(b));
    i128 v = signed_be(d.data() + pos, w);
    pos += w;
    if (b == '5') return QxdType::e(OrvenTime::e5(static_cast<std::int32_t>(v)));
    if (b == '6') return QxdType::e(OrvenTime::e6(static_cast<std::int64_t>(v)));
    return QxdType::e(OrvenTime::e7(v));
  }
  if (b == 'f') {
    if (pos >= d.size()) return eof("Not enough data for float precision marker");
    std::uint8_t p = d[pos++];
    if (p == '5') {
      if (left(d, pos) < 4) return eof("Not enough data for ef5");
      pos += 4;
      return QxdType::e(OrvenTime::f5(f32_at(d.data() + pos - 4)));
    }
    if (p == '6') {
      if (left(d, pos) < 8) return eof("Not enough data for ef6");
      pos += 8;
      return QxdType::e(OrvenTime::f6(f64_at(d.data() + pos - 8)));
    }
    return bad("Invalid Orven Time float precision marker: " + ch(p));
  }
  if (b == 'i') {
    // Remembers where the size digit stands, both to find the number's bytes again for sign
    // extension and to put the position back when the number is refused.
    std::size_t start = pos;
    // The raw reader is used because read_ewe judges numbers as unsigned. The value -1 written in
    // one byte is FF, which must become -1 here and not 255.
    auto raw = read_ewe_raw(d, pos);
    if (!raw) return std::unexpected(raw.error());
    // The raw value already holds all 128 bits at width 16. Narrower ones are read again from
    // start + 1, just past the size digit, to extend their sign.
    i128 v = raw->width == 16 ? static_cast<i128>(raw->value)
                              : signed_be(d.data() + start + 1, raw->width);
    if (raw->digit != '3') {
      // Half the range of the next narrower width. For width 2 this is 1 << 7 = 128, so -128 to
      // 127 would have fitted one byte and are refused, while 128 and -129 need the two bytes and
      // pass. The digit '3' is exempt as there is nothing narrower.
      i128 half = static_cast<i128>(1) << (4 * raw->width - 1);
      if (v >= -half && v < half) {
        pos = start;
        std::string n;
        append_decimal(n, v);
        return bad(base::format("Non-canonical EWE: {} fits a narrower marker than '{}'", n, ch(raw->digit)));
      }
    }
    // Only a 16-byte number can fail this test. It comes after the canonical check, so a small
    // number in a wide form is reported as non-canonical and not as out of range.
    if (v < INT64_MIN || v > INT64_MAX) {
      pos = start;
      return std::unexpected(QxdError::value_out_of_range());
    }
    return QxdType::e(OrvenTime::e6(static_cast<std::int64_t>(v)));
  }
  if (b == 'u') {
    // Unlike 'i', this form goes through the unsigned reader, and the cast below reinterprets the
    // bits: 2^64 - 1 becomes -1.
    auto v = read_ewe(d, pos);
    if (!v) return std::unexpected(v.error());
    // Numbers of 2^63 and above keep their 64 bits as the signed tick count.
    return QxdType::e(OrvenTime::e6(static_cast<std::int64_t>(*v)));
  }
  return bad("Invalid orven time type marker: " + ch(b));
}

// Shared by 'a' and 'd'. read_ascii_text returns a view into the buffer, so the text is copied
// into a string that the value can own after the buffer is gone.
Result read_plain_text(base::ByteView d, std::size_t& pos, bool identifier) {
  auto t = read_ascii_text(d, pos, identifier);
  if (!t) return std::unexpected(std::move(t.error()));
  std::string s(*t);
  return identifier ? QxdType::d(std::move(s)) : QxdType::a(std::move(s));
}

// The number in front counts characters, not bytes, so the encoded size is unknown until decoding
// is done. The decoder gets everything from pos on and reports how much it used.
Result read_text_value(base::ByteView d, std::size_t& pos) {
  auto c = read_ewe(d, pos);
  if (!c) return std::unexpected(c.error());
  // An empty text has no encoded bytes behind its count, so the decoder must not be called and the
  // position stays right after the count.
  if (*c == 0) return QxdType::x("");
  if (pos >= d.size()) return eof("No Huffman data for non-zero char count");
  auto r = decode_text_value(d.subspan(pos), *c);
  if (!r) return std::unexpected(r.error());
  pos += r->bytes_used;
  return QxdType::x(std::move(r->text));
}

// The kind letter, the inclusive length, the bytes; the letter is judged last.
Result read_byte_kind(const detail::Family& f, base::ByteView d, std::size_t& pos) {
  // The family supplies the error texts and the table of letters, which lets signatures, hashes,
  // keys and MACs share one reader. A length field of 31 stands for 32 bytes.
  if (pos >= d.size()) return eof(f.first);
  std::uint8_t letter = d[pos++];
  auto l = read_ewe(d, pos);
  if (!l) return std::unexpected(l.error());
  // The empty array is written with length 2^64 - 1 (length minus one wraps).
  std::uint64_t n = *l + 1;
  if (left(d, pos) < n) return eof(f.second);
  Bytes bytes(d.data() + pos, d.data() + pos + n);
  pos += static_cast<std::size_t>(n);
  // The table is indexed by ASCII letter, so bytes from 128 up must be kept out of it. As this
  // comes after the payload, truncated data is reported before an unknown letter, and the position
  // is already past the payload when the letter is refused.
  std::uint8_t k = letter < 128 ? f.kinds[letter] : detail::no_kind;
  if (k == detail::no_kind) return bad(f.unknown + ch(letter));
  return QxdType::bytes(static_cast<Kind>(k), std::move(bytes));
}

// Keys may carry a prefix: 'v' and 's' are consumed and select another family, whose own kind
// letter follows. Any other letter is the kind itself, so it is only peeked at here and left for
// read_byte_kind.
Result read_key_value(base::ByteView d, std::size_t& pos) {
  if (pos >= d.size()) return eof(detail::key_family.first);
  std::uint8_t letter = d[pos];
  if (letter == 'v') return ++pos, read_byte_kind(detail::verification_family, d, pos);
  if (letter == 's') return ++pos, read_byte_kind(detail::secret_family, d, pos);
  return read_byte_kind(detail::key_family, d, pos);
}

Result read_wrapped_value(base::ByteView d, std::size_t& pos) {
  if (pos >= d.size()) return eof("Not enough data for wrapped data algorithm ID");
  std::uint8_t algorithm = d[pos++];
  auto bits = read_ewe(d, pos);
  if (!bits) return std::unexpected(bits.error());
  // Rounds the bit length up to whole bytes, so 12 bits take 1 + 1 = 2 bytes. Adding 7 before
  // dividing would wrap for lengths close to 2^64.
  std::uint64_t n = *bits / 8 + (*bits % 8 != 0);
  if (left(d, pos) < n) return eof("Not enough data for wrapped data");
  Bytes bytes(d.data() + pos, d.data() + pos + n);
  pos += static_cast<std::size_t>(n);
  return QxdType::v(algorithm, std::move(bytes));
}

// An opcode is two lowercase letters and a closing brace, the opening one having been consumed as
// the marker. The brace is judged before the letters, so its error wins when both are wrong.
Result read_opcode(base::ByteView d, std::size_t& pos) {
  if (left(d, pos) < 3) return eof("Incomplete opcode (need 3 more bytes after '{')");
  std::uint8_t x = d[pos], y = d[pos + 1], z = d[pos + 2];
  // Saved before the position moves on, so that the error names where the brace was expected.
  std::size_t z_at = pos + 2;
  pos += 3;
  if (z != '}') return bad(base::format("Invalid opcode: expected '}' at position {}, got '{}'", z_at, ch(z)));
  if (x < 'a' || x > 'z' || y < 'a' || y > 'z') {
    return bad(base::format("Invalid opcode letters: '{}{}' (must be lowercase a-z)", ch(x), ch(y)));
  }
  return QxdType::op(x, y);
}

// The subtype letter is peeked at, and each case steps over letter and payload together once the
// length is known. Truncated colours and unknown subtypes thus leave the position on the letter.
Result read_colour(base::ByteView d, std::size_t& pos) {
  if (pos >= d.size()) return eof("Expected r subtype");
  std::uint8_t b = d[pos];
  switch (b) {
    case 'a':
      if (left(d, pos + 1) < 4) return eof("Incomplete ra colour (need 4 bytes)");
      // One letter plus four bytes, which afterwards lie at pos - 4 to pos - 1 in their order in
      // the buffer.
      pos += 5;
      return QxdType::ra({d[pos - 4], d[pos - 3], d[pos - 2], d[pos - 1]});
    case 'p':
      if (left(d, pos + 1) < 2) return eof("Incomplete rp colour (need 2 bytes)");
      pos += 3;
      return QxdType::rp(base::load_u16_be(d.data() + pos - 2));
    case 't': {
      if (left(d, pos + 1) < 8) return eof("Incomplete rt colour (need 8 bytes)");
      const std::uint8_t* p = d.data() + pos + 1;
      pos += 9;
      return QxdType::rt({base::load_u16_be(p), base::load_u16_be(p + 2), base::load_u16_be(p + 4),
                          base::load_u16_be(p + 6)});
    }
    case 'c': {
      if (left(d, pos) < 2) return eof("Incomplete colour constant (need 2 more bytes after 'r')");
      std::uint8_t c = d[pos + 1];
      // The position is already past the constant's letter when the table is searched, so an
      // unknown letter is reported with both bytes consumed.
      pos += 2;
      static constexpr std::pair<char, Kind> constants[] = {
          {'b', Kind::rcb}, {'c', Kind::rcc}, {'g', Kind::rcg}, {'j', Kind::rcj}, {'k', Kind::rck},
          {'l', Kind::rcl}, {'n', Kind::rcn}, {'o', Kind::rco}, {'q', Kind::rcq}, {'r', Kind::rcr},
          {'v', Kind::rcv}, {'w', Kind::rcw}, {'y', Kind::rcy}};
      for (auto [letter, k] : constants) {
        if (c == static_cast<std::uint8_t>(letter)) return QxdType::colour_constant(k);
      }
      return bad("Unknown colour constant: rc" + ch(c));
    }
    default: return bad("Unknown r-prefixed type: r" + ch(b));
  }
}

// Up to the first zero byte (consumed) or the end of the buffer.
QxdResult<std::string> read_network_text(base::ByteView d, std::size_t& pos) {
  std::size_t end = pos;
  while (end < d.size() && d[end] != 0) ++end;
  std::string_view text(reinterpret_cast<const char*>(d.data() + pos), end - pos);
  // Checked before the position moves, so invalid text leaves it at the start of the field.
  if (!is_valid_utf8(text)) return std::unexpected(QxdError::invalid("Invalid UTF-8 in network field"));
  // Steps over the terminator only if there is one. Text that runs to the end of the buffer leaves
  // the position at d.size(), and an empty text still consumes its zero byte.
  pos = end < d.size() ? end + 1 : end;
  return std::string(text);
}

// Reads the lettered network forms behind an 'n' marker. The first byte is taken without a bounds
// check, so the caller must have looked at it, as QxdType::parse does.
Result read_network_value(base::ByteView d, std::size_t& pos) {
  std::uint8_t letter = d[pos++];  // the caller saw a letter there
  // Covers the subtypes that are a plain run of n bytes. It captures pos by reference, so the
  // caller's position advances with it.
  auto fixed = [&](Kind k, std::size_t n, const char* msg) -> Result {
    if (left(d, pos) < n) return eof(msg);
    pos += n;
    return QxdType::octets(k, d.subspan(pos - n, n));
  };
  switch (letter) {
    case 'a': {
      if (pos >= d.size()) return eof("na scheme");
      std::uint8_t scheme = d[pos++];
      auto host = read_network_text(d, pos);
      if (!host) return std::unexpected(host.error());
      std::optional<std::uint16_t> port;
      // The port is optional: with fewer than two bytes left none is read, and a stored 0 also
      // gives no port.
      if (left(d, pos) >= 2) {
        std::uint16_t p = base::load_u16_be(d.data() + pos);
        pos += 2;
        if (p != 0) port = p;
      }
      return QxdType::na(scheme, std::move(*host), port);
    }
    case 'c': {
      auto t = read_network_text(d, pos);
      if (!t) return std::unexpected(t.error());
      if (pos >= d.size()) return eof("nc prefix");
      return QxdType::nc(std::move(*t), d[pos++]);
    }
    case 'h': case 'n': case 'u': {
      auto t = read_network_text(d, pos);
      if (!t) return std::unexpected(t.error());
      return QxdType::text(letter == 'h' ? Kind::nh : letter == 'n' ? Kind::nn : Kind::nu, std::move(*t));
    }
    case 'i': return fixed(Kind::ni, 4, "ni");
    case 'j': return fixed(Kind::nj, 16, "nj");
    case 'm': return fixed(Kind::nm, 6, "nm");
    case 'p':
      if (left(d, pos) < 2) return eof("np");
      pos += 2;
      return QxdType::np(base::load_u16_be(d.data() + pos - 2));
    case 's': {
      auto t = read_network_text(d, pos);
      if (!t) return std::unexpected(t.error());
      if (left(d, pos) < 2) return eof("ns port");
      pos += 2;
      return QxdType::ns(std::move(*t), base::load_u16_be(d.data() + pos - 2));
    }
    default: return bad("Unknown network subtype: n" + ch(letter));
  }
}

// The size digit is consumed here and passed on, so world_coord_from_wire starts at the bytes
// behind it. The other two readers start right after their subtype letter.
Result read_world(base::ByteView d, std::size_t& pos) {
  if (pos >= d.size()) return eof("Expected w subtype");
  std::uint8_t b = d[pos++];
  if (b >= '3' && b <= '7') return world_coord_from_wire(b, d, pos);
  if (b == 'a') return read_world_address(d, pos);
  if (b == 'm') return world_cell_from_wire(d, pos);
  return bad("Unknown world subtype: w" + ch(b));
}

// The kind is a template argument so that the factory is chosen at compile time. All these markers
// share one body, a single self-sized unsigned number.
template <Kind K>
Result read_count(base::ByteView d, std::size_t& pos) {
  auto v = read_ewe(d, pos);
  if (!v) return std::unexpected(v.error());
  if constexpr (K == Kind::b) return QxdType::b(*v);
  else if constexpr (K == Kind::l) return QxdType::l(*v);
  else return QxdType::unsigned_int(K, *v);
}

}  // namespace

// The length is compared as a 64-bit number with what remains before any narrowing. A short buffer
// or a non-ASCII byte leaves the position at the first text byte, after the length. The returned
// view is valid only as long as the buffer behind `d`.
QxdResult<std::string_view> read_ascii_text(base::ByteView d, std::size_t& pos, bool identifier) {
  auto n = read_ewe(d, pos);
  if (!n) return std::unexpected(n.error());
  if (left(d, pos) < *n) return eof(identifier ? "Not enough data for dtype" : "Not enough data for ASCII text");
  const std::uint8_t* p = d.data() + pos;
  for (std::size_t i = 0; i < *n; ++i) {
    if (p[i] >= 0x80) return bad(identifier ? "dtype must be ASCII (identifiers only)" : "value must be ASCII");
  }
  pos += static_cast<std::size_t>(*n);
  return std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(*n));
}

// Reads a size digit and its number without judging whether a narrower digit would have done;
// read_ewe and the signed time reader apply their own rule to the result. The position moves only
// on success.
QxdResult<RawEwe> read_ewe_raw(base::ByteView d, std::size_t& pos) {
  if (pos >= d.size()) return eof("Not enough data for size marker");
  std::uint8_t digit = d[pos];
  if (digit >= '3' && digit <= '7') {
    std::size_t w = width_of(digit);
    if (left(d, pos + 1) < w) return eof(base::format("Not enough data for {}-byte integer", w));
    RawEwe r{digit, w, load_be(d.data() + pos + 1, w)};
    pos += 1 + w;
    return r;
  }
  // These markers are told apart from other bytes only to give a clearer message; both cases are
  // errors.
  if (digit == '8' || digit == '9' || (digit >= 'A' && digit <= 'Z') || (digit >= 'a' && digit <= 'z')) {
    return bad("EWE marker '" + ch(digit) + "' exceeds 128 bits; no native reader");
  }
  return std::unexpected(QxdError::invalid_size_marker(digit));
}

// Accepts a number only in its narrowest form, so each value has one encoding. '4' 01 00 is 256
// and passes, while '4' 00 05 is refused because 5 fits '3'. All failures leave the position on
// the size digit.
QxdResult<std::uint64_t> read_ewe(base::ByteView d, std::size_t& pos) {
  // Canonical numbers of up to 8 bytes, the usual case, without the general reader.
  if (pos < d.size()) {
    std::uint8_t digit = d[pos];
    if (digit >= '3' && digit <= '6') {
      std::size_t w = width_of(digit);
      if (left(d, pos + 1) >= w) {
        const std::uint8_t* p = d.data() + pos + 1;
        std::uint64_t v = w == 1 ? p[0] : w == 2 ? base::load_u16_be(p) : w == 4 ? base::load_u32_be(p)
                                                                                  : base::load_u64_be(p);
        // 4 * w is the bit width of the next narrower form: 8 for two bytes, 32 for eight.
        // Anything that fails here drops to the general path, which works out the right error.
        if (digit == '3' || v >= (std::uint64_t{1} << (4 * w))) {
          pos += 1 + w;
          return v;
        }
      }
    }
  }
  std::size_t start = pos;
  auto raw = read_ewe_raw(d, pos);
  if (!raw) return std::unexpected(raw.error());
  if (raw->digit != '3' && raw->value < (static_cast<u128>(1) << (4 * raw->width))) {
    pos = start;
    std::string n;
    append_decimal(n, raw->value);
    return bad(base::format("Non-canonical EWE: {} fits a narrower marker than '{}'", n, ch(raw->digit)));
  }
  // A '7' number cannot pass both tests: below 2^64 it fits '6' and was refused above, and from
  // 2^64 on it does not fit the result.
  if (raw->value >> 64 != 0) {
    pos = start;
    return std::unexpected(QxdError::value_out_of_range());
  }
  return static_cast<std::uint64_t>(raw->value);
}

// Reads `count` numbers, used for shapes and strides alike. Since the count comes from the data,
// the reservation is capped by the bytes left: a count of a million with 10 bytes remaining
// reserves 5 entries, and the loop then stops with an error at the end of the data.
QxdResult<Shape64> read_tensor_shape(base::ByteView d, std::size_t& pos, std::uint64_t count) {
  Shape64 shape;
  // Each number takes at least two bytes.
  shape.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, left(d, pos) / 2)));
  for (std::uint64_t i = 0; i < count; ++i) {
    auto v = read_ewe(d, pos);
    if (!v) return std::unexpected(v.error());
    shape.push_back(*v);
  }
  return shape;
}

// Consumes the marker and hands the rest to one reader, each of which expects the position just
// behind it. After an error the position may have moved, by an amount that depends on the reader.
std::expected<QxdType, QxdError> QxdType::parse(ByteView d, std::size_t& pos) {
  if (pos >= d.size()) return eof("Pointer out of bounds");
  std::uint8_t m = d[pos++];
  switch (m) {
    case 'a': return read_plain_text(d, pos, false);
    case 'b': return read_count<Kind::b>(d, pos);
    case 'c': return std::unexpected(QxdError::unsupported("Mopelt circle types require 'mopelt' feature"));
    case 'd': return read_plain_text(d, pos, true);
    case 'e': return read_time_value(d, pos);
    case 'f': return read_float_value(d, pos);
    case 'g': return read_byte_kind(detail::signature_family, d, pos);
    case 'h': return read_byte_kind(detail::hash_family, d, pos);
    case 'i': return read_signed_value(d, pos);
    case 'j': return read_complex_value(d, pos);
    case 'k': return read_key_value(d, pos);
    case 'l': return read_count<Kind::l>(d, pos);
    case 'm': return read_byte_kind(detail::mac_family, d, pos);
    case 'n':
      // Size digits are not lowercase letters, so one peeked byte separates a network value from a
      // plain `n` number. At the end of the buffer the number reader reports the error.
      if (pos < d.size() && d[pos] >= 'a' && d[pos] <= 'z') return read_network_value(d, pos);
      return read_count<Kind::n>(d, pos);
    case 'o': return read_count<Kind::o>(d, pos);
    case 'p': return read_bitpacked_tensor(d, pos);
    case 'q': return read_strided_tensor(d, pos);
    case 'r': return read_colour(d, pos);
    case 's': return std::unexpected(QxdError::unsupported("Mopelt scalar types require 'mopelt' feature"));
    case 't': return read_tensor_value(d, pos);
    case 'u': return read_unsigned_value(d, pos);
    case 'v': return read_wrapped_value(d, pos);
    case 'w': return read_world(d, pos);
    case 'x': return read_text_value(d, pos);
    case 'y': return read_count<Kind::y>(d, pos);
    case 'z': return read_count<Kind::z>(d, pos);
    case '{': return read_opcode(d, pos);
    default: return bad("Invalid type marker: " + ch(m));
  }
}

// ---- UTF-8 ---------------------------------------------------------------------

namespace {

// Length of the valid sequence at s[i], or 0 with `incomplete` set when the
// text ends inside an otherwise valid start.
std::size_t utf8_sequence(std::string_view s, std::size_t i, bool& incomplete) {
  incomplete = false;
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n;
  // Bounds for the second byte only, narrowed below for four lead bytes. They shut out overlong
  // forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
  unsigned char lo = 0x80, hi = 0xBF;
  // Lead bytes C0 and C1 could only start overlong forms and 80 to BF are continuation bytes, so
  // all of them fall through to the final return 0.
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) { n = 3; lo = 0xA0; }
  else if (c >= 0xE1 && c <= 0xEC) n = 3;
  else if (c == 0xED) { n = 3; hi = 0x9F; }
  else if (c >= 0xEE && c <= 0xEF) n = 3;
  else if (c == 0xF0) { n = 4; lo = 0x90; }
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else if (c == 0xF4) { n = 4; hi = 0x8F; }
  else return 0;
  for (std::size_t k = 1; k < n; ++k) {
    // The end is tested before each byte is read. E2 82 at the end of the text is incomplete,
    // while E2 41 is invalid because the 41 is there and wrong.
    if (i + k >= s.size()) {
      incomplete = true;
      return 0;
    }
    unsigned char x = b(i + k);
    if (k == 1 ? (x < lo || x > hi) : (x < 0x80 || x > 0xBF)) return 0;
  }
  return n;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    bool incomplete;
    std::size_t n = utf8_sequence(s, i, incomplete);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Runs the same walk as is_valid_utf8 but describes the first fault. The index is that of the
// sequence's first byte, so "ab" followed by FF reports index 2, and a cut-off sequence is
// reported where it starts.
std::string utf8_fault(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    bool incomplete;
    std::size_t n = utf8_sequence(s, i, incomplete);
    if (n == 0) {
      return incomplete ? base::format("incomplete utf-8 byte sequence from index {}", i)
                        : base::format("invalid utf-8 sequence from index {}", i);
    }
    i += n;
  }
  return "valid utf-8";
}

}  // namespace qxd
