/*
 * Builds tagged values and reads their payloads back. The factories that take a kind first check
 * that its shape suits the payload, and then any width or length limit; those for vectors and
 * tensors derive the kind from the element type instead. The accessors rely on that pairing of
 * kind and payload, and answer null or nullopt when the value holds something else.
 */
#include "qxd/value.hpp"

#include <algorithm>

#include <cstring>
#include <limits>

#include "base/fatal.hpp"
#include "base/format.hpp"

namespace qxd {

namespace {

void require_shape(Kind k, Shape want, const char* what) {
  if (kind_shape(k) != want) {
    base::fatal(base::format("QxdType::{} given the kind '{}'", what, qxd::kind_name(k)));
  }
}

}  // namespace

QxdType QxdType::text(Kind k, std::string s) {
  require_shape(k, Shape::text, "text");
  return {k, std::move(s)};
}

QxdType QxdType::bytes(Kind k, Bytes b) {
  require_shape(k, Shape::bytes, "bytes");
  return {k, std::move(b)};
}

QxdType QxdType::unsigned_int(Kind k, std::uint64_t v) {
  require_shape(k, Shape::unsigned64, "unsigned_int");
  std::size_t w = integer_width(k);
  // A width of 0 skips the range check. Width 8 must be skipped too, because shifting a 64-bit
  // value by 64 is undefined. For a one-byte kind 255 passes, while 256 >> 8 leaves 1 and is
  // fatal.
  if (w != 0 && w < 8 && (v >> (8 * w)) != 0) {
    base::fatal(base::format("QxdType::unsigned_int: {} does not fit the kind '{}'", v, qxd::kind_name(k)));
  }
  return {k, v};
}

QxdType QxdType::signed_int(Kind k, std::int64_t v) {
  require_shape(k, Shape::signed64, "signed_int");
  std::size_t w = integer_width(k);
  if (w != 0 && w < 8) {
    // Two's complement bounds for the width: one byte gives -128 to 127.
    std::int64_t lo = -(std::int64_t{1} << (8 * w - 1));
    std::int64_t hi = (std::int64_t{1} << (8 * w - 1)) - 1;
    if (v < lo || v > hi) {
      base::fatal(base::format("QxdType::signed_int: {} does not fit the kind '{}'", v, qxd::kind_name(k)));
    }
  }
  return {k, v};
}

QxdType QxdType::octets(Kind k, ByteView b) {
  require_shape(k, Shape::octets, "octets");
  // The length must match exactly, since octets_payload later works out the size from the kind
  // alone.
  if (b.size() != fixed_count(k)) {
    base::fatal(base::format("QxdType::octets: {} bytes for the kind '{}'", b.size(), qxd::kind_name(k)));
  }
  Octets o;
  std::memcpy(o.bytes.data(), b.data(), b.size());
  return {k, o};
}

QxdType QxdType::colour_constant(Kind k) {
  require_shape(k, Shape::unit, "colour_constant");
  return {k, std::monostate{}};
}

QxdType QxdType::vector(ElementList data) {
  // The kind has to be taken before the move, which leaves data without its contents.
  Kind k = vector_kind(element_type(data));
  return {k, Vector{std::move(data)}};
}

QxdType QxdType::tensor(Tensor t) {
  Kind k = tensor_kind(t.element_type());
  return {k, Boxed<Tensor>(std::move(t))};
}

QxdType QxdType::strided(StridedTensor t) {
  Kind k = strided_kind(t.element_type());
  return {k, Boxed<StridedTensor>(std::move(t))};
}

// The pointer borrows from this value, so it must not outlive it. Address and number payloads
// answer with their host or text part.
const std::string* QxdType::text_payload() const {
  if (auto* s = std::get_if<std::string>(&payload_)) return s;
  if (auto* na = std::get_if<NetAddress>(&payload_)) return &na->host;
  if (auto* tn = std::get_if<TextNumber>(&payload_)) return &tn->text;
  return nullptr;
}

const Bytes* QxdType::bytes_payload() const { return std::get_if<Bytes>(&payload_); }

std::optional<ByteView> QxdType::octets_payload() const {
  auto* o = std::get_if<Octets>(&payload_);
  if (!o) return std::nullopt;
  // The view covers just the bytes this kind uses and points into this value.
  return ByteView(o->bytes.data(), fixed_count(kind_));
}

// Signed kinds give nullopt here even when the number is not negative. The conversion works one
// way only: as_i64 accepts unsigned kinds.
std::optional<std::uint64_t> QxdType::as_u64() const {
  switch (kind_) {
    case Kind::o: case Kind::n: case Kind::u6: case Kind::u3: case Kind::u4: case Kind::u5:
      return std::get<std::uint64_t>(payload_);
    case Kind::u: return std::get<Counted>(payload_).value;
    case Kind::u0: return std::get<bool>(payload_) ? 1 : 0;
    default: return std::nullopt;
  }
}

std::optional<std::int64_t> QxdType::as_i64() const {
  switch (kind_) {
    case Kind::i: case Kind::i3: case Kind::i4: case Kind::i5: case Kind::i6:
      return std::get<std::int64_t>(payload_);
    default: break;
  }
  auto u = as_u64();
  // Values above the signed maximum yield nullopt instead of turning negative.
  if (u && *u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(*u);
  }
  return std::nullopt;
}

std::string QxdType::debug_string(bool pretty) const {
  std::string s;
  debug_text(s, pretty);
  return s;
}

// Kind, payload type and length must all match, so a caller gets either 32 copied bytes or
// nothing.
std::optional<std::array<std::uint8_t, 32>> bytes32_of(const QxdType& v, Kind kind) {
  if (v.kind() != kind) return std::nullopt;
  const Bytes* b = v.bytes_payload();
  if (!b || b->size() != 32) return std::nullopt;
  std::array<std::uint8_t, 32> out;
  std::copy(b->begin(), b->end(), out.begin());
  return out;
}

}  // namespace qxd
