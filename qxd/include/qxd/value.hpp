#pragma once
// QxdType: one typed value of the document format (160 kinds).
//
// A value is a kind plus a payload. The payload is one of a few shapes shared by
// many kinds (all hash, key and signature kinds carry `Bytes`, for example); the
// kind picks the marker and the exact layout. Values own their payloads: copies
// are deep, and nothing refers back to the bytes a value was read from.

#include <cstdint>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "qxd/error.hpp"
#include "qxd/kinds.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/payloads.hpp"
#include "qxd/schema_error.hpp"

namespace qxd {

enum class HexDigits : std::uint8_t { none, lower, upper };

class QxdType {
 public:
  using Payload =
      std::variant<std::monostate, bool, std::uint64_t, Counted, std::int64_t, u128, i128, float,
                   double, Complex<float>, Complex<double>, std::string, NetAddress, TextNumber,
                   Octets, Bytes, Shorts, Floats, OrvenTime, WorldCoord, WorldCell,
                   Boxed<WaAddress>, Vector, Wrapped, ColourData, Boxed<ColourMatrix>,
                   Boxed<Tensor>, Boxed<StridedTensor>, Boxed<BitPackedTensor>, Opcode>;

  // --- construction, by family -------------------------------------------------
  // Texts: d, nh, nu, nn, x, a.
  static QxdType text(Kind k, std::string s);
  // Byte arrays: the hash, signature, key, verification-key, secret and MAC kinds.
  static QxdType bytes(Kind k, Bytes b);
  // o, n, z, y, u3..u6, np, re, rx, ri, rp (the value must fit the kind's width).
  static QxdType unsigned_int(Kind k, std::uint64_t v);
  // i, i3..i6 (the value must fit the kind's width).
  static QxdType signed_int(Kind k, std::int64_t v);
  // Fixed byte arrays: ni (4), nj (16), nm (6), ru (3), ra (4); the size must match.
  static QxdType octets(Kind k, ByteView b);
  static QxdType colour_constant(Kind k);  // rcb ... rcy

