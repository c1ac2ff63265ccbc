// QxdType::encode: marker, then payload, for every kind.

#include <cstring>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "qxd/encode.hpp"
#include "qxd/ewe.hpp"
#include "qxd/text_codebook.hpp"
#include "qxd/value.hpp"

namespace qxd {

namespace {

// Markers are one to three letters: pushed one by one, which beats a range insert.
void put_marker(Bytes& out, std::string_view m) {
  for (char c : m) out.push_back(static_cast<std::uint8_t>(c));
}

// The type of the argument fixes the width on the wire, so callers cast before the call: a
// uint16_t of 0x0102 appends 01 02, while the same number as a uint32_t appends 00 00 01 02.
template <class T>
void put_be(Bytes& out, T v) {
  // An offset is kept, not a pointer, because the resize may move the buffer.
  std::size_t pos = out.size();
  out.resize(pos + sizeof(T));
  std::uint8_t* p = out.data() + pos;
  // The loop below goes through a 64-bit cast, which would drop the upper half of a 128-bit value,
  // so that width is written as two halves, high half first.
  if constexpr (sizeof(T) == 16) {
    auto u = static_cast<u128>(v);
    base::store_u64_be(p, static_cast<std::uint64_t>(u >> 64));
    base::store_u64_be(p + 8, static_cast<std::uint64_t>(u));
  } else {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      // For a 4-byte type the shifts are 24, 16, 8 and 0, which puts the most significant byte
      // first on a host of either byte order.
      p[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * (sizeof(T) - 1 - i)));
    }
  }
}

// The float goes out as its bit pattern, not as a converted number: 1.0f gives 3F 80 00 00, and
// negative zero keeps its sign.
void put_f32(Bytes& out, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  put_be(out, u);
}
void put_f64(Bytes& out, double f) {
  std::uint64_t u;
  std::memcpy(&u, &f, 8);
  put_be(out, u);
}

void put_bytes(Bytes& out, ByteView b) { out.insert(out.end(), b.begin(), b.end()); }
// No length is written, so the zero byte is the sole end mark and s must not hold a zero itself.
void put_text0(Bytes& out, std::string_view s) {
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

// Wide elements, converted in one forward pass into a pre-sized tail.
template <class T, std::size_t W, class Store>
void put_wide(Bytes& out, const std::vector<T>& v, Store store) {
  std::size_t pos = out.size();
  // W is the wire size of one element and must equal what `store` writes: three floats with W = 4
  // make a 12-byte tail. An empty vector adds nothing.
  out.resize(pos + W * v.size());
  std::uint8_t* p = out.data() + pos;
  for (const T& x : v) {
    store(p, x);
    p += W;
  }
}

void store_f32(std::uint8_t* p, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  base::store_u32_be(p, u);
}
void store_f64(std::uint8_t* p, double f) {
  std::uint64_t u;
  std::memcpy(&u, &f, 8);
  base::store_u64_be(p, u);
}
// High half first, the same layout that put_be gives a 16-byte value.
void store_u128(std::uint8_t* p, u128 v) {
  base::store_u64_be(p, static_cast<std::uint64_t>(v >> 64));
  base::store_u64_be(p + 8, static_cast<std::uint64_t>(v));
}

void put_head_marker(Bytes& out, ElementType t) { put_marker(out, element_info(t).marker); }

void put_bit_packed(Bytes& out, const BitPackedTensor& t) { append_bit_packed(out, t.bit_depth, t.shape, t.data); }

}  // namespace

