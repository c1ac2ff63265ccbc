// Values read in place. The usual kinds are read here when their bytes are whole
// and canonical; anything else (every fault included) goes through QxdType::parse,
// so a view always ends where the value reader ends and fails with its error.

#include "qxd/value_view.hpp"

#include <array>
#include <cstring>
#include <limits>
#include <optional>

#include "decoding/byte_kinds.hpp"
#include "decoding/scalar_readers.hpp"
#include "qxd/value.hpp"
#include "decoding/read_steps.hpp"

namespace qxd {

namespace {

using detail::left;
using detail::width_of;

// The steps of a read in place are inlined into one function, so what they find
// stays in registers: a result written to memory in pieces and read back whole
// stalls.
#define QXD_IN_PLACE [[gnu::always_inline]] inline

// Reads 1, 2, 4 or 8 bytes; any other width falls to the default and reads 16, so callers must
// pass just these five widths and have checked that the bytes are there.
QXD_IN_PLACE u128 load_be_fast(const std::uint8_t* p, std::size_t w) {
  switch (w) {
    case 1: return p[0];
    case 2: return base::load_u16_be(p);
    case 4: return base::load_u32_be(p);
    case 8: return base::load_u64_be(p);
    default: return (static_cast<u128>(base::load_u64_be(p)) << 64) | base::load_u64_be(p + 8);
  }
}

// Sign-extended to 128 bits.
QXD_IN_PLACE u128 signed_bits(const std::uint8_t* p, std::size_t w) {
  u128 v = load_be_fast(p, w);
  // Fills the bits above the value with its sign: the one byte 0xFE gives 0xFE | ~0 << 8, which is
  // -2. At 16 bytes there is nothing to fill, and a shift by 128 would be undefined.
  if (w < 16 && (p[0] & 0x80)) v |= ~static_cast<u128>(0) << (8 * w);
  return v;
}

bool fits_i64(u128 bits) {
  const auto v = static_cast<i128>(bits);
  return v >= std::numeric_limits<std::int64_t>::min() && v <= std::numeric_limits<std::int64_t>::max();
}

// A canonical EWE number of up to 8 bytes at `p` (moved past it), as read_ewe
// reads it; false for any other form (read_ewe then reads it, errors included).
QXD_IN_PLACE bool ewe_at(base::ByteView d, std::size_t& p, std::uint64_t& out) {
  if (p >= d.size()) return false;
  const std::uint8_t digit = d[p];
  if (digit < '3' || digit > '6') return false;
  const std::size_t w = width_of(digit);
  if (left(d, p + 1) < w) return false;
  const std::uint64_t v = static_cast<std::uint64_t>(load_be_fast(d.data() + p + 1, w));
  // Canonical means the shortest form, so a number that fits in half the width is refused. With w
  // = 2 the limit is 1 << 8: 255 in two bytes returns false, 256 is read. One byte has no shorter
  // form.
  if (digit != '3' && v < (std::uint64_t{1} << (4 * w))) return false;
  // p and out are written only from here on, so a false return leaves both as they were.
  out = v;
  p += 1 + w;
  return true;
}

// What a read in place found: the kind, where its payload lies (it ends where the
// value does), the number it holds. False when the value must go through the
// value reader.
struct InPlace {
  Kind kind = Kind::u0;
  std::size_t payload_at = 0;
  std::size_t end = 0;
  // Integers are held sign- or zero-extended to 128 bits, floats as their raw bits; 0 for text and
  // arrays.
  u128 number = 0;
  // The backing of a time, or the byte after the letter v; 0 for the other kinds.
  std::uint8_t tag = 0;
};

// `at` is the first payload byte, past the letters and the width digit. Floats pass is_signed as
// false, so that number keeps their bit pattern.
QXD_IN_PLACE bool fixed(InPlace& r, Kind kind, base::ByteView d, std::size_t at, std::size_t width, bool is_signed,
                        std::uint8_t tag = 0) {
  if (left(d, at) < width) return false;
  r = InPlace{kind, at, at + width, is_signed ? signed_bits(d.data() + at, width) : load_be_fast(d.data() + at, width), tag};
  return true;
}

QXD_IN_PLACE bool ewe_number(InPlace& r, Kind kind, base::ByteView d, std::size_t at) {
  std::size_t p = at;
  std::uint64_t n = 0;
  if (!ewe_at(d, p, n)) return false;
  // Start and end are both the position after the number, so the payload is empty and the value
  // lives in number alone.
  r = InPlace{kind, p, p, n};
  return true;
}

QXD_IN_PLACE bool text(InPlace& r, Kind kind, base::ByteView d, std::size_t at) {
  std::uint64_t n = 0;
  if (!ewe_at(d, at, n) || left(d, at) < n) return false;
  const std::uint8_t* text = d.data() + at;
  // Every byte below 0x80: the high bits of all of them, gathered a word at a time.
  std::uint64_t high = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w = 0;
    // memcpy allows the load at any alignment. Byte order does not matter, since only the high bit
    // of each byte is looked at.
    std::memcpy(&w, text + i, 8);
    high |= w;
  }
  // The last n % 8 bytes land in the lowest byte of high, which the mask covers too. For n = 11
  // that is one word and three single bytes.
  for (; i < n; ++i) high |= text[i];
  if (high & 0x8080808080808080ull) return false;
  r = InPlace{kind, at, at + static_cast<std::size_t>(n)};
  return true;
}

QXD_IN_PLACE bool byte_array(InPlace& r, const detail::Family& family, base::ByteView d, std::size_t p) {
  if (p >= d.size() || d[p] >= 128) return false;
  const std::uint8_t k = family.kinds[d[p++]];
  if (k == detail::no_kind) return false;
  std::uint64_t len = 0;
  if (!ewe_at(d, p, len)) return false;
  // Lengths are stored less one: a stored 31 means 32 bytes.
  const std::uint64_t n = len + 1;  // the empty array's length wraps to 0
  if (left(d, p) < n) return false;
  r = InPlace{static_cast<Kind>(k), p, p + static_cast<std::size_t>(n)};
  return true;
}

// u0 has two spellings: the value byte right after the letter, or after a '0' digit. In both, the
// payload is that one byte, 0x00 or 0xFF, while number is 0 or 1.
QXD_IN_PLACE bool unsigned_value(InPlace& r, base::ByteView d, std::size_t p) {
  if (p >= d.size()) return false;
  const std::uint8_t b = d[p];
  if (b == 0x00 || b == 0xFF) {
    r = InPlace{Kind::u0, p, p + 1, b == 0xFF ? 1u : 0u};
    return true;
  }
  if (b == '0') {
    if (p + 1 >= d.size() || (d[p + 1] != 0x00 && d[p + 1] != 0xFF)) return false;
    r = InPlace{Kind::u0, p + 1, p + 2, d[p + 1] == 0xFF ? 1u : 0u};
    return true;
  }
  if (b < '3' || b > '7') return false;
  static constexpr Kind kinds[] = {Kind::u3, Kind::u4, Kind::u5, Kind::u6, Kind::u7};
  return fixed(r, kinds[b - '3'], d, p + 1, width_of(b), false);
}

QXD_IN_PLACE bool signed_value(InPlace& r, base::ByteView d, std::size_t p) {
  if (p >= d.size() || d[p] < '3' || d[p] > '7') return false;
  static constexpr Kind kinds[] = {Kind::i3, Kind::i4, Kind::i5, Kind::i6, Kind::i7};
  return fixed(r, kinds[d[p] - '3'], d, p + 1, width_of(d[p]), true);
}

// Every form yields Kind::e; tag records the backing, which ValueView::time uses to turn number
// back into an OrvenTime.
QXD_IN_PLACE bool time_value(InPlace& r, base::ByteView d, std::size_t p) {
  if (p >= d.size()) return false;
  const std::uint8_t b = d[p];
  using B = OrvenTime::Backing;
  if (b >= '5' && b <= '7') {
    const auto backing = static_cast<std::uint8_t>(b == '5' ? B::e5 : b == '6' ? B::e6 : B::e7);
    return fixed(r, Kind::e, d, p + 1, width_of(b), true, backing);
  }
  if (b == 'f' && p + 1 < d.size() && (d[p + 1] == '5' || d[p + 1] == '6')) {
    const bool wide = d[p + 1] == '6';
    return fixed(r, Kind::e, d, p + 2, wide ? 8 : 4, false, static_cast<std::uint8_t>(wide ? B::f6 : B::f5));
  }
  if (b == 'u') {
    if (!ewe_number(r, Kind::e, d, p + 1)) return false;
    // Numbers of 2^63 and above keep their 64 bits as the signed tick count.
    r.number = static_cast<u128>(static_cast<i128>(static_cast<std::int64_t>(static_cast<std::uint64_t>(r.number))));
    r.tag = static_cast<std::uint8_t>(B::e6);
    return true;
  }
  return false;  // the signed EWE form, and every fault
}

QXD_IN_PLACE bool in_place(InPlace& r, base::ByteView d, std::size_t pos) {
  // The caller must have checked pos < d.size(); from here on each reader checks its own bytes.
  const std::uint8_t m = d[pos];
  const std::size_t p = pos + 1;
  // The kinds of most fields first, by plain branches: a jump through the table
  // below is mispredicted more often than these.
  if (m == 'h') return byte_array(r, detail::hash_family, d, p);
  if (m == 'u') return unsigned_value(r, d, p);
  switch (m) {
    case 'd': return text(r, Kind::d, d, p);
    case 'a': return text(r, Kind::a, d, p);
    case 'h': return byte_array(r, detail::hash_family, d, p);
    case 'g': return byte_array(r, detail::signature_family, d, p);
    case 'm': return byte_array(r, detail::mac_family, d, p);
    case 'k':
      // A second letter v or s picks another family and is skipped. Otherwise the byte at p is
      // itself the kind letter within the family, so p must not move.
      if (p < d.size() && d[p] == 'v') return byte_array(r, detail::verification_family, d, p + 1);
      if (p < d.size() && d[p] == 's') return byte_array(r, detail::secret_family, d, p + 1);
      return byte_array(r, detail::key_family, d, p);
    case 'u': return unsigned_value(r, d, p);
    case 'i': return signed_value(r, d, p);
    case 'e': return time_value(r, d, p);
    case 'f':
      if (p < d.size() && (d[p] == '5' || d[p] == '6')) {
        return fixed(r, d[p] == '5' ? Kind::f5 : Kind::f6, d, p + 1, d[p] == '5' ? 4 : 8, false);
      }
      return false;
    case 'v': {
      if (p >= d.size()) return false;
      std::size_t at = p + 1;
      std::uint64_t bits = 0;
      if (!ewe_at(d, at, bits)) return false;
      // The length counts bits, rounded up to whole bytes: 12 bits give 1 + 1 = 2. Writing (bits +
      // 7) / 8 instead would wrap near 2^64 and get past the length check below.
      const std::uint64_t n = bits / 8 + (bits % 8 != 0);
      if (left(d, at) < n) return false;
      r = InPlace{Kind::v, at, at + static_cast<std::size_t>(n), 0, d[p]};
      return true;
    }
    case 'o': return ewe_number(r, Kind::o, d, p);
    case 'b': return ewe_number(r, Kind::b, d, p);
    case 'l': return ewe_number(r, Kind::l, d, p);
    case 'z': return ewe_number(r, Kind::z, d, p);
    case 'y': return ewe_number(r, Kind::y, d, p);
    case 'n':
      if (p < d.size() && d[p] >= 'a' && d[p] <= 'z') return false;  // a network kind
      return ewe_number(r, Kind::n, d, p);
    default: return false;
  }
}

#undef QXD_IN_PLACE

}  // namespace

