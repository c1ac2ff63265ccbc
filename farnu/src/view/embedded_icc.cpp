/*
 * Extracts the ICC profile embedded in a picture held in memory. The leading bytes pick the route:
 * JPEG goes to jpeg_icc_profile, PNG to a chunk walk followed by zlib inflation, and the rest is
 * tried as TIFF. A missing or broken profile gives none, and a found one is returned as a copy of
 * its own.
 */
#include "farnu/embedded_icc.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "farnu/limits.hpp"
#include "farnu/photo_sources.hpp"

namespace farnu {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The zlib stream inflated, or none when it is broken, cut short or larger than the cap.
std::optional<base::Bytes> inflate_capped(base::ByteView in) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = const_cast<Bytef*>(in.data());
  // zlib counts input in a 32-bit field, so a longer view is capped instead of being truncated to
  // its low bits.
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), UINT32_MAX));
  base::Bytes out;
  std::uint8_t chunk[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    // Overrides even a stream that has just ended, so an oversized result is always refused. The
    // buffer passes the cap by at most one chunk.
    if (out.size() > kMaxMetadataBytes) rc = Z_MEM_ERROR;
    // Room left in the output with no input remaining means no progress is possible. With a full
    // chunk, zlib may still hold output, so the loop goes on.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) rc = Z_BUF_ERROR;  // cut short
  }
  // Each way out of the loop passes here, which frees zlib's state.
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

std::uint32_t tiff_u32(base::ByteView f, std::size_t at, bool be) {
  // Neither reader checks bounds; callers make sure the bytes exist.
  return be ? base::load_u32_be(f.data() + at) : base::load_u32_le(f.data() + at);
}
std::uint16_t tiff_u16(base::ByteView f, std::size_t at, bool be) {
  return be ? base::load_u16_be(f.data() + at) : static_cast<std::uint16_t>(f[at] | f[at + 1] << 8);
}

}  // namespace

std::optional<base::Bytes> png_icc_profile(base::ByteView f) {
  if (f.size() < 8 || std::memcmp(f.data(), kPngSignature, 8) != 0) return std::nullopt;
  std::size_t p = 8;
  while (p + 8 <= f.size()) {
    const std::uint64_t length = base::load_u32_be(f.data() + p);
    const base::ByteView type = f.subspan(p + 4, 4);
    // The loop condition guarantees p + 8 fits, so this subtraction can't wrap.
    if (length > f.size() - p - 8) return std::nullopt;
    const base::ByteView data = f.subspan(p + 8, static_cast<std::size_t>(length));
    if (std::memcmp(type.data(), "iCCP", 4) == 0) {
      const auto zero = std::find(data.begin(), data.end(), std::uint8_t{0});
      const std::size_t name = static_cast<std::size_t>(zero - data.begin());
      // The data is a name, a zero byte, a method byte that must be 0, then the stream. With a
      // three-letter name the stream starts at 5.
      if (zero == data.end() || name + 1 >= data.size() || data[name + 1] != 0) return std::nullopt;
      return inflate_capped(data.subspan(name + 2));
    }
    // PNG places the profile before the image data, so the search ends there.
    if (std::memcmp(type.data(), "IDAT", 4) == 0 || std::memcmp(type.data(), "IEND", 4) == 0) return std::nullopt;
    // Length, type and checksum take 12 bytes around the data; the checksum is not verified.
    p += 12 + static_cast<std::size_t>(length);
  }
  return std::nullopt;
}

std::optional<base::Bytes> tiff_icc_profile(base::ByteView f) {
  if (f.size() < 8) return std::nullopt;
  const bool le = f[0] == 'I' && f[1] == 'I' && f[2] == 42 && f[3] == 0;
  const bool be = f[0] == 'M' && f[1] == 'M' && f[2] == 0 && f[3] == 42;
  if (!le && !be) return std::nullopt;
  const std::uint64_t ifd = tiff_u32(f, 4, be);
  if (ifd + 2 > f.size()) return std::nullopt;
  const std::uint64_t count = tiff_u16(f, static_cast<std::size_t>(ifd), be);
  // Entries are 12 bytes each; a table that claims more than the file holds is read as far as it
  // fits.
  const std::uint64_t fit = (f.size() - ifd - 2) / 12;
  for (std::uint64_t i = 0; i < std::min(count, fit); ++i) {
    const std::size_t e = static_cast<std::size_t>(ifd + 2 + 12 * i);
    if (tiff_u16(f, e, be) != 34675) continue;
    const std::uint64_t n = tiff_u32(f, e + 4, be), at = tiff_u32(f, e + 8, be);
    // The 64-bit sum can't wrap. An entry that doesn't fit is skipped, and a later one may still
    // match.
    if (n > kMaxMetadataBytes || at + n > f.size()) continue;
    return base::Bytes(f.begin() + static_cast<std::ptrdiff_t>(at), f.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  return std::nullopt;
}

std::optional<base::Bytes> embedded_icc_profile(base::ByteView f) {
  if (f.size() >= 2 && f[0] == 0xFF && f[1] == 0xD8) return jpeg_icc_profile(f);
  if (f.size() >= 8 && std::memcmp(f.data(), kPngSignature, 8) == 0) return png_icc_profile(f);
  return tiff_icc_profile(f);
}

}  // namespace farnu
