#pragma once
// What a prepared attachment carries besides its blob: the micro picture (the
// longer side 24 pixels; two bytes of columns and rows, then R, G, B per pixel),
// the text snippet of a text or code file, and the AV1 preview of a picture.

#include <cstdint>
#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/attachments/display_image.hpp"

namespace qorvat::attachments {

inline constexpr std::uint32_t kMicroSide = 24;
inline constexpr std::size_t kSnippetBytes = 240;

struct MicroGrid {
  std::uint32_t columns = 0, rows = 0;
  friend bool operator==(const MicroGrid&, const MicroGrid&) = default;
};

// The micro's grid for a w × h picture: the longer side 24, the other rounded,
// never below 1.
MicroGrid micro_grid(std::uint64_t w, std::uint64_t h) noexcept;

// The micro picture of a decoded picture (its square roots squared before the
// average, rooted again after).
base::Bytes make_micro(const DisplayImage& image);

// The longest valid UTF-8 prefix, cut to at most 240 bytes without splitting a
// character, with every carriage return and NUL dropped.
base::Bytes text_snippet(base::ByteView bytes);

// The preview document of a picture of at least 2 × 2: its first even number of
// columns and rows encoded as an AV1 still at the preview quantizer. Nothing for a
// smaller picture; the encoder's text when it refuses.
std::expected<std::optional<base::Bytes>, std::string> encode_preview_document(const DisplayImage& image);

}  // namespace qorvat::attachments
