#pragma once
// The closed set of value kinds: one list gives each kind its name, the marker
// that opens it in a document and the shape of the payload it carries.

#include <array>
#include <cstdint>
#include <string_view>

namespace qxd {

// Payload shapes; several kinds share one.
enum class Shape : std::uint8_t {
  unit,          // nothing (named colour constants)
  flag,          // bool (u0)
  unsigned64,    // unsigned integer of up to 64 bits; the kind fixes the width
  counted,       // unsigned 64-bit with the `inclusive` flag (b, l, u)
  signed64,      // signed integer of up to 64 bits; the kind fixes the width
  unsigned128,   // u7
  signed128,     // i7
  float32,       // f5, rz
  float64,       // f6
  complex32,     // j5
  complex64,     // j6
  text,          // d, nh, nu, nn, x, a
  net_address,   // na
  text_number,   // nc (prefix), ns (port)
  octets,        // fixed-size byte arrays: ni, nj, nm, ru, ra
  bytes,         // variable byte arrays: hashes, signatures, keys, secrets, MACs
  shorts,        // rs, rt
  floats,        // rf, rh
  time,          // e
  world_coord,   // w
  world_cell,    // wm
  wa_address,    // wa
  vector,        // v_*
  wrapped,       // v
  colour_data,   // r
  colour_matrix, // rm
  tensor,        // t_*
  strided,       // q_*
  bit_packed,    // p
  opcode,        // op
};

// X(kind, marker, shape): in kind-number order, 0 to 159.
#define QXD_VECTOR_KINDS(X, prefix, marker, shape)                                           \
  X(prefix##u0, marker, shape) X(prefix##u3, marker, shape) X(prefix##u4, marker, shape)     \
  X(prefix##u5, marker, shape) X(prefix##u6, marker, shape) X(prefix##u7, marker, shape)     \
  X(prefix##i3, marker, shape) X(prefix##i4, marker, shape) X(prefix##i5, marker, shape)     \
  X(prefix##i6, marker, shape) X(prefix##i7, marker, shape) X(prefix##f5, marker, shape)     \
  X(prefix##f6, marker, shape) X(prefix##j5, marker, shape) X(prefix##j6, marker, shape)

#define QXD_KINDS(X)                                                                         \
  X(d, "d", text) X(o, "o", unsigned64) X(b, "b", counted) X(l, "l", counted)                \
  X(n, "n", unsigned64) X(z, "z", unsigned64) X(y, "y", unsigned64)                          \
  X(na, "na", net_address) X(nh, "nh", text) X(ni, "ni", octets) X(nj, "nj", octets)         \
  X(nc, "nc", text_number) X(nm, "nm", octets) X(np, "np", unsigned64)                       \
  X(ns, "ns", text_number) X(nu, "nu", text) X(nn, "nn", text)                               \
  X(hp, "hp", bytes) X(hb, "hb", bytes) X(hs, "hs", bytes) X(hm, "hm", bytes)                \
  X(hg, "hg", bytes) X(hc, "hc", bytes) X(hk, "hk", bytes) X(hP, "hP", bytes)                \
  X(hR, "hR", bytes) X(hI, "hI", bytes) X(hV, "hV", bytes)                                   \
  X(ge, "ge", bytes) X(gm, "gm", bytes) X(gp, "gp", bytes) X(gd, "gd", bytes)                \
  X(gs, "gs", bytes) X(gf, "gf", bytes) X(gH, "gH", bytes) X(gr, "gr", bytes)                \
  X(ke, "ke", bytes) X(kx, "kx", bytes) X(kp, "kp", bytes) X(kk, "kk", bytes)                \
  X(kc, "kc", bytes) X(ka, "ka", bytes) X(km, "km", bytes) X(kf, "kf", bytes)                \
  X(kl, "kl", bytes) X(kn, "kn", bytes) X(kh, "kh", bytes) X(kd, "kd", bytes)                \
  X(kb, "kb", bytes) X(kvf, "kvf", bytes) X(kvs, "kvs", bytes)                               \
  X(ksx, "ksx", bytes) X(ksp, "ksp", bytes) X(ksk, "ksk", bytes) X(ksf, "ksf", bytes)        \
  X(ksn, "ksn", bytes) X(ksl, "ksl", bytes) X(ksh, "ksh", bytes) X(ksm, "ksm", bytes)        \
  X(mh, "mh", bytes) X(mp, "mp", bytes) X(mb, "mb", bytes) X(mc, "mc", bytes)                \
  X(u0, "u", flag) X(u, "u", counted) X(u3, "u3", unsigned64) X(u4, "u4", unsigned64)        \
  X(u5, "u5", unsigned64) X(u6, "u6", unsigned64) X(u7, "u7", unsigned128)                   \
  X(i, "i", signed64) X(i3, "i3", signed64) X(i4, "i4", signed64) X(i5, "i5", signed64)      \
  X(i6, "i6", signed64) X(i7, "i7", signed128) X(f5, "f5", float32) X(f6, "f6", float64)     \
  X(j5, "j5", complex32) X(j6, "j6", complex64)                                              \
  X(x, "x", text) X(a, "a", text) X(e, "e", time) X(w, "w6", world_coord)                    \
  X(wm, "wm6", world_cell) X(wa, "wa", wa_address)                                           \
  QXD_VECTOR_KINDS(X, v_, "tn", vector)                                                      \
  X(v, "v", wrapped) X(r, "r", colour_data)                                                  \
  X(rcb, "rcb", unit) X(rcc, "rcc", unit) X(rcg, "rcg", unit) X(rcj, "rcj", unit)            \
  X(rck, "rck", unit) X(rcl, "rcl", unit) X(rcn, "rcn", unit) X(rco, "rco", unit)            \
  X(rcq, "rcq", unit) X(rcr, "rcr", unit) X(rcv, "rcv", unit) X(rcw, "rcw", unit)            \
  X(rcy, "rcy", unit)                                                                        \
  X(re, "re", unsigned64) X(rx, "rx", unsigned64) X(rz, "rz", float32)                       \
  X(ri, "ri", unsigned64) X(rp, "rp", unsigned64) X(ru, "ru", octets) X(rs, "rs", shorts)    \
  X(rf, "rf", floats) X(ra, "ra", octets) X(rt, "rt", shorts) X(rh, "rh", floats)            \
  X(rm, "rm", colour_matrix)                                                                 \
  QXD_VECTOR_KINDS(X, t_, "t", tensor)                                                       \
  QXD_VECTOR_KINDS(X, q_, "q", strided)                                                      \
  X(p, "p", bit_packed) X(op, "{", opcode)

enum class Kind : std::uint8_t {
#define QXD_KIND_ENUM(kind, marker, shape) kind,
  QXD_KINDS(QXD_KIND_ENUM)
#undef QXD_KIND_ENUM
};

inline constexpr std::size_t kind_count = 0
#define QXD_KIND_COUNT(kind, marker, shape) +1
    QXD_KINDS(QXD_KIND_COUNT)
#undef QXD_KIND_COUNT
    ;
static_assert(kind_count == 160);

struct KindInfo {
  std::string_view name;
  std::string_view marker;  // for `e` the backing decides ("e5" ... "ef6")
  Shape shape;
};

inline constexpr std::array<KindInfo, kind_count> kind_table = {{
#define QXD_KIND_INFO(kind, marker, shape) {#kind, marker, Shape::shape},
    QXD_KINDS(QXD_KIND_INFO)
#undef QXD_KIND_INFO
}};

constexpr const KindInfo& kind_info(Kind k) { return kind_table[static_cast<std::size_t>(k)]; }
constexpr std::string_view kind_name(Kind k) { return kind_info(k).name; }
constexpr Shape kind_shape(Kind k) { return kind_info(k).shape; }

// The fifteen element types of vectors and tensors, in table order.
enum class ElementType : std::uint8_t { u0, u3, u4, u5, u6, u7, i3, i4, i5, i6, i7, f5, f6, j5, j6 };
inline constexpr std::size_t element_type_count = 15;

struct ElementInfo {
  std::string_view marker;  // "u0" ... "j6"
  std::string_view name;    // "u0", "u8" ... "Complex<f64>"
  std::uint16_t bits;       // bits per element
};

inline constexpr std::array<ElementInfo, element_type_count> element_table = {{
    {"u0", "u0", 1},     {"u3", "u8", 8},     {"u4", "u16", 16},  {"u5", "u32", 32},
    {"u6", "u64", 64},   {"u7", "u128", 128}, {"i3", "i8", 8},    {"i4", "i16", 16},
    {"i5", "i32", 32},   {"i6", "i64", 64},   {"i7", "i128", 128}, {"f5", "f32", 32},
    {"f6", "f64", 64},   {"j5", "Complex<f32>", 64}, {"j6", "Complex<f64>", 128},
}};

constexpr const ElementInfo& element_info(ElementType t) {
  return element_table[static_cast<std::size_t>(t)];
}

constexpr bool is_integer_element(ElementType t) {
  return t >= ElementType::u3 && t <= ElementType::i7;
}

// The kinds v_*, t_* and q_* of one element type.
constexpr Kind vector_kind(ElementType t) {
  return static_cast<Kind>(static_cast<std::uint8_t>(Kind::v_u0) + static_cast<std::uint8_t>(t));
}
constexpr Kind tensor_kind(ElementType t) {
  return static_cast<Kind>(static_cast<std::uint8_t>(Kind::t_u0) + static_cast<std::uint8_t>(t));
}
constexpr Kind strided_kind(ElementType t) {
  return static_cast<Kind>(static_cast<std::uint8_t>(Kind::q_u0) + static_cast<std::uint8_t>(t));
}

// Element type of a vector, tensor or strided kind.
constexpr ElementType element_type_of(Kind k) {
  auto v = static_cast<std::uint8_t>(k);
  auto shape = kind_shape(k);
  std::uint8_t base = shape == Shape::vector   ? static_cast<std::uint8_t>(Kind::v_u0)
                      : shape == Shape::tensor ? static_cast<std::uint8_t>(Kind::t_u0)
                                               : static_cast<std::uint8_t>(Kind::q_u0);
  return static_cast<ElementType>(v - base);
}

// Fixed sizes of the `octets`, `shorts` and `floats` kinds.
constexpr std::size_t fixed_count(Kind k) {
  switch (k) {
    case Kind::ni: return 4;
    case Kind::nj: return 16;
    case Kind::nm: return 6;
    case Kind::ru: case Kind::rs: case Kind::rf: return 3;
    case Kind::ra: case Kind::rt: case Kind::rh: return 4;
    default: return 0;
  }
}

// Width in bytes of the `unsigned64` and `signed64` kinds (0 for the general `u`, `i`).
constexpr std::size_t integer_width(Kind k) {
  switch (k) {
    case Kind::u3: case Kind::i3: case Kind::re: case Kind::ri: return 1;
    case Kind::u4: case Kind::i4: case Kind::np: case Kind::rx: case Kind::rp: return 2;
    case Kind::u5: case Kind::i5: return 4;
    case Kind::u6: case Kind::i6: return 8;
    case Kind::u7: case Kind::i7: return 16;
    default: return 0;
  }
}

}  // namespace qxd
