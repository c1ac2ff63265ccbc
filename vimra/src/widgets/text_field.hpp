#pragma once
// What the single-line and the multi-line text box share: their characters as
// UTF-8, the leaf-shaped field sprite with its two-tone rim and its mask, and
// the soft caret drawn straight into the canvas.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vimra/host/hit.hpp"
#include "vimra/paint/alpha_mask.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/paint/pixel_rect.hpp"

namespace vimra::widgets::field {

// The face inside the rim and the text colour of both boxes.
inline constexpr std::uint32_t kFieldFace = 0xFFF9F7F6u;
inline constexpr std::uint32_t kTextColour = 0xFF13232Cu;
inline constexpr std::uint32_t kSelectionColour = 0xFFC4A77Au;
// The caret's half width: it covers the columns cx − 7 to cx + 7.
inline constexpr std::int64_t kCaretReach = 7;

// Text sizes that lay out text: finite and above 0. At any other size a box
// keeps zero advances and paints its field alone.
bool text_size_usable(float s) noexcept;

// The characters of `text`, each ill-formed sequence as U+FFFD.
std::vector<char32_t> decode(std::string_view text);
// A character a box can hold: surrogates and values past U+10FFFF become U+FFFD.
char32_t scalar(char32_t c) noexcept;
// The characters as UTF-8.
std::string encode(std::span<const char32_t> chars);
// Appends one character as UTF-8.
void append_char(std::string& out, char32_t c);

// Corner radii of a leaf pill: `big` top-left and bottom-right, `small` the others.
struct LeafRadii {
  std::size_t big = 0;
  std::size_t small = 0;
};

// Rebuilds the field sprite at w × h, cleared: the face inset by `rim` on every
// side in kFieldFace with the `inner` corners (only when it has room), then the
// whole rectangle with the `outer` corners in the two-tone backing of the text
// boxes, under it; cubic corner profiles. The mask becomes the sprite's alpha with
// the columns from trunc(max(w − reserve, 0)) on cleared. Counts one sprite render.
void build_field(host::Sprite& sprite, std::optional<paint::AlphaMask>& mask, std::size_t w, std::size_t h,
                 std::int64_t rim, LeafRadii inner, LeafRadii outer, float reserve);

// How a caret row's intensity is computed: the two boxes write the same
// product in a different order, which can round differently in f32.
enum class CaretFormula : std::uint8_t { single_line, multi_line };

// One soft caret as painted: column cx, rows [top, top + rows), the blink
// phase that decides its heavy end, and the weight of each colour channel.
struct SoftCaret {
  std::int64_t column = 0;
  std::int64_t top = 0;
  std::int64_t rows = 0;
  bool phase = true;
  std::uint32_t weights[3] = {255, 255, 255};
  CaretFormula formula = CaretFormula::single_line;

  // The pixels it may change: columns cx − 7 to cx + 7 of its rows.
  paint::PixelRect rect() const noexcept;
  friend bool operator==(const SoftCaret& a, const SoftCaret& b) noexcept;
};

// Lowers the colour channels of the caret's pixels inside the clip (alpha kept)
// and grows the damage by what it covers there. The caller has checked that the
// caret lies inside the canvas.
void draw_soft_caret(const paint::Canvas& canvas, const SoftCaret& caret, const std::optional<paint::PixelRect>& clip);

// Adds `r` to an optional union; an empty rectangle adds nothing.
void add_rect(std::optional<paint::PixelRect>& acc, const paint::PixelRect& r) noexcept;

}  // namespace vimra::widgets::field
