// Vector, tensor, strided and bit-packed tensor readers: the head, then the
// element data, whose size is checked against the buffer before any storage is
// reserved.

#include "decoding/tensor_reader.hpp"

#include <cstring>

#include "base/format.hpp"
#include "qxd/debug_text.hpp"
#include "decoding/read_steps.hpp"

namespace qxd {

namespace {

using detail::ch;
using detail::left;

using Result = QxdResult<QxdType>;

// Selects the wording of errors, and whether circle and scalar letters are reported as unsupported
// (tensors) or as plain invalid (vectors). It does not affect how elements are decoded.
enum class Family { vector, tensor, strided };

// Bytes taken by n elements, or nothing when that does not fit 64 bits.
std::optional<std::uint64_t> data_size(ElementType t, std::uint64_t n) {
  // Bits are packed eight to a byte with the last byte padded, so 9 elements take 2 bytes.
  // Dividing first avoids the wrap that adding 7 could cause near 2^64.
  if (t == ElementType::u0) return n / 8 + (n % 8 != 0);
  std::uint64_t w = element_info(t).bits / 8;
  std::uint64_t out;
  // The count comes from the data, so the product can pass 64 bits. A wrapped product could look
  // small enough to fit the buffer, so overflow has to be reported separately.
  if (__builtin_mul_overflow(n, w, &out)) return std::nullopt;
  return out;
}

// Turns one big-endian element into host form. The floating and complex types must be tested
// before the sizes, because a float is also 4 bytes wide and would otherwise be converted as an
// integer by value instead of by bits.
template <class T>
T decode_one(const std::uint8_t* p) {
  if constexpr (std::is_same_v<T, float>) {
    std::uint32_t u = base::load_u32_be(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  } else if constexpr (std::is_same_v<T, double>) {
    std::uint64_t u = base::load_u64_be(p);
    double f;
    std::memcpy(&f, &u, 8);
    return f;
  } else if constexpr (std::is_same_v<T, Complex<float>>) {
    return {decode_one<float>(p), decode_one<float>(p + 4)};
  } else if constexpr (std::is_same_v<T, Complex<double>>) {
    return {decode_one<double>(p), decode_one<double>(p + 8)};
  } else if constexpr (sizeof(T) == 16) {
    // The high half comes first in the data, so it is shifted up by 64 bits.
    u128 v = (static_cast<u128>(base::load_u64_be(p)) << 64) | base::load_u64_be(p + 8);
    return static_cast<T>(v);
  } else if constexpr (sizeof(T) == 8) {
    return static_cast<T>(base::load_u64_be(p));
  } else if constexpr (sizeof(T) == 4) {
    return static_cast<T>(base::load_u32_be(p));
  } else if constexpr (sizeof(T) == 2) {
    return static_cast<T>(base::load_u16_be(p));
  } else {
    return static_cast<T>(*p);
  }
}

// Decodes n elements (already known to fit) at p.
template <std::size_t I>
ElementList decode_elements(const std::uint8_t* p, std::size_t n) {
  using T = typename std::variant_alternative_t<I, ElementList>::value_type;
  std::vector<T> v;
  if constexpr (std::is_same_v<T, Bit>) {
    v.resize(n);
    // The first element is the top bit of the first byte. Element 9 is in byte 9 / 8 = 1 at shift
    // 7 - 1 = 6.
    for (std::size_t k = 0; k < n; ++k) v[k] = Bit(((p[k / 8] >> (7 - k % 8)) & 1) != 0);
  } else if constexpr (sizeof(T) == 1) {
    v.resize(n);
    // Single bytes have no byte order, so they are copied in one go. The test for n avoids calling
    // memcpy with a pointer that may be null when there are no elements.
    if (n) std::memcpy(v.data(), p, n);
  } else {
    // The step between elements is their width in the data, spelled out for complex numbers and
    // not taken from the in-memory size.
    constexpr std::size_t w = std::is_same_v<T, Complex<float>> ? 8 : std::is_same_v<T, Complex<double>> ? 16 : sizeof(T);
    v.resize(n);
    T* out = v.data();
    for (std::size_t k = 0; k < n; ++k) out[k] = decode_one<T>(p + k * w);
  }
  return ElementList(std::in_place_index<I>, std::move(v));
}

// Turns the run-time type into a compile-time index: the fold compares t with each index in turn
// and decodes only for the one that matches.
ElementList decode_by_type(ElementType t, const std::uint8_t* p, std::size_t n) {
  ElementList out;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((static_cast<std::size_t>(t) == I ? (void)(out = decode_elements<I>(p, n)) : (void)0), ...);
  }(std::make_index_sequence<element_type_count>{});
  return out;
}

// The element data of n elements at pos, or the family's not-enough-data error.
QxdResult<ElementList> read_elements(Family fam, ElementType t, base::ByteView d, std::size_t& pos,
                                     std::uint64_t n) {
  auto size = data_size(t, n);
  // A size that overflowed cannot fit the buffer either, so both cases give the same error. This
  // must come before decoding, which allocates n elements and reads without further checks.
  if (!size || left(d, pos) < *size) {
    std::string_view name = element_info(t).name;
    std::string m = fam == Family::vector   ? base::format("Not enough data for {} vector", name)
                    : fam == Family::tensor ? base::format("Not enough data for {} tensor", name)
                                            : base::format("Not enough data for strided {} tensor", name);
    return std::unexpected(QxdError::eof(std::move(m)));
  }
  ElementList l = decode_by_type(t, d.data() + pos, static_cast<std::size_t>(n));
  pos += static_cast<std::size_t>(*size);
  return l;
}

// The two bytes naming an element type, kept unjudged so that a reader can take them now and
// refuse them later.
struct Marker {
  std::uint8_t letter;
  std::uint8_t digit;
};

// Takes both bytes or neither: with one byte left the position does not move.
QxdResult<Marker> read_marker(base::ByteView d, std::size_t& pos) {
  if (left(d, pos) < 2) return std::unexpected(QxdError::eof("Not enough data for element type"));
  Marker m{d[pos], d[pos + 1]};
  pos += 2;
  return m;
}

// The element type of a marker, or the family's refusal.
QxdResult<ElementType> element_type_of_marker(Marker m, Family fam) {
  // Only the prefix differs for strided tensors, so a bad size reads "Invalid strided float size:
  // " there and "Invalid float size: " elsewhere.
  const char* pre = fam == Family::strided ? "Invalid strided " : "Invalid ";
  auto wrong = [&](const char* what) {
    return std::unexpected(QxdError::invalid(std::string(pre) + what + ch(m.digit)));
  };
  switch (m.letter) {
    case 'u':
      switch (m.digit) {
        case '0': return ElementType::u0;
        case '3': return ElementType::u3;
        case '4': return ElementType::u4;
        case '5': return ElementType::u5;
        case '6': return ElementType::u6;
        case '7': return ElementType::u7;
        default: return wrong("unsigned size: ");
      }
    case 'i':
      switch (m.digit) {
        case '3': return ElementType::i3;
        case '4': return ElementType::i4;
        case '5': return ElementType::i5;
        case '6': return ElementType::i6;
        case '7': return ElementType::i7;
        default: return wrong("signed size: ");
      }
    case 'f':
      if (m.digit == '5') return ElementType::f5;
      if (m.digit == '6') return ElementType::f6;
      return wrong("float size: ");
    case 'j':
      if (m.digit == '5') return ElementType::j5;
      if (m.digit == '6') return ElementType::j6;
      return wrong("complex size: ");
    default: break;
  }
  // Vectors stop here, so for them 'c' and 's' are ordinary invalid letters, whereas tensors
  // report those two as unsupported.
  if (fam == Family::vector) {
    return std::unexpected(QxdError::invalid("Invalid vector element type: " + ch(m.letter)));
  }
  const char* kind = fam == Family::tensor ? "tensor" : "strided tensor";
  if (m.letter == 'c') {
    return std::unexpected(QxdError::unsupported(base::format("Mopelt circle {} types require 'mopelt' feature", kind)));
  }
  if (m.letter == 's') {
    return std::unexpected(QxdError::unsupported(base::format("Mopelt scalar {} types require 'mopelt' feature", kind)));
  }
  return std::unexpected(QxdError::invalid(base::format("Invalid {} element type: {}", kind, ch(m.letter))));
}

// Multiplies the dimensions through checked_element_count and turns its refusal into an error that
// shows the shape. The readers call it before sizing any data.
QxdResult<std::uint64_t> shape_count(const Shape64& shape) {
  auto n = checked_element_count(shape);
  if (!n) return std::unexpected(QxdError::invalid_tensor(base::format("shape {} overflows the address space", shape_text(shape))));
  return *n;
}

}  // namespace

Result read_tensor_value(base::ByteView d, std::size_t& pos) {
  if (pos >= d.size()) return std::unexpected(QxdError::eof("Not enough data for tensor format marker"));
  // An 'n' marks a vector with a single length. Anything else is the size digit of the rank, so it
  // is not consumed and read_ewe starts on it.
  if (d[pos] == 'n') {
    ++pos;
    auto n = read_ewe(d, pos);
    if (!n) return std::unexpected(n.error());
    auto m = read_marker(d, pos);
    if (!m) return std::unexpected(m.error());
    auto t = element_type_of_marker(*m, Family::vector);
    if (!t) return std::unexpected(t.error());
    auto data = read_elements(Family::vector, *t, d, pos, *n);
    if (!data) return std::unexpected(data.error());
    // A byte vector reads back as a one-dimensional byte tensor.
    if (*t == ElementType::u3) return QxdType::tensor(Tensor({*n}, std::move(*data)));
    return QxdType::vector(std::move(*data));
  }
  auto rank = read_ewe(d, pos);
  if (!rank) return std::unexpected(rank.error());
  auto m = read_marker(d, pos);
  if (!m) return std::unexpected(m.error());
  auto shape = read_tensor_shape(d, pos, *rank);
  if (!shape) return std::unexpected(shape.error());
  auto n = shape_count(*shape);
  if (!n) return std::unexpected(n.error());
  // The marker stands before the shape but is judged after it. A truncated or overflowing shape is
  // therefore reported ahead of a bad element type, and moving this up would change which error a
  // caller sees.
  auto t = element_type_of_marker(*m, Family::tensor);
  if (!t) return std::unexpected(t.error());
  auto data = read_elements(Family::tensor, *t, d, pos, *n);
  if (!data) return std::unexpected(data.error());
  return QxdType::tensor(Tensor(std::move(*shape), std::move(*data)));
}

Result read_strided_tensor(base::ByteView d, std::size_t& pos) {
  auto rank = read_ewe(d, pos);
  if (!rank) return std::unexpected(rank.error());
  auto m = read_marker(d, pos);
  if (!m) return std::unexpected(m.error());
  auto shape = read_tensor_shape(d, pos, *rank);
  if (!shape) return std::unexpected(shape.error());
  // The strides follow the shape and are read by the same function, one for each dimension, since
  // the rank is stored once for both.
  auto stride = read_tensor_shape(d, pos, *rank);
  if (!stride) return std::unexpected(stride.error());
  // The number of stored elements comes from the shape alone; the strides are passed on as read
  // and play no part in sizing the data.
  auto n = shape_count(*shape);
  if (!n) return std::unexpected(n.error());
  auto t = element_type_of_marker(*m, Family::strided);
  if (!t) return std::unexpected(t.error());
  auto data = read_elements(Family::strided, *t, d, pos, *n);
  if (!data) return std::unexpected(data.error());
  return QxdType::strided(StridedTensor(std::move(*shape), std::move(*stride), std::move(*data)));
}

Result read_bitpacked_tensor(base::ByteView d, std::size_t& pos) {
  auto rank = read_ewe(d, pos);
  if (!rank) return std::unexpected(rank.error());
  if (pos >= d.size()) return std::unexpected(QxdError::eof("Not enough data for bit depth"));
  std::uint8_t depth_byte = d[pos++];
  // One byte cannot hold 256, so 0 stands for it. The arithmetic uses the widened depth, while the
  // value built below keeps the byte as stored.
  std::uint64_t depth = depth_byte == 0 ? 256 : depth_byte;
  auto shape = read_tensor_shape(d, pos, *rank);
  if (!shape) return std::unexpected(shape.error());
  auto n = shape_count(*shape);
  if (!n) return std::unexpected(n.error());
  std::uint64_t bits;
  // The element count fits 64 bits by now, but multiplying by a depth of up to 256 can still
  // overflow, so it is checked again.
  if (__builtin_mul_overflow(*n, depth, &bits)) {
    return std::unexpected(QxdError::invalid_tensor(
        base::format("{} samples \xC3\x97 {} bits overflows the address space", *n, depth)));
  }
  // Samples are packed without gaps and only the end is padded: 3 samples of 10 bits are 30 bits
  // and take 3 + 1 = 4 bytes.
  std::uint64_t bytes = bits / 8 + (bits % 8 != 0);
  if (left(d, pos) < bytes) {
    return std::unexpected(QxdError::eof(
        base::format("Not enough data for bitpacked tensor: need {} bytes, have {}", bytes, left(d, pos))));
  }
  // The packed bytes are copied as they are and no sample is unpacked here.
  BitPackedTensor t{depth_byte, std::move(*shape), Bytes(d.data() + pos, d.data() + pos + bytes)};
  pos += static_cast<std::size_t>(bytes);
  return QxdType::p(std::move(t));
}

}  // namespace qxd