  // --- construction, by kind ---------------------------------------------------
  static QxdType d(std::string s) { return text(Kind::d, std::move(s)); }
  static QxdType o(std::uint64_t v) { return unsigned_int(Kind::o, v); }
  static QxdType b(std::uint64_t v, bool inclusive = false) { return {Kind::b, Counted{v, inclusive}}; }
  static QxdType l(std::uint64_t v, bool inclusive = false) { return {Kind::l, Counted{v, inclusive}}; }
  static QxdType n(std::uint64_t v) { return unsigned_int(Kind::n, v); }
  static QxdType z(std::uint64_t v) { return unsigned_int(Kind::z, v); }
  static QxdType y(std::uint64_t v) { return unsigned_int(Kind::y, v); }
  static QxdType na(std::uint8_t scheme, std::string host, std::optional<std::uint16_t> port) {
    return {Kind::na, NetAddress{scheme, std::move(host), port}};
  }
  static QxdType nc(std::string net, std::uint8_t prefix) { return {Kind::nc, TextNumber{std::move(net), prefix}}; }
  static QxdType np(std::uint16_t port) { return unsigned_int(Kind::np, port); }
  static QxdType ns(std::string host, std::uint16_t port) { return {Kind::ns, TextNumber{std::move(host), port}}; }
  static QxdType u0(bool v) { return {Kind::u0, v}; }
  static QxdType u(std::uint64_t v, bool inclusive = false) { return {Kind::u, Counted{v, inclusive}}; }
  static QxdType u3(std::uint8_t v) { return unsigned_int(Kind::u3, v); }
  static QxdType u4(std::uint16_t v) { return unsigned_int(Kind::u4, v); }
  static QxdType u5(std::uint32_t v) { return unsigned_int(Kind::u5, v); }
  static QxdType u6(std::uint64_t v) { return unsigned_int(Kind::u6, v); }
  static QxdType u7(u128 v) { return {Kind::u7, v}; }
  static QxdType i(std::int64_t v) { return signed_int(Kind::i, v); }
  static QxdType i3(std::int8_t v) { return signed_int(Kind::i3, v); }
  static QxdType i4(std::int16_t v) { return signed_int(Kind::i4, v); }
  static QxdType i5(std::int32_t v) { return signed_int(Kind::i5, v); }
  static QxdType i6(std::int64_t v) { return signed_int(Kind::i6, v); }
  static QxdType i7(i128 v) { return {Kind::i7, v}; }
  static QxdType f5(float v) { return {Kind::f5, v}; }
  static QxdType f6(double v) { return {Kind::f6, v}; }
  static QxdType j5(Complex<float> v) { return {Kind::j5, v}; }
  static QxdType j6(Complex<double> v) { return {Kind::j6, v}; }
  static QxdType x(std::string s) { return text(Kind::x, std::move(s)); }
  static QxdType a(std::string s) { return text(Kind::a, std::move(s)); }
  static QxdType e(OrvenTime t) { return {Kind::e, t}; }
  static QxdType w(WorldCoord c) { return {Kind::w, c}; }
  static QxdType wm(WorldCell c) { return {Kind::wm, c}; }
  static QxdType wa(WaAddress a) { return {Kind::wa, Boxed<WaAddress>(std::move(a))}; }
  static QxdType vector(ElementList data);  // v_u0 ... v_j6 by element type
  static QxdType tensor(Tensor t);          // t_u0 ... t_j6
  static QxdType strided(StridedTensor t);  // q_u0 ... q_j6
  static QxdType p(BitPackedTensor t) { return {Kind::p, Boxed<BitPackedTensor>(std::move(t))}; }
  static QxdType v(std::uint8_t algorithm, Bytes bytes) { return {Kind::v, Wrapped{algorithm, std::move(bytes)}}; }
  static QxdType r(std::uint8_t first, std::uint8_t second, Bytes bytes) {
    return {Kind::r, ColourData{first, second, std::move(bytes)}};
  }
  static QxdType re(std::uint8_t v) { return unsigned_int(Kind::re, v); }
  static QxdType rx(std::uint16_t v) { return unsigned_int(Kind::rx, v); }
  static QxdType rz(float v) { return {Kind::rz, v}; }
  static QxdType ri(std::uint8_t v) { return unsigned_int(Kind::ri, v); }
  static QxdType rp(std::uint16_t v) { return unsigned_int(Kind::rp, v); }
  static QxdType ru(std::array<std::uint8_t, 3> v) { return octets(Kind::ru, v); }
  static QxdType ra(std::array<std::uint8_t, 4> v) { return octets(Kind::ra, v); }
  static QxdType rs(std::array<std::uint16_t, 3> v) { return {Kind::rs, Shorts{{v[0], v[1], v[2], 0}}}; }
  static QxdType rt(std::array<std::uint16_t, 4> v) { return {Kind::rt, Shorts{v}}; }
  static QxdType rf(std::array<float, 3> v) { return {Kind::rf, Floats{{v[0], v[1], v[2], 0}}}; }
  static QxdType rh(std::array<float, 4> v) { return {Kind::rh, Floats{v}}; }
  static QxdType rm(ColourMatrix m) { return {Kind::rm, Boxed<ColourMatrix>(std::move(m))}; }
  static QxdType op(std::uint8_t first, std::uint8_t second) { return {Kind::op, Opcode{first, second}}; }
  static QxdType ni(std::array<std::uint8_t, 4> v) { return octets(Kind::ni, v); }
  static QxdType nj(std::array<std::uint8_t, 16> v) { return octets(Kind::nj, v); }
  static QxdType nm(std::array<std::uint8_t, 6> v) { return octets(Kind::nm, v); }