// Layout: 'p', the rank, the depth byte, each dimension, then the packed data. The size checks
// come before the first push, so a bad tensor is caught before any of it is in the output.
void append_bit_packed(Bytes& out, std::uint8_t bit_depth, const Shape64& shape, ByteView data) {
  // A rank-0 tensor (which a document may carry) is one element; its layout is well defined.
  auto elements = shape_element_count(shape);
  if (!elements) base::fatal("bit-packed tensor shape overflows the address space: " + elements.error());
  // A depth of 256 does not fit in one byte, so 0 stands for it. Only this calculation uses the
  // widened value; the byte written below is the original one.
  std::uint64_t depth = bit_depth == 0 ? 256 : bit_depth;
  std::uint64_t bits = 0;
  // The element count can fit in 64 bits when the bit count does not: 2^60 elements of 16 bits
  // make 2^64.
  if (__builtin_mul_overflow(*elements, depth, &bits)) {
    base::fatal("bit-packed tensor bit length overflows the address space");
  }
  // Rounds up to whole bytes without first adding 7, which could wrap near the top of the range.
  // Three elements of 3 bits are 9 bits, so 1 + 1 = 2 bytes.
  std::uint64_t expected = bits / 8 + (bits % 8 != 0);
  // The data gets no length of its own on the wire. Its size has to follow from the shape and
  // depth, or whatever comes after it would be read from the wrong place.
  if (data.size() != expected) {
    base::fatal(base::format("Bitpacked tensor data length {} doesn't match expected {} bytes for {} elements",
                             data.size(), expected, *elements));
  }
  out.push_back('p');
  append_ewe(out, shape.size());
  out.push_back(bit_depth);
  for (auto d : shape) append_ewe(out, d);
  put_bytes(out, data);
}

// Replaces the failure of checked_element_count with a message that names the shape, which a
// caller such as append_bit_packed can put its own prefix on.
std::expected<std::uint64_t, std::string> shape_element_count(const Shape64& shape) {
  auto n = checked_element_count(shape);
  if (!n) return std::unexpected(base::format("shape {} overflows the address space", shape_text(shape)));
  return *n;
}

// Writes element data only; the caller must already have written the element marker and the count
// or shape. The order of the branches matters: Bit, the floats and the complex types are matched
// by type before the tests on size, which would otherwise convert a float to an integer by value
// instead of keeping its bits.
void append_elements(Bytes& out, const ElementList& data) {
  std::visit(
      [&](const auto& v) {
        using T = typename std::decay_t<decltype(v)>::value_type;
        if constexpr (std::is_same_v<T, Bit>) {
          std::size_t pos = out.size();
          // Eight elements share a byte, rounded up, so 10 take 2 bytes. The tail has to start as
          // zeros because the loop only sets bits; unused low bits of the last byte stay 0.
          out.resize(pos + (v.size() + 7) / 8, 0);
          std::uint8_t* p = out.data() + pos;
          for (std::size_t k = 0; k < v.size(); ++k) {
            // The first element takes the top bit: k = 9 sets 0x40 in the second byte. A nonzero
            // `byte` of whatever value counts as one.
            if (v[k].byte != 0) p[k / 8] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
          }
        } else if constexpr (sizeof(T) == 1) {
          std::size_t pos = out.size();
          out.resize(pos + v.size());
          // data() of an empty vector may be null, which memcpy must not be given even for a
          // length of 0.
          if (!v.empty()) std::memcpy(out.data() + pos, v.data(), v.size());
        } else if constexpr (std::is_same_v<T, float>) {
          put_wide<T, 4>(out, v, store_f32);
        } else if constexpr (std::is_same_v<T, double>) {
          put_wide<T, 8>(out, v, store_f64);
        } else if constexpr (std::is_same_v<T, Complex<float>>) {
          // The real part comes first, then the imaginary part, each big-endian on its own.
          put_wide<T, 8>(out, v, [](std::uint8_t* p, const T& c) {
            store_f32(p, c.re);
            store_f32(p + 4, c.im);
          });
        } else if constexpr (std::is_same_v<T, Complex<double>>) {
          put_wide<T, 16>(out, v, [](std::uint8_t* p, const T& c) {
            store_f64(p, c.re);
            store_f64(p + 8, c.im);
          });
        } else if constexpr (sizeof(T) == 16) {
          // The cast to u128 keeps the two's complement bits of a signed element.
          put_wide<T, 16>(out, v, [](std::uint8_t* p, T x) { store_u128(p, static_cast<u128>(x)); });
        } else if constexpr (sizeof(T) == 2) {
          put_wide<T, 2>(out, v, [](std::uint8_t* p, T x) { base::store_u16_be(p, static_cast<std::uint16_t>(x)); });
        } else if constexpr (sizeof(T) == 4) {
          put_wide<T, 4>(out, v, [](std::uint8_t* p, T x) { base::store_u32_be(p, static_cast<std::uint32_t>(x)); });
        } else {
          // Whatever reaches this branch is written as 8 bytes, so an element type of another
          // width needs a branch of its own above.
          put_wide<T, 8>(out, v, [](std::uint8_t* p, T x) { base::store_u64_be(p, static_cast<std::uint64_t>(x)); });
        }
      },
      data);
}

