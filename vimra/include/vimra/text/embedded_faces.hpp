#pragma once
// The font faces carried inside the program, in the order the renderer adds them.

#include <cstdint>
#include <span>
#include <string_view>

namespace vimra::text {

struct EmbeddedFace {
  std::string_view name;  // e.g. "Oxanium Regular"
  std::span<const std::uint8_t> bytes;
};

// Open Sans Regular and Bold, Noto Sans Symbols 2 and Noto Color Emoji: the renderer adds
// these when it is made.
std::span<const EmbeddedFace> embedded_faces_group_a();
// The sixteen faces the application adds right after the window opens, in order.
std::span<const EmbeddedFace> embedded_faces_group_b();

}  // namespace vimra::text