  // --- inspection --------------------------------------------------------------
  Kind kind() const { return kind_; }
  std::string_view kind_name() const { return qxd::kind_name(kind_); }
  const Payload& payload() const { return payload_; }

  // The payload as T when it has that shape, else null.
  template <class T>
  const T* get_if() const {
    if constexpr (std::is_same_v<T, WaAddress> || std::is_same_v<T, ColourMatrix> ||
                  std::is_same_v<T, Tensor> || std::is_same_v<T, StridedTensor> ||
                  std::is_same_v<T, BitPackedTensor>) {
      auto* b = std::get_if<Boxed<T>>(&payload_);
      return b ? &**b : nullptr;
    } else {
      return std::get_if<T>(&payload_);
    }
  }

  // Text of d, nh, nu, nn, x, a; the host of na, nc, ns.
  const std::string* text_payload() const;
  // Byte array of the byte-array kinds.
  const Bytes* bytes_payload() const;
  // Bytes of the fixed byte-array kinds (ni, nj, nm, ru, ra), in their size.
  std::optional<ByteView> octets_payload() const;

  // o, n, u, u6 as they are; u0, u3, u4, u5 widened; nothing for anything else.
  std::optional<std::uint64_t> as_u64() const;
  // i, i6 as they are; i3, i4, i5 sign-extended; else as_u64 when it fits.
  std::optional<std::int64_t> as_i64() const;

  // Conversions for record codecs; errors name the kind,
  // as in "Cannot convert u4 to u8". Only `u` is range-checked when narrowed.
  std::expected<std::uint8_t, QxdSchemaError> as_u8() const;    // u0, u3, u < 256
  std::expected<std::uint16_t, QxdSchemaError> as_u16() const;  // u0, u3, u4, u < 2^16
  std::expected<std::uint32_t, QxdSchemaError> as_u32() const;  // u0, u3, u4, u5, u < 2^32
  std::expected<std::uint64_t, QxdSchemaError> try_u64() const; // u0, u3, u4, u5, u6, u
  std::expected<bool, QxdSchemaError> as_bool() const;          // u0; u and u3 when not zero
  std::expected<std::string, QxdSchemaError> as_string() const; // d, x, a
  // Hash, signature and key bytes (hp hb hs hm hg, ge gm gp gd gs gf, ke kx kp kc ka,
  // kvf kvs) and the bytes of `v`.
  std::expected<Bytes, QxdSchemaError> crypto_bytes() const;
  // Exactly 32 bytes of hp hb hs hm hg hP hI hV ke kx kc ka.
  std::expected<std::array<std::uint8_t, 32>, QxdSchemaError> as_bytes32() const;

  // Debug text (compact or pretty), appended to `out`.
  void debug_text(std::string& out, bool pretty = false, HexDigits hex = HexDigits::none) const;
  std::string debug_string(bool pretty = false) const;

  // Reads one value at `pos` (advanced past it on success).
  static std::expected<QxdType, QxdError> parse(ByteView data, std::size_t& pos);

  // The bytes that stand for this value in a document: marker, then payload.
  Bytes encode() const;
  void encode_into(Bytes& out) const;

  friend bool operator==(const QxdType&, const QxdType&) = default;

 private:
  QxdType(Kind k, Payload p) : kind_(k), payload_(std::move(p)) {}
  // Builds the payload in place (no temporary variant to move and destroy).
  template <class T>
    requires(!std::is_same_v<std::decay_t<T>, Payload> &&
             std::is_constructible_v<Payload, std::in_place_type_t<std::decay_t<T>>, T &&>)
  QxdType(Kind k, T&& v) : kind_(k), payload_(std::in_place_type<std::decay_t<T>>, std::forward<T>(v)) {}

  Kind kind_;
  Payload payload_;
};

// The 32 bytes of a byte value of `kind`; nullopt for another kind or length.
std::optional<std::array<std::uint8_t, 32>> bytes32_of(const QxdType& v, Kind kind);

}  // namespace qxd
