/*
 * Names an attachment kind by using its numeric value as an index into a fixed table; a value past
 * the end gives "File".
 */
#include "qorvat/types/attach_kind.hpp"

#include <array>

namespace qorvat::types {

std::string_view attach_kind_name(AttachKind kind) noexcept {
  static constexpr std::array<std::string_view, kAttachKindCount> kNames = {
      "File", "Image", "RawImage", "Video", "Audio", "Text", "Code", "Archive", "Program", "Document"};
  const auto i = static_cast<std::uint8_t>(kind);
  return i < kNames.size() ? kNames[i] : kNames[0];
}

}  // namespace qorvat::types
