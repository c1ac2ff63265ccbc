#pragma once
// Byte buffers and cursors. Reads never go past the end: a short read reports
// how many bytes were wanted and leaves the cursor where it was.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
inline std::string_view as_chars(ByteView b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

struct Truncated {
  std::size_t offset = 0;     // where the read started
  std::size_t wanted = 0;     // bytes the read needed
  std::size_t available = 0;  // bytes that were left
  std::string message() const;
};

template <class T>
using ReadResult = std::expected<T, Truncated>;

class ByteReader {
 public:
  explicit ByteReader(ByteView data) : data_(data) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  bool at_end() const { return pos_ == data_.size(); }
  ByteView rest() const { return data_.subspan(pos_); }
  ByteView whole() const { return data_; }

  ReadResult<ByteView> take(std::size_t n);
  ReadResult<void> skip(std::size_t n);
  ReadResult<std::uint8_t> u8();
  ReadResult<std::uint16_t> u16_be();
  ReadResult<std::uint32_t> u32_be();
  ReadResult<std::uint64_t> u64_be();
  ReadResult<std::uint16_t> u16_le();
  ReadResult<std::uint32_t> u32_le();
  ReadResult<std::uint64_t> u64_le();
  // An unsigned big-endian number of `width` bytes (1 to 8).
  ReadResult<std::uint64_t> uint_be(std::size_t width);

 private:
  ReadResult<std::uint64_t> fixed(std::size_t width, bool big_endian);

  ByteView data_;
  std::size_t pos_ = 0;
};

class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(Bytes initial) : out_(std::move(initial)) {}

  ByteWriter& u8(std::uint8_t v);
  ByteWriter& u16_be(std::uint16_t v);
  ByteWriter& u32_be(std::uint32_t v);
  ByteWriter& u64_be(std::uint64_t v);
  ByteWriter& u16_le(std::uint16_t v);
  ByteWriter& u32_le(std::uint32_t v);
  ByteWriter& u64_le(std::uint64_t v);
  // The low `width` bytes (1 to 8) of `v`, big-endian.
  ByteWriter& uint_be(std::uint64_t v, std::size_t width);
  ByteWriter& bytes(ByteView b);
  ByteWriter& text(std::string_view s) { return bytes(as_bytes(s)); }

  std::size_t size() const { return out_.size(); }
  const Bytes& view() const { return out_; }
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
};

// Reserves room for `n` bytes. A large reservation asks the system to back it
// with huge pages and to map it in one go, since faulting a fresh buffer in page
// by page can cost more than writing it. Only a hint: refusals change nothing.
void reserve_large(Bytes& bytes, std::size_t n);

// Plain big-endian and little-endian loads and stores on buffers the caller has
// sized; inline, since hot readers call them per number.
inline std::uint16_t load_u16_be(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t load_u32_be(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
inline std::uint64_t load_u64_be(const std::uint8_t* p) {
  return (std::uint64_t{load_u32_be(p)} << 32) | load_u32_be(p + 4);
}
inline void store_u16_be(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void store_u32_be(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
inline void store_u64_be(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
}
inline std::uint32_t load_u32_le(const std::uint8_t* p) {
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
inline std::uint64_t load_u64_le(const std::uint8_t* p) {
  return load_u32_le(p) | (std::uint64_t{load_u32_le(p + 4)} << 32);
}
inline void store_u32_le(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void store_u64_le(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Appends the n low bytes of v, least significant first.
inline void put_le(Bytes& out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace base
