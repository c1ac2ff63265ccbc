/*
 * Finds Exif orientation in JPEG and WebP files and joins ICC profiles that JPEG splits over
 * several segments. Both JPEG readers pass a visitor to walk_jpeg_segments and keep their results
 * in captured locals; WebP has its own chunk walk. Payloads are views into the file's bytes, and
 * only the joined profile is copied.
 */
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "farnu/orientation.hpp"
#include "farnu/photo_sources.hpp"

namespace farnu {

namespace {

bool has_exif_prefix(base::ByteView p) {
  return p.size() >= 6 && std::memcmp(p.data(), "Exif\0\0", 6) == 0;
}

}  // namespace

namespace {

// Calls `visit(marker, payload)` for each segment before the first scan, until it
// returns true; a segment that runs past the end of the file ends the walk.
template <class Visit>
void walk_jpeg_segments(base::ByteView f, Visit visit) {
  if (f.size() <= 2 || f[0] != 0xFF || f[1] != 0xD8) return;
  std::size_t p = 2;
  while (p < f.size()) {
    if (f[p] != 0xFF || p + 1 >= f.size()) return;
    const std::uint8_t m = f[p + 1];
    // This marker and 0xD0 to 0xD7 stand alone without a length field, so just two bytes are
    // skipped. A second 0xFF is fill, and the walk moves on by one byte.
    if (m == 0x01) { p += 2; continue; }
    if (m == 0xFF) { p += 1; continue; }
    if (m == 0xD9 || m == 0xDA) return;
    if (m >= 0xD0 && m <= 0xD7) { p += 2; continue; }
    if (p + 3 >= f.size()) return;
    // The length counts its own two bytes but not the marker: 16 at p = 2 ends the segment at 20
    // and leaves a payload of 14 bytes.
    const std::size_t length = std::size_t{f[p + 2]} << 8 | f[p + 3];
    const std::size_t end = p + 2 + std::max<std::size_t>(length, 2);
    if (end > f.size()) return;
    if (end >= p + 4 && visit(m, f.subspan(p + 4, end - (p + 4)))) return;
    // A stored length of 0 or 1 lands on the length bytes themselves, which are not 0xFF, so the
    // walk stops on the next round.
    p = p + 2 + length;
  }
}

}  // namespace

std::optional<std::uint16_t> jpeg_exif_orientation(base::ByteView f) {
  std::optional<std::uint16_t> out;
  walk_jpeg_segments(f, [&](std::uint8_t marker, base::ByteView payload) {
    // Other kinds of data share this marker, so a segment without the prefix is passed over. The
    // first one with it settles the result, even if it holds no orientation.
    if (marker != 0xE1 || !has_exif_prefix(payload)) return false;
    out = exif_orientation(payload.subspan(6));
    return true;
  });
  return out;
}

std::optional<base::Bytes> jpeg_icc_profile(base::ByteView f) {
  // The explicit length keeps the tag's closing zero byte in the comparison.
  constexpr std::string_view kTag("ICC_PROFILE\0", 12);
  struct Chunk {
    std::uint8_t sequence;
    base::ByteView bytes;
  };
  std::vector<Chunk> chunks;
  std::uint8_t count = 0;
  bool malformed = false;
  walk_jpeg_segments(f, [&](std::uint8_t marker, base::ByteView payload) {
    if (marker != 0xE2 || payload.size() < kTag.size() ||
        std::memcmp(payload.data(), kTag.data(), kTag.size()) != 0) {
      return false;
    }
    if (payload.size() < kTag.size() + 2) {
      malformed = true;
      return true;
    }
    const std::uint8_t sequence = payload[12], total = payload[13];
    // Each segment repeats the total, and the totals must agree.
    if (count != 0 && total != count) malformed = true;
    count = total;
    chunks.push_back({sequence, payload.subspan(14)});
    return false;
  });
  // Together with the sequence check below, this rejects gaps and duplicates: 1, 1, 3 with a total
  // of 3 passes here but fails at the second chunk. The segments may come in any order, as they
  // are sorted first.
  if (chunks.empty() || malformed || chunks.size() != count) return std::nullopt;
  std::sort(chunks.begin(), chunks.end(), [](const Chunk& a, const Chunk& b) { return a.sequence < b.sequence; });
  base::Bytes out;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    // Sequence numbers run 1 to the count, each once.
    if (chunks[i].sequence != i + 1) return std::nullopt;
    out.insert(out.end(), chunks[i].bytes.begin(), chunks[i].bytes.end());
  }
  return out;
}

std::optional<std::uint16_t> webp_exif_orientation(base::ByteView f) {
  if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(f.data() + 8, "WEBP", 4) != 0) {
    return std::nullopt;
  }
  std::uint64_t c = 12;
  while (c + 8 <= f.size()) {
    const std::uint64_t s = std::uint64_t{f[c + 4]} | std::uint64_t{f[c + 5]} << 8 | std::uint64_t{f[c + 6]} << 16 |
                            std::uint64_t{f[c + 7]} << 24;
    // A chunk that runs past the end of the file ends the search without a result.
    if (c + 8 + s > f.size()) return std::nullopt;
    if (std::memcmp(f.data() + c, "EXIF", 4) == 0) {
      base::ByteView payload = f.subspan(c + 8, s);
      // The prefix is optional here, unlike in JPEG.
      if (has_exif_prefix(payload)) payload = payload.subspan(6);
      return exif_orientation(payload);
    }
    // Chunks are padded to an even size: one of 5 bytes at offset 12 is followed by the next at
    // 26.
    c = c + 8 + s + (s % 2);
  }
  return std::nullopt;
}

}  // namespace farnu
