#include "farnu/sniff.hpp"

#include <cstring>
#include <string_view>

namespace farnu {

namespace {

// Whether `bytes` holds `want` at `at` (false when it is too short).
bool sniff_has(base::ByteView bytes, std::size_t at, std::string_view want) noexcept {
  if (bytes.size() < at || bytes.size() - at < want.size()) return false;
  return std::memcmp(bytes.data() + at, want.data(), want.size()) == 0;
}

constexpr std::string_view kTiffHeaders[] = {
    {"II*\0", 4},   // little-endian TIFF
    {"MM\0*", 4},   // big-endian TIFF
    {"IIRO", 4},    // Olympus
    {"IIRS", 4},    // Olympus
    {"MMOR", 4},    // Olympus, big-endian
    {"IIU\0", 4},   // Panasonic
};

bool sniff_tiff_family(base::ByteView bytes) noexcept {
  for (std::string_view h : kTiffHeaders) {
    if (sniff_has(bytes, 0, h)) return true;
  }
  return false;
}

}  // namespace

ImageFormat sniff_image_format(base::ByteView bytes) noexcept {
  using namespace std::string_view_literals;
  if (sniff_has(bytes, 0, "\x52\xC3\x85\x3C"sv)) return ImageFormat::Qxd;
  if (sniff_has(bytes, 0, "\xFF\xD8\xFF"sv)) return ImageFormat::Jpeg;
  if (sniff_has(bytes, 0, "\xFF\x0A"sv)) return ImageFormat::JpegXl;
  if (sniff_has(bytes, 0, "\x00\x00\x00\x0C\x4A\x58\x4C\x20"sv)) return ImageFormat::JpegXl;
  if (sniff_has(bytes, 0, "RIFF"sv)) {
    // A RIFF too short to name its form is tried only as a TIFF, which it never is.
    if (bytes.size() < 12) return sniff_tiff_family(bytes) ? ImageFormat::Tiff : ImageFormat::Unknown;
    if (sniff_has(bytes, 8, "WEBP"sv)) return ImageFormat::Webp;
  }
  if (sniff_has(bytes, 0, "FUJIFILMCCD-RAW"sv)) return ImageFormat::Raf;
  if (sniff_has(bytes, 0, "\x49\x49\x1A\x00\x00\x00HEAPCCDR"sv)) return ImageFormat::Crw;
  if (sniff_has(bytes, 4, "ftypcrx "sv)) return ImageFormat::Cr3;
  if (sniff_tiff_family(bytes)) return ImageFormat::Tiff;
  return ImageFormat::Unknown;
}

}  // namespace farnu
