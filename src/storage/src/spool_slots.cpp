/*
 * Does the arithmetic of spool slots: how long each is, where each starts, and whether its bytes
 * have been written. A slot counts as unwritten as soon as one whole window of it is zero, so
 * filled data is expected never to hold such a run.
 */
#include "qorvat/storage/spool_slots.hpp"

#include <algorithm>
#include <cstring>

namespace qorvat::storage {
namespace {

// Reads 32 bytes. memcpy lets them start at any address, which a cast to 64-bit words would not.
bool window_is_zero(const std::uint8_t* p) {
  std::uint64_t w[4];
  std::memcpy(w, p, sizeof w);
  return (w[0] | w[1] | w[2] | w[3]) == 0;
}

bool all_zero(base::ByteView b) {
  return std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0; });
}

}  // namespace

std::vector<std::uint64_t> spool_slot_lengths(std::uint64_t size, std::uint32_t chunk_size,
                                              std::uint32_t overhead) {
  std::vector<std::uint64_t> out;
  if (size == 0 || chunk_size == 0) return out;
  // Rounds up without adding to size first, which could overflow.
  const std::uint64_t n = size / chunk_size + (size % chunk_size != 0);
  out.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    // The last slot takes what remains: size 1000, chunk 400 and overhead 16 give 416, 416 and
    // 216.
    const std::uint64_t left = size - i * chunk_size;
    out.push_back(std::min<std::uint64_t>(chunk_size, left) + overhead);
  }
  return out;
}

std::expected<SpoolLayout, std::string> spool_layout(std::uint64_t base, std::span<const std::uint64_t> sizes) {
  SpoolLayout layout;
  layout.base = base;
  layout.offsets.reserve(sizes.size());
  std::uint64_t at = base;
  for (std::uint64_t size : sizes) {
    if (size < kSpoolWindow) return std::unexpected(std::string("spool slot under one window"));
    layout.offsets.push_back(at);
    // Tested before adding, since the sum would wrap round unnoticed.
    if (size > UINT64_MAX - at) return std::unexpected(std::string("spool layout overflows"));
    at += size;
  }
  layout.sizes.assign(sizes.begin(), sizes.end());
  layout.end = at;
  return layout;
}

bool slot_is_filled(base::ByteView slot) {
  const std::size_t len = slot.size();
  const std::size_t full = len / kSpoolWindow * kSpoolWindow;
  for (std::size_t at = 0; at < full; at += kSpoolWindow) {
    if (window_is_zero(slot.data() + at)) return false;
  }
  if (len % kSpoolWindow == 0) return true;
  // The tail is checked as the last whole window, overlapping the one before: for two windows and
  // 5 bytes it starts 5 bytes into the second. A slot shorter than a window is checked entire.
  return !all_zero(slot.last(std::min(len, kSpoolWindow)));
}

}  // namespace qorvat::storage
