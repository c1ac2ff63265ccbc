#include <cstring>

#include "farnu/orientation.hpp"
#include "farnu/photo_sources.hpp"

namespace farnu {

namespace {

bool has_exif_prefix(base::ByteView p) {
  return p.size() >= 6 && std::memcmp(p.data(), "Exif\0\0", 6) == 0;
}

}  // namespace

std::optional<std::uint16_t> jpeg_exif_orientation(base::ByteView f) {
  if (f.size() <= 2 || f[0] != 0xFF || f[1] != 0xD8) return std::nullopt;
  std::size_t p = 2;
  while (p < f.size()) {
    if (f[p] != 0xFF || p + 1 >= f.size()) return std::nullopt;
    const std::uint8_t m = f[p + 1];
    if (m == 0x01) { p += 2; continue; }
    if (m == 0xFF) { p += 1; continue; }
    if (m == 0xD9 || m == 0xDA) return std::nullopt;
    if (m >= 0xD0 && m <= 0xD7) { p += 2; continue; }
    if (p + 3 >= f.size()) return std::nullopt;
    const std::size_t length = std::size_t{f[p + 2]} << 8 | f[p + 3];
    const std::size_t end = p + 2 + std::max<std::size_t>(length, 2);
    if (end > f.size()) return std::nullopt;
    if (m == 0xE1 && end >= p + 4) {
      const base::ByteView payload = f.subspan(p + 4, end - (p + 4));
      if (has_exif_prefix(payload)) return exif_orientation(payload.subspan(6));
    }
    p = p + 2 + length;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> webp_exif_orientation(base::ByteView f) {
  if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(f.data() + 8, "WEBP", 4) != 0) {
    return std::nullopt;
  }
  std::uint64_t c = 12;
  while (c + 8 <= f.size()) {
    const std::uint64_t s = std::uint64_t{f[c + 4]} | std::uint64_t{f[c + 5]} << 8 | std::uint64_t{f[c + 6]} << 16 |
                            std::uint64_t{f[c + 7]} << 24;
    if (c + 8 + s > f.size()) return std::nullopt;
    if (std::memcmp(f.data() + c, "EXIF", 4) == 0) {
      base::ByteView payload = f.subspan(c + 8, s);
      if (has_exif_prefix(payload)) payload = payload.subspan(6);
      return exif_orientation(payload);
    }
    c = c + 8 + s + (s % 2);
  }
  return std::nullopt;
}

}  // namespace farnu
