#pragma once
// The kind of an attachment, which decides how a row shows it (picture,
// recording, reader) and which preview it gets. Stored as one byte; a stored
// value past the last kind reads as File.

#include <cstdint>
#include <string_view>

namespace qorvat::types {

enum class AttachKind : std::uint8_t {
  File = 0,
  Image = 1,
  RawImage = 2,
  Video = 3,
  Audio = 4,
  Text = 5,
  Code = 6,
  Archive = 7,
  Program = 8,
  Document = 9,
};

inline constexpr std::uint8_t kAttachKindCount = 10;

constexpr AttachKind attach_kind_from_byte(std::uint8_t v) noexcept {
  return v < kAttachKindCount ? static_cast<AttachKind>(v) : AttachKind::File;
}

// "File", "Image", ... as the enumerators are named.
std::string_view attach_kind_name(AttachKind kind) noexcept;

// Pictures carry a micro preview; text and code files carry their first bytes.
constexpr bool is_picture(AttachKind k) noexcept { return k == AttachKind::Image || k == AttachKind::RawImage; }
constexpr bool is_text_file(AttachKind k) noexcept { return k == AttachKind::Text || k == AttachKind::Code; }

}  // namespace qorvat::types
