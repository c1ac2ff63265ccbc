/*
 * Reads and writes integers of either byte order over byte buffers, and reserves large buffers so
 * that their pages are ready before use. Reads go through take, which checks the bounds and moves
 * the position, so a failed read consumes nothing. The writer appends to its output and returns
 * itself, so calls can be chained.
 */
#include "base/bytes.hpp"

#include <cstdint>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include "base/fatal.hpp"
#include "base/format.hpp"

namespace base {

void reserve_large(Bytes& bytes, std::size_t n) {
  const std::size_t had = bytes.capacity();
  bytes.reserve(n);
#ifdef __linux__
  constexpr std::size_t kLarge = std::size_t{4} << 20;
  // Small requests, and those the old capacity already met, need no advice because no large new
  // block was allocated.
  if (n < kLarge || bytes.capacity() == had) return;
  constexpr std::uintptr_t kPage = 4096, kHuge = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  // The end is rounded down to a page and both starts are rounded up, so the advice never touches
  // neighbouring memory. With begin at 0x201010, huge_begin is 0x400000 and page_begin is
  // 0x202000.
  const std::uintptr_t end = (begin + bytes.capacity()) & ~(kPage - 1);
  const std::uintptr_t huge_begin = (begin + kHuge - 1) & ~(kHuge - 1);
  // This comes before the pages are populated, since pages mapped earlier would already be small
  // ones. The result is ignored: the buffer works without the advice.
  if (end > huge_begin) ::madvise(reinterpret_cast<void*>(huge_begin), end - huge_begin, MADV_HUGEPAGE);
  const std::uintptr_t page_begin = (begin + kPage - 1) & ~(kPage - 1);
#ifdef MADV_POPULATE_WRITE
  // Maps the pages writable now, in one call (older kernels refuse it).
  if (end > page_begin) ::madvise(reinterpret_cast<void*>(page_begin), end - page_begin, MADV_POPULATE_WRITE);
#endif
#endif
}


std::string Truncated::message() const {
  return format("truncated: {} bytes wanted at offset {}, {} left", wanted, offset, available);
}

ReadResult<ByteView> ByteReader::take(std::size_t n) {
  // Comparing with what remains, rather than adding n to pos_, cannot overflow however large n is.
  if (n > remaining()) return std::unexpected(Truncated{pos_, n, remaining()});
  // The view points into the reader's data and copies nothing, so it is valid only as long as that
  // data.
  ByteView out = data_.subspan(pos_, n);
  pos_ += n;
  return out;
}

ReadResult<void> ByteReader::skip(std::size_t n) {
  if (n > remaining()) return std::unexpected(Truncated{pos_, n, remaining()});
  pos_ += n;
  return {};
}

ReadResult<std::uint64_t> ByteReader::fixed(std::size_t width, bool big_endian) {
  auto span = take(width);
  if (!span) return std::unexpected(span.error());
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) {
    // The most significant byte is taken first in either order. Bytes 12 34 (hex) give 0x1234
    // big-endian; little-endian starts at k = 1 and gives 0x3412.
    std::size_t k = big_endian ? i : width - 1 - i;
    v = (v << 8) | (*span)[k];
  }
  return v;
}

namespace {

// The cast loses nothing as long as the width passed to fixed equals the size of T, as it does in
// each caller below.
template <class T>
ReadResult<T> narrow(ReadResult<std::uint64_t> r) {
  if (!r) return std::unexpected(r.error());
  return static_cast<T>(*r);
}

}  // namespace

ReadResult<std::uint8_t> ByteReader::u8() {
  return narrow<std::uint8_t>(fixed(1, true));
}
ReadResult<std::uint16_t> ByteReader::u16_be() {
  return narrow<std::uint16_t>(fixed(2, true));
}
ReadResult<std::uint32_t> ByteReader::u32_be() {
  return narrow<std::uint32_t>(fixed(4, true));
}
ReadResult<std::uint64_t> ByteReader::u64_be() { return fixed(8, true); }
ReadResult<std::uint16_t> ByteReader::u16_le() {
  return narrow<std::uint16_t>(fixed(2, false));
}
ReadResult<std::uint32_t> ByteReader::u32_le() {
  return narrow<std::uint32_t>(fixed(4, false));
}
ReadResult<std::uint64_t> ByteReader::u64_le() { return fixed(8, false); }

ReadResult<std::uint64_t> ByteReader::uint_be(std::size_t width) {
  // Past eight bytes, the first ones would be shifted out of the 64-bit result.
  ensure(width >= 1 && width <= 8, "ByteReader::uint_be: width must be 1 to 8");
  return fixed(width, true);
}

ByteWriter& ByteWriter::u8(std::uint8_t v) {
  out_.push_back(v);
  return *this;
}
ByteWriter& ByteWriter::uint_be(std::uint64_t v, std::size_t width) {
  ensure(width >= 1 && width <= 8, "ByteWriter::uint_be: width must be 1 to 8");
  // Counts down from the top byte and stops after i = 0 without wrapping. Bytes above width are
  // dropped: 0x12345 at width 2 writes 23 45.
  for (std::size_t i = width; i-- > 0;) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}
ByteWriter& ByteWriter::u16_be(std::uint16_t v) { return uint_be(v, 2); }
ByteWriter& ByteWriter::u32_be(std::uint32_t v) { return uint_be(v, 4); }
ByteWriter& ByteWriter::u64_be(std::uint64_t v) { return uint_be(v, 8); }
ByteWriter& ByteWriter::u16_le(std::uint16_t v) {
  for (int i = 0; i < 2; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}
ByteWriter& ByteWriter::u32_le(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}
ByteWriter& ByteWriter::u64_le(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}
ByteWriter& ByteWriter::bytes(ByteView b) {
  out_.insert(out_.end(), b.begin(), b.end());
  return *this;
}

}  // namespace base