// read_value_in_place, inlined into both its callers.
struct InPlaceReader {
  [[gnu::always_inline]] static bool read(base::ByteView d, std::size_t& pos, ValueView& v) {
    InPlace r;
    // Nothing is written to v or pos before in_place succeeds, so after false a caller can try
    // another reader from the same place.
    if (pos >= d.size() || !in_place(r, d, pos)) return false;
    v.kind_ = r.kind;
    // encoded_ and payload_ are views into d, so those bytes must outlive v. encoded_ starts at
    // the kind letter, which to_value needs to parse the value again.
    v.encoded_ = d.subspan(pos, r.end - pos);
    v.payload_ = d.subspan(r.payload_at, r.end - r.payload_at);
    v.number_ = r.number;
    v.tag_ = r.tag;
    pos = r.end;
    return true;
  }
};

bool read_value_in_place(base::ByteView d, std::size_t& pos, ValueView& v) { return InPlaceReader::read(d, pos, v); }

// Reads a d text as the name and then a value, all or nothing: pos, name and v change only when
// both were read. A name with a byte of 0x80 or above also gives false.
bool read_named_value_in_place(base::ByteView d, std::size_t& pos, std::string_view& name, ValueView& v) {
  InPlace n;
  if (pos >= d.size() || d[pos] != 'd' || !text(n, Kind::d, d, pos + 1)) return false;
  std::size_t at = n.end;
  if (!InPlaceReader::read(d, at, v)) return false;
  name = base::as_chars(d.subspan(n.payload_at, n.end - n.payload_at));
  pos = at;
  return true;
}