// A presence mask goes first, then the parts that are present, in mask order. With line1, city and
// country set, the mask is 1 + 4 + 32 = 0x25.
void append_wa_address(Bytes& out, const WaAddress& a) {
  // The order here fixes both the mask bits and the order of the texts, so changing it changes the
  // format.
  const std::optional<std::string>* texts[] = {&a.line1, &a.line2, &a.city, &a.region, &a.postal_code};
  std::uint8_t mask = 0;
  for (int i = 0; i < 5; ++i) {
    // Presence is tested, not length: a text that is set but empty gets its bit and a lone zero
    // byte, which keeps it distinct from an absent one.
    if (texts[i]->has_value()) mask |= static_cast<std::uint8_t>(1u << i);
  }
  if (a.country) mask |= 32;
  out.push_back(mask);
  for (auto* t : texts) {
    if (t->has_value()) put_text0(out, **t);
  }
  // Unlike the texts, the country has no terminator.
  if (a.country) put_bytes(out, *a.country);
}

Bytes encode_wa_address(const WaAddress& a) {
  Bytes out;
  append_wa_address(out, a);
  return out;
}

void append_x_value(Bytes& out, std::string_view text) {
  put_marker(out, kind_info(Kind::x).marker);
  append_text_value(out, text);
}

// Writes the address bytes and then the port, with no marker and nothing to say which address
// alternative was held.
Bytes encode_socket_addr(const SocketAddress& a) {
  Bytes out;
  std::visit([&](const auto& ip) { put_bytes(out, ip); }, a.ip);
  put_be(out, a.port);
  return out;
}

