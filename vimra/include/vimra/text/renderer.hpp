#pragma once
// The toolkit's text system: the embedded faces with their fallbacks, the glyph caches,
// and the operations that measure text and draw it into a canvas or a byte image.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vimra/paint/alpha_mask.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/paint/pixel_rect.hpp"
#include "vimra/text/font_system.hpp"
#include "vimra/text/layout.hpp"
#include "vimra/text/rasteriser.hpp"
#include "vimra/text/transformed_glyphs.hpp"

namespace vimra::text {

struct TextStyle {
  std::string_view family;  // "Open Sans" or "Oxanium" in this program
  float size = 0;           // font size in pixels; 0, negative or NaN draws nothing
  std::uint32_t colour = 0; // canvas form, alpha in the top byte
  float slant = 0;          // horizontal shear of the glyph images
  float stretch = 1;        // horizontal scale
  float angle = 0;          // rotation in radians
  std::uint16_t weight = 400;
};

enum class Alignment : std::uint8_t { left, centre, right };

// A text run as a draw call asked for it: where it is anchored and how.
struct DrawnRun {
  std::string text;
  float x = 0;
  float y = 0;
  Alignment anchor = Alignment::left;  // left: starts at x; centre: centred on x; right: ends at x
  std::string family;
  float size = 0;
  std::uint32_t colour = 0;
  std::uint16_t weight = 400;
};

// x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

class TextRenderer {
 public:
  // The font system with the four faces of group A and "Open Sans" as the generic
  // sans-serif family, an empty image cache (bounded by `image_cache_bytes`) and an empty
  // transformed glyph list.
  explicit TextRenderer(std::size_t image_cache_bytes = GlyphRasteriser::kDefaultByteLimit);

  // Copies one font file into the database; later lookups see it.
  void add_face(std::span<const std::uint8_t> bytes);

  // The width `text` takes when drawn with `style`.
  float measure(std::string_view text, const TextStyle& style);
  // The width of the one character `c` measured alone in `family` at `size` and
  // `weight` (no stretch); remembered until the font database changes.
  float measure_char(char32_t c, std::string_view family, float size, std::uint16_t weight = 400);

  // Draws the text's first line from x, centred vertically on y; returns its width.
  float draw(paint::Canvas& canvas, std::string_view text, const TextStyle& style,
             std::optional<paint::PixelRect> clip, float x, float y,
             const paint::AlphaMask* mask = nullptr);
  // Draws the text's first line ending at x, centred vertically on y.
  void draw_block(paint::Canvas& canvas, std::string_view text, const TextStyle& style,
                  std::optional<paint::PixelRect> clip, float x, float y);
  // Draws the text's first line centred on (x, y).
  void draw_run(paint::Canvas& canvas, std::string_view text, const TextStyle& style,
                std::optional<paint::PixelRect> clip, float x, float y);

  // Draws "Oxanium" text at `weight` into a byte image of N = colour.size() bytes per
  // pixel, its first line from x and centred vertically on y.
  void draw_fitted(std::span<std::uint8_t> bytes, std::uint32_t width, std::uint32_t height,
                   std::string_view text, float x, float y, float size, std::uint16_t weight,
                   std::vector<std::uint8_t> colour);

  // Every drawn run (draw, draw_block, draw_run) is also handed to `observer`
  // before it is drawn; an empty function ends the recording.
  void set_run_observer(std::function<void(const DrawnRun&)> observer) { run_observer_ = std::move(observer); }

  FontSystem& fonts() { return fonts_; }
  GlyphRasteriser& rasteriser() { return rasteriser_; }
  TransformedGlyphList& transformed_glyphs() { return transformed_; }
  // Layouts built so far (each measure or draw that reaches the layout builds one).
  std::uint64_t layouts_built() const { return layouts_built_; }

  // A fresh layout of `text` for `attrs` at `metrics`; nothing for unusable metrics.
  std::optional<LayoutBuffer> layout(std::string_view text, const Attrs& attrs, Metrics metrics,
                                     std::optional<float> box_width = std::nullopt,
                                     std::optional<float> box_height = std::nullopt);

 private:
  float draw_aligned(paint::Canvas& canvas, std::string_view text, const TextStyle& style,
                     std::optional<paint::PixelRect> clip, float x, float y,
                     const paint::AlphaMask* mask, Alignment alignment);

  struct RunHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  // Widths of single characters and of short runs (unstretched) for one
  // family, size and weight.
  struct CharWidths {
    std::string family;
    std::uint32_t size_bits = 0;
    std::uint16_t weight = 0;
    std::unordered_map<char32_t, float> widths;
    std::unordered_map<std::string, float, RunHash, std::equal_to<>> runs;
  };
  // The table of `family` at `size` and `weight`; every table is dropped when
  // the font database changed or too many widths are held.
  CharWidths& width_table(std::string_view family, float size, std::uint16_t weight);
  float measure_uncached(std::string_view text, const TextStyle& style);

  FontSystem fonts_;
  std::vector<CharWidths> char_widths_;
  std::size_t char_widths_faces_ = 0;  // the database's face count they were measured with
  std::size_t char_widths_count_ = 0;
  GlyphRasteriser rasteriser_;
  TransformedGlyphList transformed_;
  std::uint64_t layouts_built_ = 0;
  std::function<void(const DrawnRun&)> run_observer_;
};

// Draws the product name "Qorvat" in "Oxanium" ExtraBold into a byte image, centred on
// (x, y).
void draw_logo_wordmark(TextRenderer& renderer, std::span<std::uint8_t> bytes,
                        std::uint32_t width, std::uint32_t height,
                        std::vector<std::uint8_t> colour, float x, float y, float size);

// Paints every glyph of a laid-out text under the canvas's pixels. W and lh are the first
// line's width and height; the origin is x (left), x − W (right) or x − W / 2 (centre)
// and y − lh / 2.
void composite_glyphs(TextRenderer& renderer, const LayoutBuffer& layout,
                      std::span<std::uint32_t> pixels, std::size_t width, std::size_t height,
                      float x, float y, float line_width, float line_height, float slant,
                      std::uint32_t colour, Alignment alignment,
                      std::optional<paint::PixelRect> clip, const paint::AlphaMask* mask,
                      std::optional<Affine> transform);

// Blends every glyph of a laid-out text into a byte image with a plain "over" of straight
// values: dst = (src × c + dst × (256 − c)) >> 8 per channel.
void blend_glyphs_into_bytes(TextRenderer& renderer, const LayoutBuffer& layout,
                             std::span<std::uint8_t> bytes, std::uint32_t width,
                             std::uint32_t height, float x, float y, float line_width,
                             float line_height, std::span<const std::uint8_t> colour,
                             bool left_aligned);

// The glyph matrix drawn for a transformed text: the matrix's rotation snapped to a grid
// of about π × size steps per turn (a multiple of 8), then the slant applied.
GlyphMatrix snapped_glyph_matrix(float font_size, const Affine& transform, float slant);

}  // namespace vimra::text