QxdResult<ValueView> read_value_view(base::ByteView d, std::size_t& pos) {
  ValueView v;
  if (read_value_in_place(d, pos, v)) return v;
  const std::size_t start = pos;
  auto parsed = QxdType::parse(d, pos);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  v.kind_ = parsed->kind();
  v.encoded_ = d.subspan(start, pos - start);
  // The structure numbers in forms read only by the value reader.
  const Kind k = v.kind_;
  if (k == Kind::o || k == Kind::n || k == Kind::z || k == Kind::y) {
    if (const auto* n = parsed->get_if<std::uint64_t>()) v.number_ = *n;
  } else if (k == Kind::b || k == Kind::l) {
    if (const auto* c = parsed->get_if<Counted>()) v.number_ = c->value;
  }
  // number_ must hold what the in-place path would store, because time() reads both alike: ticks
  // sign-extended to 128 bits, floats as raw bits.
  if (const OrvenTime* t = parsed->get_if<OrvenTime>()) {
    // The signed EWE form of a time: its ticks, as the reader gives them.
    v.tag_ = static_cast<std::uint8_t>(t->backing());
    switch (t->backing()) {
      case OrvenTime::Backing::e5: v.number_ = static_cast<u128>(static_cast<i128>(t->as_e5())); break;
      case OrvenTime::Backing::e6: v.number_ = static_cast<u128>(static_cast<i128>(t->as_e6())); break;
      case OrvenTime::Backing::e7: v.number_ = static_cast<u128>(t->as_e7()); break;
      case OrvenTime::Backing::f5: {
        std::uint32_t u;
        const float f = t->as_f5();
        std::memcpy(&u, &f, 4);
        v.number_ = u;
        break;
      }
      case OrvenTime::Backing::f6: {
        std::uint64_t u;
        const double f = t->as_f6();
        std::memcpy(&u, &f, 8);
        v.number_ = u;
        break;
      }
    }
  }
  return v;
}

