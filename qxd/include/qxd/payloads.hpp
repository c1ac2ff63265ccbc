#pragma once
// Payload types of the value kinds: vectors, tensors, places, addresses.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/kinds.hpp"
#include "qxd/numbers.hpp"

namespace qxd {

using base::Bytes;
using base::ByteView;
using Shape64 = std::vector<std::uint64_t>;

// Element lists, one alternative per element type in table order.
using ElementList =
    std::variant<std::vector<Bit>, std::vector<std::uint8_t>, std::vector<std::uint16_t>,
                 std::vector<std::uint32_t>, std::vector<std::uint64_t>, std::vector<u128>,
                 std::vector<std::int8_t>, std::vector<std::int16_t>, std::vector<std::int32_t>,
                 std::vector<std::int64_t>, std::vector<i128>, std::vector<float>,
                 std::vector<double>, std::vector<Complex<float>>, std::vector<Complex<double>>>;

// The C++ type of each element type's elements.
template <ElementType T>
using ElementOf = typename std::variant_alternative_t<static_cast<std::size_t>(T), ElementList>::value_type;

// Element type of a C++ element type (a compile error for anything else).
template <class E>
constexpr ElementType element_type_for() {
  constexpr std::size_t n = std::variant_size_v<ElementList>;
  std::size_t found = n;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((std::is_same_v<std::vector<E>, std::variant_alternative_t<I, ElementList>> ? (found = I) : 0), ...);
  }(std::make_index_sequence<n>{});
  return static_cast<ElementType>(found);
}

inline ElementType element_type(const ElementList& l) { return static_cast<ElementType>(l.index()); }
std::size_t element_count(const ElementList& l);
// An empty list of the given element type.
ElementList empty_elements(ElementType t);
inline bool operator_equal(const ElementList& a, const ElementList& b) { return a == b; }

struct Vector {
  ElementList data;
  ElementType element_type() const { return qxd::element_type(data); }
  friend bool operator==(const Vector& a, const Vector& b) { return operator_equal(a.data, b.data); }
};

// Product of a shape (1 when empty), or "shape [..] overflows the address space".
std::optional<std::uint64_t> checked_element_count(const Shape64& shape);
std::string shape_text(const Shape64& shape);  // "[2, 3]"

class Tensor {
 public:
  // Stops the process unless the data length equals the product of the shape.
  Tensor(Shape64 shape, ElementList data);
  const Shape64& shape() const { return shape_; }
  const ElementList& data() const { return data_; }
  ElementType element_type() const { return qxd::element_type(data_); }
  friend bool operator==(const Tensor& a, const Tensor& b) {
    return a.shape_ == b.shape_ && operator_equal(a.data_, b.data_);
  }

 private:
  Shape64 shape_;
  ElementList data_;
};

class StridedTensor {
 public:
  // Stops the process unless shape and stride have the same number of entries.
  StridedTensor(Shape64 shape, Shape64 stride, ElementList data);
  const Shape64& shape() const { return shape_; }
  const Shape64& stride() const { return stride_; }
  const ElementList& data() const { return data_; }
  ElementType element_type() const { return qxd::element_type(data_); }
  friend bool operator==(const StridedTensor& a, const StridedTensor& b) {
    return a.shape_ == b.shape_ && a.stride_ == b.stride_ && operator_equal(a.data_, b.data_);
  }

 private:
  Shape64 shape_;
  Shape64 stride_;
  ElementList data_;
};

struct BitPackedTensor {
  std::uint8_t bit_depth = 0;  // 1 to 255 bits per element, 0 meaning 256
  Shape64 shape;
  Bytes data;

  // Packs samples (count = product of shape, depth 1 to 16 / 8) on the data-parallel pool.
  // A broken contract stops the process.
  static BitPackedTensor from_u16_samples(Shape64 shape, std::uint8_t bit_depth,
                                          std::span<const std::uint16_t> samples);
  static BitPackedTensor from_u8_samples(Shape64 shape, std::uint8_t bit_depth,
                                         std::span<const std::uint8_t> samples);
  friend bool operator==(const BitPackedTensor&, const BitPackedTensor&) = default;
};

struct WorldCoord {
  std::uint64_t wire = 0;
  // Full-resolution grid code of the direction (x, y, z); never fails.
  static std::uint64_t from_xyz(double x, double y, double z);
  // Latitude and longitude in degrees of the centre of the cell `wire` names.
  std::pair<double, double> to_lat_lon() const;
  friend bool operator==(const WorldCoord&, const WorldCoord&) = default;
};

struct WorldCell {
  std::uint64_t wire = 0;
  friend bool operator==(const WorldCell&, const WorldCell&) = default;
};

struct WaAddress {
  std::optional<std::string> line1, line2, city, region, postal_code;
  std::optional<std::array<std::uint8_t, 2>> country;
  friend bool operator==(const WaAddress&, const WaAddress&) = default;
};

// `na`: scheme://host[:port].
struct NetAddress {
  std::uint8_t scheme = 0;
  std::string host;
  std::optional<std::uint16_t> port;
  friend bool operator==(const NetAddress&, const NetAddress&) = default;
};

// `nc` (text/prefix) and `ns` (text:port).
struct TextNumber {
  std::string text;
  std::uint16_t number = 0;
  friend bool operator==(const TextNumber&, const TextNumber&) = default;
};

// `b`, `l` and `u`: a number and the inclusive flag.
struct Counted {
  std::uint64_t value = 0;
  bool inclusive = false;
  friend bool operator==(const Counted&, const Counted&) = default;
};

// Fixed-size byte arrays (ni 4, nj 16, nm 6, ru 3, ra 4); the kind gives the size.
struct Octets {
  std::array<std::uint8_t, 16> bytes{};
  friend bool operator==(const Octets&, const Octets&) = default;
};
struct Shorts {  // rs 3, rt 4
  std::array<std::uint16_t, 4> values{};
  friend bool operator==(const Shorts&, const Shorts&) = default;
};
struct Floats {  // rf 3, rh 4
  std::array<float, 4> values{};
  friend bool operator==(const Floats&, const Floats&) = default;
};

// `v`: bytes produced by the algorithm the byte names.
struct Wrapped {
  std::uint8_t algorithm = 0;
  Bytes bytes;
  friend bool operator==(const Wrapped&, const Wrapped&) = default;
};

// `r`: colour data in the layout the two numbers name.
struct ColourData {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  Bytes bytes;
  friend bool operator==(const ColourData&, const ColourData&) = default;
};

// `rm`.
struct ColourMatrix {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::vector<float> values;
  float last = 0;
  friend bool operator==(const ColourMatrix&, const ColourMatrix&) = default;
};

// `op`: two letters.
struct Opcode {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  friend bool operator==(const Opcode&, const Opcode&) = default;
};

// A heap box with value semantics: copies deep, compares by content. Keeps large,
// rare payloads out of every value's inline storage.
template <class T>
class Boxed {
 public:
  Boxed(T v) : p_(std::make_unique<T>(std::move(v))) {}  // NOLINT: implicit on purpose
  Boxed(const Boxed& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  const T& operator*() const { return *p_; }
  T& operator*() { return *p_; }
  const T* operator->() const { return p_.get(); }
  T* operator->() { return p_.get(); }
  friend bool operator==(const Boxed& a, const Boxed& b) { return *a.p_ == *b.p_; }

 private:
  std::unique_ptr<T> p_;
};

}  // namespace qxd
