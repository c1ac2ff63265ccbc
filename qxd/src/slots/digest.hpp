#pragma once
// Digests of a document with some byte ranges read as zeros, and the signature
// scan that finds such ranges, without copying or changing the document.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/hash_slots.hpp"

namespace qxd::detail {

// Whether every byte of `b` is zero: a slot nothing was written to yet.
inline bool all_zero(base::ByteView b) {
  for (std::uint8_t x : b) {
    if (x != 0) return false;
  }
  return true;
}

struct ZeroRange {
  std::size_t offset = 0;
  std::size_t len = 0;
};

// Ranges held in place up to a handful (a document's hash slots and a few
// signatures) and on the heap beyond, so the usual digest allocates nothing.
class ZeroRanges {
 public:
  ZeroRanges() = default;
  ZeroRanges(std::initializer_list<ZeroRange> ranges) {
    for (const ZeroRange& r : ranges) push_back(r);
  }

  void push_back(ZeroRange r) {
    if (heap_.empty() && size_ < in_place_.size()) {
      in_place_[size_++] = r;
      return;
    }
    if (heap_.empty()) heap_.assign(in_place_.begin(), in_place_.begin() + static_cast<std::ptrdiff_t>(size_));
    heap_.push_back(r);
    ++size_;
  }
  void clear() {
    size_ = 0;
    heap_.clear();
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  ZeroRange* begin() { return heap_.empty() ? in_place_.data() : heap_.data(); }
  ZeroRange* end() { return begin() + size_; }
  const ZeroRange* begin() const { return heap_.empty() ? in_place_.data() : heap_.data(); }
  const ZeroRange* end() const { return begin() + size_; }
  operator std::span<const ZeroRange>() const { return {begin(), size_}; }

 private:
  std::array<ZeroRange, 8> in_place_{};
  std::size_t size_ = 0;
  std::vector<ZeroRange> heap_;  // every range, once there are more than fit in place
};

// Appends the payload of every ge, gm, gp, gd, gs, gf or gr value the signature
// scan finds (as zero_signature_values does), in order, reading the bytes of
// `patched` as zeros.
void signature_payloads(base::ByteView doc, std::span<const ZeroRange> patched, ZeroRanges& out);

// BLAKE3 of `doc` with the bytes of `zeros` (in any order, overlaps allowed) read as zeros.
// Documents from this size up are hashed on several threads (the same digest).
inline constexpr std::size_t kParallelDigestBytes = std::size_t{8} << 20;
Digest32 digest_with_zeros(base::ByteView doc, ZeroRanges zeros);

}  // namespace qxd::detail
