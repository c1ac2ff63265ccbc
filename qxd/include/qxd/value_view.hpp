#pragma once
// One value read where it lies: its kind and a view of its payload, with typed
// readers that check kind and length and never allocate. A view reads exactly what
// QxdType::parse reads (the same end, the same errors); the usual kinds are read
// in place, the others through the value reader, and a view can always be made
// into the value it stands for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "base/bytes.hpp"
#include "qxd/kinds.hpp"
#include "qxd/numbers.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/reader.hpp"

namespace qxd {

class QxdType;

// Why a typed reader refused a value.
enum class ReadFault : std::uint8_t {
  wrong_kind,    // the value is of another kind
  wrong_length,  // the right kind, holding another number of bytes
  out_of_range,  // the right kind, holding a number the type cannot hold
};

// The bytes of a `v` value and its algorithm byte.
struct WrappedView {
  std::uint8_t algorithm = 0;
  base::ByteView bytes;
};

class ValueView {
 public:
  ValueView() = default;

  Kind kind() const { return kind_; }
  // The value's bytes, marker included.
  base::ByteView encoded() const { return encoded_; }
  // What the value holds, where it lies: the text of d and a, the bytes of the
  // byte-array kinds and of v, the big-endian number of the fixed-width numbers
  // (u0 u3..u7 i3..i7 f5 f6 e5 e6 e7 ef5 ef6). Empty for every other form.
  base::ByteView payload() const { return payload_; }

  // A byte array of `kind` (hashes, keys, signatures, secrets, MACs).
  std::expected<base::ByteView, ReadFault> bytes(Kind kind) const {
    if (kind_ != kind || kind_shape(kind) != Shape::bytes) return std::unexpected(ReadFault::wrong_kind);
    return payload_;
  }
  // The payload of a byte array of any kind; nothing for the other shapes.
  std::optional<base::ByteView> bytes_payload() const {
    if (kind_shape(kind_) != Shape::bytes) return std::nullopt;
    return payload_;
  }
  // The same, holding exactly 32 bytes.
  std::expected<std::span<const std::uint8_t, 32>, ReadFault> bytes32(Kind kind) const;
  // u0, u3..u6, and u7 when it fits 64 bits (out_of_range otherwise).
  std::expected<std::uint64_t, ReadFault> unsigned64() const {
    switch (kind_) {
      case Kind::u0: case Kind::u3: case Kind::u4: case Kind::u5: case Kind::u6:
        return static_cast<std::uint64_t>(number_);
      case Kind::u7:
        if (number_ >> 64 != 0) return std::unexpected(ReadFault::out_of_range);
        return static_cast<std::uint64_t>(number_);
      default: return std::unexpected(ReadFault::wrong_kind);
    }
  }
  // i3..i6, and i7 when it fits 64 bits (out_of_range otherwise).
  std::expected<std::int64_t, ReadFault> signed64() const;
  // The numbers of the structure kinds o, b, l, n, z and y.
  std::expected<std::uint64_t, ReadFault> count(Kind kind) const;
  // A v value, whatever its algorithm byte.
  std::expected<WrappedView, ReadFault> wrapped() const {
    if (kind_ != Kind::v) return std::unexpected(ReadFault::wrong_kind);
    return WrappedView{tag_, payload_};
  }
  // The text of d or a (x holds coded text: wrong_kind; read it as a value).
  std::expected<std::string_view, ReadFault> text() const {
    if (kind_ != Kind::d && kind_ != Kind::a) return std::unexpected(ReadFault::wrong_kind);
    return base::as_chars(payload_);
  }
  // An e value.
  std::expected<OrvenTime, ReadFault> time() const;

  // The value itself (allocates as QxdType does).
  QxdType to_value() const;

 private:
  friend QxdResult<ValueView> read_value_view(base::ByteView data, std::size_t& pos);
  friend struct InPlaceReader;

  Kind kind_ = Kind::u0;
  base::ByteView encoded_;
  base::ByteView payload_;
  u128 number_ = 0;  // unsigned numbers; the two's-complement bits of signed ones and of integer times
  std::uint8_t tag_ = 0;  // v: the algorithm; e: the backing
};

// Reads the value at `pos` (advanced past it on success) as QxdType::parse does.
QxdResult<ValueView> read_value_view(base::ByteView data, std::size_t& pos);
// The first step of read_value_view, for loops over many values: a value of a
// usual kind, whole and canonical, read into `out`; false, with `pos` and `out`
// untouched, for any other (read_value_view then reads it, errors included).
bool read_value_in_place(base::ByteView data, std::size_t& pos, ValueView& out);
// An identifier and the value behind it (a field outside a section body), both
// read in place: the name's text into `name`, the value into `out`. False, with
// `pos` unmoved, when either is not read in place.
bool read_named_value_in_place(base::ByteView data, std::size_t& pos, std::string_view& name, ValueView& out);

// The 32 bytes of a byte array of `kind`, copied out; nothing for another kind or length.
std::optional<std::array<std::uint8_t, 32>> bytes32_of(const ValueView& v, Kind kind);

// Readings of a value that record codecs name when their rules differ from the
// typed readers'. Each says which kinds it takes.

// What QxdType::as_u64 takes: o, n, u0, u3..u6.
std::expected<std::uint64_t, ReadFault> read_u64_or_count(const ValueView& v);
// What QxdType::as_i64 takes: i3..i6, and what read_u64_or_count takes up to 2^63 - 1.
std::expected<std::int64_t, ReadFault> read_i64_or_unsigned(const ValueView& v);
// One unsigned byte: u0 or u3 (a u value read back is u3 below 256).
std::expected<std::uint8_t, ReadFault> read_byte(const ValueView& v);
// An Orven time from any numeric value, as OrvenTime::from_value makes it: e as it
// is, u3..u6 and i3..i6 as e6 ticks, f5 and f6 as float seconds.
std::expected<OrvenTime, ReadFault> read_time_from_number(const ValueView& v);

}  // namespace qxd
