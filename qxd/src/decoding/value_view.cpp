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

namespace qxd {

namespace {

std::size_t left(base::ByteView d, std::size_t pos) { return pos < d.size() ? d.size() - pos : 0; }

u128 load_be(const std::uint8_t* p, std::size_t w) {
  u128 v = 0;
  for (std::size_t i = 0; i < w; ++i) v = (v << 8) | p[i];
  return v;
}

// Sign-extended to 128 bits.
u128 signed_bits(const std::uint8_t* p, std::size_t w) {
  u128 v = load_be(p, w);
  if (w < 16 && (p[0] & 0x80)) v |= ~static_cast<u128>(0) << (8 * w);
  return v;
}

std::size_t width_of(std::uint8_t digit) { return std::size_t{1} << (digit - '3'); }

bool fits_i64(u128 bits) {
  const auto v = static_cast<i128>(bits);
  return v >= std::numeric_limits<std::int64_t>::min() && v <= std::numeric_limits<std::int64_t>::max();
}

// What a read in place found: the kind, where its payload lies (it ends where the
// value does), the number it holds. Nothing when the value must go through the
// value reader.
struct InPlace {
  Kind kind;
  std::size_t payload_at = 0;
  std::size_t end = 0;
  u128 number = 0;
  std::uint8_t tag = 0;
};

std::optional<InPlace> fixed(Kind kind, base::ByteView d, std::size_t at, std::size_t width, bool is_signed,
                             std::uint8_t tag = 0) {
  if (left(d, at) < width) return std::nullopt;
  const u128 n = is_signed ? signed_bits(d.data() + at, width) : load_be(d.data() + at, width);
  return InPlace{kind, at, at + width, n, tag};
}

std::optional<InPlace> ewe_number(Kind kind, base::ByteView d, std::size_t at) {
  std::size_t p = at;
  auto n = read_ewe(d, p);
  if (!n) return std::nullopt;
  return InPlace{kind, p, p, *n};
}

std::optional<InPlace> byte_array(const detail::Family& family, base::ByteView d, std::size_t p) {
  if (p >= d.size() || d[p] >= 128) return std::nullopt;
  const std::uint8_t k = family.kinds[d[p++]];
  if (k == detail::no_kind) return std::nullopt;
  auto len = read_ewe(d, p);
  if (!len) return std::nullopt;
  const std::uint64_t n = *len + 1;  // the empty array's length wraps to 0
  if (left(d, p) < n) return std::nullopt;
  return InPlace{static_cast<Kind>(k), p, p + static_cast<std::size_t>(n)};
}

std::optional<InPlace> unsigned_value(base::ByteView d, std::size_t p) {
  if (p >= d.size()) return std::nullopt;
  const std::uint8_t b = d[p];
  if (b == 0x00 || b == 0xFF) return InPlace{Kind::u0, p, p + 1, b == 0xFF ? 1u : 0u};
  if (b == '0') {
    if (p + 1 >= d.size() || (d[p + 1] != 0x00 && d[p + 1] != 0xFF)) return std::nullopt;
    return InPlace{Kind::u0, p + 1, p + 2, d[p + 1] == 0xFF ? 1u : 0u};
  }
  if (b < '3' || b > '7') return std::nullopt;
  static constexpr Kind kinds[] = {Kind::u3, Kind::u4, Kind::u5, Kind::u6, Kind::u7};
  return fixed(kinds[b - '3'], d, p + 1, width_of(b), false);
}

std::optional<InPlace> signed_value(base::ByteView d, std::size_t p) {
  if (p >= d.size() || d[p] < '3' || d[p] > '7') return std::nullopt;
  static constexpr Kind kinds[] = {Kind::i3, Kind::i4, Kind::i5, Kind::i6, Kind::i7};
  return fixed(kinds[d[p] - '3'], d, p + 1, width_of(d[p]), true);
}

std::optional<InPlace> time_value(base::ByteView d, std::size_t p) {
  if (p >= d.size()) return std::nullopt;
  const std::uint8_t b = d[p];
  using B = OrvenTime::Backing;
  if (b >= '5' && b <= '7') {
    const auto backing = static_cast<std::uint8_t>(b == '5' ? B::e5 : b == '6' ? B::e6 : B::e7);
    return fixed(Kind::e, d, p + 1, width_of(b), true, backing);
  }
  if (b == 'f' && p + 1 < d.size() && (d[p + 1] == '5' || d[p + 1] == '6')) {
    const bool wide = d[p + 1] == '6';
    return fixed(Kind::e, d, p + 2, wide ? 8 : 4, false, static_cast<std::uint8_t>(wide ? B::f6 : B::f5));
  }
  if (b == 'u') {
    auto n = ewe_number(Kind::e, d, p + 1);
    if (!n) return std::nullopt;
    // Numbers of 2^63 and above keep their 64 bits as the signed tick count.
    n->number = static_cast<u128>(static_cast<i128>(static_cast<std::int64_t>(static_cast<std::uint64_t>(n->number))));
    n->tag = static_cast<std::uint8_t>(B::e6);
    return n;
  }
  return std::nullopt;  // the signed EWE form, and every fault
}

std::optional<InPlace> in_place(base::ByteView d, std::size_t pos) {
  const std::uint8_t m = d[pos];
  const std::size_t p = pos + 1;
  switch (m) {
    case 'd':
    case 'a': {
      std::size_t at = p;
      auto text = read_ascii_text(d, at, m == 'd');
      if (!text) return std::nullopt;
      return InPlace{m == 'd' ? Kind::d : Kind::a, at - text->size(), at};
    }
    case 'h': return byte_array(detail::hash_family, d, p);
    case 'g': return byte_array(detail::signature_family, d, p);
    case 'm': return byte_array(detail::mac_family, d, p);
    case 'k':
      if (p < d.size() && d[p] == 'v') return byte_array(detail::verification_family, d, p + 1);
      if (p < d.size() && d[p] == 's') return byte_array(detail::secret_family, d, p + 1);
      return byte_array(detail::key_family, d, p);
    case 'u': return unsigned_value(d, p);
    case 'i': return signed_value(d, p);
    case 'e': return time_value(d, p);
    case 'f':
      if (p < d.size() && (d[p] == '5' || d[p] == '6')) {
        return fixed(d[p] == '5' ? Kind::f5 : Kind::f6, d, p + 1, d[p] == '5' ? 4 : 8, false);
      }
      return std::nullopt;
    case 'v': {
      if (p >= d.size()) return std::nullopt;
      std::size_t at = p + 1;
      auto bits = read_ewe(d, at);
      if (!bits) return std::nullopt;
      const std::uint64_t n = *bits / 8 + (*bits % 8 != 0);
      if (left(d, at) < n) return std::nullopt;
      return InPlace{Kind::v, at, at + static_cast<std::size_t>(n), 0, d[p]};
    }
    case 'o': return ewe_number(Kind::o, d, p);
    case 'b': return ewe_number(Kind::b, d, p);
    case 'l': return ewe_number(Kind::l, d, p);
    case 'z': return ewe_number(Kind::z, d, p);
    case 'y': return ewe_number(Kind::y, d, p);
    case 'n':
      if (p < d.size() && d[p] >= 'a' && d[p] <= 'z') return std::nullopt;  // a network kind
      return ewe_number(Kind::n, d, p);
    default: return std::nullopt;
  }
}

}  // namespace

QxdResult<ValueView> read_value_view(base::ByteView d, std::size_t& pos) {
  ValueView v;
  if (pos < d.size()) {
    if (auto r = in_place(d, pos)) {
      v.kind_ = r->kind;
      v.encoded_ = d.subspan(pos, r->end - pos);
      v.payload_ = d.subspan(r->payload_at, r->end - r->payload_at);
      v.number_ = r->number;
      v.tag_ = r->tag;
      pos = r->end;
      return v;
    }
  }
  const std::size_t start = pos;
  auto parsed = QxdType::parse(d, pos);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  v.kind_ = parsed->kind();
  v.encoded_ = d.subspan(start, pos - start);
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

std::expected<base::ByteView, ReadFault> ValueView::bytes(Kind kind) const {
  if (kind_ != kind || kind_shape(kind) != Shape::bytes) return std::unexpected(ReadFault::wrong_kind);
  return payload_;
}

std::expected<std::span<const std::uint8_t, 32>, ReadFault> ValueView::bytes32(Kind kind) const {
  auto b = bytes(kind);
  if (!b) return std::unexpected(b.error());
  if (b->size() != 32) return std::unexpected(ReadFault::wrong_length);
  return b->first<32>();
}

std::expected<std::uint64_t, ReadFault> ValueView::unsigned64() const {
  switch (kind_) {
    case Kind::u0: case Kind::u3: case Kind::u4: case Kind::u5: case Kind::u6:
      return static_cast<std::uint64_t>(number_);
    case Kind::u7:
      if (number_ >> 64 != 0) return std::unexpected(ReadFault::out_of_range);
      return static_cast<std::uint64_t>(number_);
    default: return std::unexpected(ReadFault::wrong_kind);
  }
}

std::expected<std::int64_t, ReadFault> ValueView::signed64() const {
  switch (kind_) {
    case Kind::i3: case Kind::i4: case Kind::i5: case Kind::i6:
      return static_cast<std::int64_t>(static_cast<std::uint64_t>(number_));
    case Kind::i7:
      if (!fits_i64(number_)) return std::unexpected(ReadFault::out_of_range);
      return static_cast<std::int64_t>(static_cast<std::uint64_t>(number_));
    default: return std::unexpected(ReadFault::wrong_kind);
  }
}

std::expected<std::uint64_t, ReadFault> ValueView::count(Kind kind) const {
  const bool structure = kind == Kind::o || kind == Kind::b || kind == Kind::l || kind == Kind::n ||
                         kind == Kind::z || kind == Kind::y;
  if (kind_ != kind || !structure) return std::unexpected(ReadFault::wrong_kind);
  return static_cast<std::uint64_t>(number_);
}

std::expected<WrappedView, ReadFault> ValueView::wrapped() const {
  if (kind_ != Kind::v) return std::unexpected(ReadFault::wrong_kind);
  return WrappedView{tag_, payload_};
}

std::expected<std::string_view, ReadFault> ValueView::text() const {
  if (kind_ != Kind::d && kind_ != Kind::a) return std::unexpected(ReadFault::wrong_kind);
  return base::as_chars(payload_);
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
  std::size_t at = 0;
  return *QxdType::parse(encoded_, at);
}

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
  if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(ReadFault::out_of_range);
  }
  return static_cast<std::int64_t>(*u);
}

std::expected<std::uint8_t, ReadFault> read_byte(const ValueView& v) {
  if (v.kind() != Kind::u0 && v.kind() != Kind::u3) return std::unexpected(ReadFault::wrong_kind);
  return static_cast<std::uint8_t>(*v.unsigned64());
}

std::expected<OrvenTime, ReadFault> read_time_from_number(const ValueView& v) {
  switch (v.kind()) {
    case Kind::e: return v.time();
    case Kind::u3: case Kind::u4: case Kind::u5: case Kind::u6:
      return OrvenTime::e6(static_cast<std::int64_t>(*v.unsigned64()));
    case Kind::i3: case Kind::i4: case Kind::i5: case Kind::i6: return OrvenTime::e6(*v.signed64());
    case Kind::f5: case Kind::f6: {
      std::uint64_t bits = 0;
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