// Appends to `out` without clearing it. The kind gives the shape, and the shape names the payload
// alternative to fetch, so the two must agree: std::get throws on a mismatch, by which time a
// marker may already have been appended.
void QxdType::encode_into(Bytes& out) const {
  const Kind k = kind_;
  const auto& p = payload_;
  switch (kind_shape(k)) {
    case Shape::unit:
      put_marker(out, qxd::kind_name(k));
      return;
    case Shape::flag:
      // Flags share the 'u' marker with integers. The next byte tells them apart, since an EWE
      // begins with a digit from '3' to '6' and never with FF or 00.
      out.push_back('u');
      out.push_back(std::get<bool>(p) ? 0xFF : 0x00);
      return;
    case Shape::unsigned64: {
      std::uint64_t v = std::get<std::uint64_t>(p);
      put_marker(out, kind_info(k).marker);
      switch (integer_width(k)) {
        // Width 0 means the kind has no fixed size, so the value goes out as an EWE: 300 becomes
        // '4' 01 2C.
        case 0: append_ewe(out, v); return;  // o, n, z, y
        case 1: out.push_back(static_cast<std::uint8_t>(v)); return;
        case 2: put_be(out, static_cast<std::uint16_t>(v)); return;
        case 4: put_be(out, static_cast<std::uint32_t>(v)); return;
        default: put_be(out, v); return;
      }
    }
    case Shape::counted: {
      const auto& c = std::get<Counted>(p);
      // append_inclusive_ewe writes the 'u' itself, so this case must return before put_marker or
      // the marker would appear twice.
      if (k == Kind::u && c.inclusive) {
        append_inclusive_ewe(out, c.value);
        return;
      }
      put_marker(out, kind_info(k).marker);
      append_ewe(out, c.value);
      return;
    }
    case Shape::signed64: {
      std::int64_t v = std::get<std::int64_t>(p);
      put_marker(out, kind_info(k).marker);
      switch (integer_width(k)) {
        case 0: append_signed_ewe(out, v); return;
        case 1: out.push_back(static_cast<std::uint8_t>(v)); return;
        case 2: put_be(out, static_cast<std::uint16_t>(v)); return;
        case 4: put_be(out, static_cast<std::uint32_t>(v)); return;
        default: put_be(out, static_cast<std::uint64_t>(v)); return;
      }
    }
    case Shape::unsigned128:
      put_marker(out, "u7");
      put_be(out, std::get<u128>(p));
      return;
    case Shape::signed128:
      put_marker(out, "i7");
      // The cast keeps the two's complement bits, so -1 becomes sixteen FF bytes.
      put_be(out, static_cast<u128>(std::get<i128>(p)));
      return;
    case Shape::float32:
      put_marker(out, kind_info(k).marker);
      put_f32(out, std::get<float>(p));
      return;
    case Shape::float64:
      put_marker(out, "f6");
      put_f64(out, std::get<double>(p));
      return;
    case Shape::complex32: {
      const auto& c = std::get<Complex<float>>(p);
      put_marker(out, "j5");
      put_f32(out, c.re);
      put_f32(out, c.im);
      return;
    }
    case Shape::complex64: {
      const auto& c = std::get<Complex<double>>(p);
      put_marker(out, "j6");
      put_f64(out, c.re);
      put_f64(out, c.im);
      return;
    }
    case Shape::text: {
      const auto& s = std::get<std::string>(p);
      if (k == Kind::x) {
        append_x_value(out, s);
        return;
      }
      put_marker(out, kind_info(k).marker);
      // These two kinds carry a byte length and can hold zero bytes; the others rely on a
      // terminator.
      if (k == Kind::d || k == Kind::a) {
        append_ewe(out, s.size());
        put_bytes(out, base::as_bytes(s));
      } else {
        put_text0(out, s);  // nh, nu, nn
      }
      return;
    }
    case Shape::net_address: {
      // The port is always written, 00 00 for none, so what follows is never
      // taken for a port.
      const auto& a = std::get<NetAddress>(p);
      put_marker(out, "na");
      out.push_back(a.scheme);
      put_text0(out, a.host);
      put_be(out, a.port.value_or(0));
      return;
    }
    case Shape::text_number: {
      const auto& t = std::get<TextNumber>(p);
      put_marker(out, kind_info(k).marker);
      put_text0(out, t.text);
      // Kind nc has room for one byte of the number; the other kinds write it at its full width.
      if (k == Kind::nc) out.push_back(static_cast<std::uint8_t>(t.number));
      else put_be(out, t.number);
      return;
    }
    case Shape::octets:
      put_marker(out, kind_info(k).marker);
      // The count follows from the kind, so it is not written. The same holds for the shorts and
      // floats below.
      put_bytes(out, ByteView(std::get<Octets>(p).bytes.data(), fixed_count(k)));
      return;
    case Shape::bytes: {
      const auto& b = std::get<Bytes>(p);
      put_marker(out, kind_info(k).marker);
      append_inclusive_length(out, b.size());
      put_bytes(out, b);
      return;
    }
    case Shape::shorts:
      put_marker(out, kind_info(k).marker);
      for (std::size_t i = 0; i < fixed_count(k); ++i) put_be(out, std::get<Shorts>(p).values[i]);
      return;
    case Shape::floats:
      put_marker(out, kind_info(k).marker);
      for (std::size_t i = 0; i < fixed_count(k); ++i) put_f32(out, std::get<Floats>(p).values[i]);
      return;
    case Shape::time: {
      const auto& t = std::get<OrvenTime>(p);
      // A time is written in the form it is held in, without conversion, so the same instant held
      // in two backings gives different bytes.
      switch (t.backing()) {
        case OrvenTime::Backing::e5: put_marker(out, "e5"); put_be(out, static_cast<std::uint32_t>(t.as_e5())); return;
        case OrvenTime::Backing::e6: put_marker(out, "e6"); put_be(out, static_cast<std::uint64_t>(t.as_e6())); return;
        case OrvenTime::Backing::e7: put_marker(out, "e7"); put_be(out, static_cast<u128>(t.as_e7())); return;
        case OrvenTime::Backing::f5: put_marker(out, "ef5"); put_f32(out, t.as_f5()); return;
        case OrvenTime::Backing::f6: put_marker(out, "ef6"); put_f64(out, t.as_f6()); return;
      }
      return;
    }
    case Shape::world_coord:
      put_marker(out, "w6");
      put_be(out, std::get<WorldCoord>(p).wire);
      return;
    case Shape::world_cell:
      put_marker(out, "wm6");
      put_be(out, std::get<WorldCell>(p).wire);
      return;
    case Shape::wa_address:
      put_marker(out, "wa");
      append_wa_address(out, *std::get<Boxed<WaAddress>>(p));
      return;
    case Shape::vector: {
      const auto& v = std::get<Vector>(p);
      put_marker(out, "tn");
      append_ewe(out, element_count(v.data));
      put_head_marker(out, v.element_type());
      append_elements(out, v.data);
      return;
    }
    case Shape::wrapped: {
      const auto& w = std::get<Wrapped>(p);
      out.push_back('v');
      out.push_back(w.algorithm);
      // The length is in bits: 64 bytes are written as 512, that is '4' 02 00.
      append_ewe(out, 8 * static_cast<std::uint64_t>(w.bytes.size()));
      put_bytes(out, w.bytes);
      return;
    }
    case Shape::colour_data: {
      const auto& c = std::get<ColourData>(p);
      out.push_back('r');
      // One character holds the value: 0 to 9 as digits, 10 and up as letters from 'A', so 12
      // becomes 'C'.
      out.push_back(static_cast<std::uint8_t>(c.first < 10 ? '0' + c.first : 'A' + (c.first - 10)));
      // There is no letter form here, so `second` gives a digit only from 0 to 9.
      out.push_back(static_cast<std::uint8_t>('0' + c.second));
      put_bytes(out, c.bytes);
      return;
    }
    case Shape::colour_matrix: {
      const ColourMatrix& m = *std::get<Boxed<ColourMatrix>>(p);
      put_marker(out, "rm");
      append_ewe(out, m.first);
      append_ewe(out, m.second);
      for (float f : m.values) put_f32(out, f);
      put_f32(out, m.last);
      return;
    }
    case Shape::tensor: {
      const Tensor& t = *std::get<Boxed<Tensor>>(p);
      // A one-dimensional integer tensor takes the same form as a vector, with the count in place
      // of rank and dimension. Shape {3} of integers starts "tn" '3' 03, then the element marker;
      // shape {3} of floats starts 't' '3' 01, the marker, then '3' 03.
      if (is_integer_element(t.element_type()) && t.shape().size() == 1) {
        put_marker(out, "tn");
        append_ewe(out, element_count(t.data()));
      } else {
        out.push_back('t');
        append_ewe(out, t.shape().size());
      }
      put_head_marker(out, t.element_type());
      // This must stay the exact opposite of the test above: in the "tn" form the count has
      // already given the one dimension.
      if (!(is_integer_element(t.element_type()) && t.shape().size() == 1)) {
        for (auto d : t.shape()) append_ewe(out, d);
      }
      append_elements(out, t.data());
      return;
    }
    case Shape::strided: {
      const StridedTensor& t = *std::get<Boxed<StridedTensor>>(p);
      out.push_back('q');
      append_ewe(out, t.shape().size());
      put_head_marker(out, t.element_type());
      for (auto d : t.shape()) append_ewe(out, d);
      // The strides have no count of their own, so there must be as many as there are dimensions.
      for (auto s : t.stride()) append_ewe(out, s);
      append_elements(out, t.data());
      return;
    }
    case Shape::bit_packed:
      put_bit_packed(out, *std::get<Boxed<BitPackedTensor>>(p));
      return;
    case Shape::opcode: {
      const auto& o = std::get<Opcode>(p);
      out.push_back('{');
      out.push_back(o.first);
      out.push_back(o.second);
      out.push_back('}');
      return;
    }
  }
}

Bytes QxdType::encode() const {
  Bytes out;
  encode_into(out);
  return out;
}

}  // namespace qxd
