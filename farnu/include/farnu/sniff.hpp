#pragma once
// Which decoder opens a file, told from its first bytes alone (never its name).
// Every rule needs at most 15 bytes, so the first 16 of a file are enough.

#include <cstdint>

#include "base/bytes.hpp"

namespace farnu {

enum class ImageFormat : std::uint8_t {
  Qxd = 0,      // a Qxd document (52 C3 85 3C): re-imported as a visual image document
  Jpeg = 1,     // JPEG (JFIF or Exif)
  JpegXl = 2,   // JPEG XL, bare codestream or ISO box container
  Webp = 3,     // WebP in its RIFF container
  Tiff = 4,     // TIFF and the TIFF-structured camera raws (DNG, NEF, ARW, ORF, RW2 ...)
  Cr3 = 5,      // Canon CR3 (ISO base media file of brand "crx ")
  Raf = 6,      // Fujifilm RAF
  Crw = 7,      // Canon CRW (CIFF)
  Unknown = 8,  // nothing matched: tried as a headerless sensor dump
};

// The first rule that matches decides; a rule whose bytes lie past the end of
// `bytes` does not match. Pure, allocates nothing.
ImageFormat sniff_image_format(base::ByteView bytes) noexcept;

}  // namespace farnu