// The length is checked before first<32>(), which is undefined on a shorter span.
std::expected<std::span<const std::uint8_t, 32>, ReadFault> ValueView::bytes32(Kind kind) const {
  auto b = bytes(kind);
  if (!b) return std::unexpected(b.error());
  if (b->size() != 32) return std::unexpected(ReadFault::wrong_length);
  return b->first<32>();
}

// Copies the bytes out, so the array can outlive the buffer behind the view. Wrong kind and wrong
// length both become nullopt; bytes32 tells them apart.
std::optional<std::array<std::uint8_t, 32>> bytes32_of(const ValueView& v, Kind kind) {
  auto b = v.bytes32(kind);
  if (!b) return std::nullopt;
  std::array<std::uint8_t, 32> out;
  std::copy(b->begin(), b->end(), out.begin());
  return out;
}

std::expected<std::int64_t, ReadFault> ValueView::signed64() const {
  switch (kind_) {
    case Kind::i3: case Kind::i4: case Kind::i5: case Kind::i6:
      // number_ is sign-extended, so its low 64 bits are the value: an i3 byte 0xFE gives -2.
      return static_cast<std::int64_t>(static_cast<std::uint64_t>(number_));
    case Kind::i7:
      // An i7 is judged by its value, not its width: one holding 5 is returned, one holding 2^63
      // is out of range.
      if (!fits_i64(number_)) return std::unexpected(ReadFault::out_of_range);
      return static_cast<std::int64_t>(static_cast<std::uint64_t>(number_));
    default: return std::unexpected(ReadFault::wrong_kind);
  }
}

