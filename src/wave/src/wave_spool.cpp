/*
 * Reads a spool as a run of records, each a 2-byte little-endian length and a sealed body, and
 * stops at the first one that is incomplete or does not open, keeping those before it.
 */
#include "qorvat/wave/wave_spool.hpp"

#include <algorithm>

#include "little_endian.hpp"
#include "primitives/aead.hpp"

namespace qorvat::wave {

void wipe_wave_key(WaveSpoolHandle& spool) { base::wipe(spool.key.span()); }

SpoolRead read_spool(base::ByteView file, const base::Secret<32>& key) {
  SpoolRead out;
  const std::uint64_t size = file.size();
  std::uint64_t at = 0;
  for (std::uint64_t index = 0; size - at >= 2; ++index) {
    const std::uint64_t length = le::get16(file.data() + at);
    const std::uint64_t body = at + 2;
    if (size - body < length) {
      // Up to 4096 leftover bytes count as torn: for a length of 6000, 3000 left is torn but 5000
      // is truncated.
      out.stop = size - body <= std::min<std::uint64_t>(length, 4096) ? SpoolStop::torn : SpoolStop::truncated;
      out.stop_index = index;
      out.stop_offset = body;
      return out;
    }
    // The nonce depends on the record's position, so unparseable records must still advance the
    // index.
    const auto nonce = spool_nonce(index);
    auto plain = primitives::aead_open(primitives::Aead::xchacha20_poly1305, key.span(), nonce,
                                       file.subspan(body, length), {});
    if (!plain) {
      out.stop = SpoolStop::sealed;
      out.stop_index = index;
      out.stop_offset = body;
      return out;
    }
    if (std::optional<SpoolRecord> r = parse_spool_record(*plain)) {
      out.records.push_back(std::move(*r));
    } else {
      ++out.unparseable;
    }
    base::wipe(plain->data(), plain->size());
    at = body + length;
  }
  return out;
}

}  // namespace qorvat::wave
