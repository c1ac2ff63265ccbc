/*
 * Names a file's type and extension from its leading bytes alone, testing known signatures in turn
 * and falling back to a plain file with the extension bin.
 */
#include "qorvat/app/attachments/media_kind.hpp"

#include <algorithm>
#include <array>

#include "qxd/header.hpp"

namespace qorvat::app {
namespace {

bool has_signature_at(base::ByteView bytes, std::size_t at, std::string_view sig) {
  // Input that ends before the signature does is no match, so empty input reaches the fallback.
  if (bytes.size() < at + sig.size()) return false;
  // The cast matters where char is signed: 0x89 would otherwise compare as a negative number.
  return std::equal(sig.begin(), sig.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

MediaKind media_kind_label(base::ByteView bytes) noexcept {
  using namespace std::string_view_literals;
  if (has_signature_at(bytes, 0, "\x89PNG\r\n\x1a\n"sv)) return {"PNG image", "png"};
  if (has_signature_at(bytes, 0, "\xff\xd8\xff"sv)) return {"JPEG image", "jpg"};
  if (has_signature_at(bytes, 0, "GIF8"sv)) return {"GIF image", "gif"};
  // WebP and WAV share RIFF; the four bytes at offset 8 tell them apart.
  if (has_signature_at(bytes, 0, "RIFF"sv) && has_signature_at(bytes, 8, "WEBP"sv)) return {"WebP image", "webp"};
  if (has_signature_at(bytes, 0, "RIFF"sv) && has_signature_at(bytes, 8, "WAVE"sv)) return {"WAV audio", "wav"};
  if (has_signature_at(bytes, 0, "%PDF-"sv)) return {"PDF document", "pdf"};
  // This std::equal takes no end for bytes, so the size is checked first.
  if (bytes.size() >= 4 && std::equal(std::begin(qxd::qxd_magic), std::end(qxd::qxd_magic), bytes.begin())) {
    return {"Qxd document", "qxd"};
  }
  return {"file", "bin"};
}

}  // namespace qorvat::app