std::expected<std::uint64_t, ReadFault> ValueView::count(Kind kind) const {
  // Only the six structure kinds can be counted: asking for u6 on a u6 view still gives
  // wrong_kind.
  const bool structure = kind == Kind::o || kind == Kind::b || kind == Kind::l || kind == Kind::n ||
                         kind == Kind::z || kind == Kind::y;
  if (kind_ != kind || !structure) return std::unexpected(ReadFault::wrong_kind);
  return static_cast<std::uint64_t>(number_);
}

std::expected<OrvenTime, ReadFault> ValueView::time() const {
  if (kind_ != Kind::e) return std::unexpected(ReadFault::wrong_kind);
  const auto bits = static_cast<std::uint64_t>(number_);
  switch (static_cast<OrvenTime::Backing>(tag_)) {
    case OrvenTime::Backing::e5: return OrvenTime::e5(static_cast<std::int32_t>(bits));
    case OrvenTime::Backing::e6: return OrvenTime::e6(static_cast<std::int64_t>(bits));
    case OrvenTime::Backing::e7: return OrvenTime::e7(static_cast<i128>(number_));
    case OrvenTime::Backing::f5: {
      const auto u = static_cast<std::uint32_t>(bits);
      float f;
      std::memcpy(&f, &u, 4);
      return OrvenTime::f5(f);
    }
    case OrvenTime::Backing::f6: {
      double f;
      std::memcpy(&f, &bits, 8);
      return OrvenTime::f6(f);
    }
  }
  return std::unexpected(ReadFault::wrong_kind);
}

QxdType ValueView::to_value() const {
  // encoded_ holds the whole value from its kind letter, so the parse starts at 0. The result is
  // dereferenced unchecked, which relies on the view coming from a successful read.
  std::size_t at = 0;
  return *QxdType::parse(encoded_, at);
}

// The structure kinds o and n are accepted as plain numbers. A u7 is refused by kind, however
// small its value.
std::expected<std::uint64_t, ReadFault> read_u64_or_count(const ValueView& v) {
  switch (v.kind()) {
    case Kind::o: case Kind::n: return v.count(v.kind());
    case Kind::u7: return std::unexpected(ReadFault::wrong_kind);
    default: return v.unsigned64();
  }
}

std::expected<std::int64_t, ReadFault> read_i64_or_unsigned(const ValueView& v) {
  if (v.kind() == Kind::i7) return std::unexpected(ReadFault::wrong_kind);
  if (auto s = v.signed64(); s || s.error() != ReadFault::wrong_kind) return s;
  auto u = read_u64_or_count(v);
  if (!u) return std::unexpected(u.error());
  // Numbers of 2^63 and above have no signed 64-bit form and would turn negative in the cast.
  if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(ReadFault::out_of_range);
  }
  return static_cast<std::int64_t>(*u);
}

std::expected<std::uint8_t, ReadFault> read_byte(const ValueView& v) {
  if (v.kind() != Kind::u0 && v.kind() != Kind::u3) return std::unexpected(ReadFault::wrong_kind);
  // The kind test above is what lets the result be dereferenced: u0 gives 0 or 1, u3 gives 0 to
  // 255.
  return static_cast<std::uint8_t>(*v.unsigned64());
}

// Integers are taken as e6 ticks, whatever their width; floats keep their own backing, f5 or f6.
// u0, u7 and i7 are refused with wrong_kind.
std::expected<OrvenTime, ReadFault> read_time_from_number(const ValueView& v) {
  switch (v.kind()) {
    case Kind::e: return v.time();
    case Kind::u3: case Kind::u4: case Kind::u5: case Kind::u6:
      return OrvenTime::e6(static_cast<std::int64_t>(*v.unsigned64()));
    case Kind::i3: case Kind::i4: case Kind::i5: case Kind::i6: return OrvenTime::e6(*v.signed64());
    case Kind::f5: case Kind::f6: {
      std::uint64_t bits = 0;
      // Payload bytes are big-endian, so the first ends up highest: 3F 80 00 00 gives 0x3F800000,
      // which is 1.0f.
      for (std::uint8_t b : v.payload()) bits = (bits << 8) | b;
      if (v.kind() == Kind::f6) {
        double f;
        std::memcpy(&f, &bits, 8);
        return OrvenTime::f6(f);
      }
      const auto u = static_cast<std::uint32_t>(bits);
      float f;
      std::memcpy(&f, &u, 4);
      return OrvenTime::f5(f);
    }
    default: return std::unexpected(ReadFault::wrong_kind);
  }
}

}  // namespace qxd
