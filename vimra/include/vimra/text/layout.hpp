#pragma once
// Our layout layer over HarfBuzz: a buffer of text with attributes, cut into lines at line
// breaks, itemised into runs by bidirectional level, script and the first face of the
// fallback order that has each character, shaped run by run, and read back as lines of
// positioned glyphs.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vimra/text/font_database.hpp"
#include "vimra/text/font_system.hpp"

namespace vimra::text {

// Attributes of a piece of text. Only the family and the weight vary in this program;
// colour, features, per-span metrics and letter spacing are not offered.
struct Attrs {
  std::string family = "sans-serif";
  std::uint16_t weight = 400;
  FaceStyle style = FaceStyle::normal;
  std::uint16_t stretch = kStretchNormal;

  FaceRequest request() const { return {family, weight, style, stretch}; }
  bool operator==(const Attrs&) const = default;
};

struct Span {
  std::string_view text;
  Attrs attrs;
};

struct Metrics {
  float font_size = 0;
  float line_height = 0;
};

enum class LayoutError : std::uint8_t { bad_metrics };

// A quarter-pixel position bin: 0 for offsets from 0 up to 0.125, 1 up to 0.375, 2 up to
// 0.625, 3 up to 0.875; from 0.875 the position moves to the next pixel with bin 0.
struct SubpixelPosition {
  std::int32_t pixel = 0;
  std::uint8_t bin = 0;
};
SubpixelPosition subpixel_position(float pos);
inline float subpixel_offset(std::uint8_t bin) { return static_cast<float>(bin) * 0.25f; }

// The key of a rasterised glyph image.
struct GlyphKey {
  FaceId face;
  std::uint16_t glyph = 0;
  std::uint32_t size_bits = 0;  // the font size's f32 bits
  std::uint8_t x_bin = 0;
  std::uint8_t y_bin = 0;
  std::uint32_t flags = 0;
  bool operator==(const GlyphKey&) const = default;
};

struct PhysicalGlyph {
  GlyphKey key;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct LayoutGlyph {
  float x = 0;         // pen position from the start of the line, in pixels
  float y = 0;         // vertical pen position (0 for horizontal text)
  float w = 0;         // advance width in pixels
  float x_offset = 0;  // in units of the font size
  float y_offset = 0;
  float font_size = 0;
  FaceId face;
  std::uint16_t glyph = 0;
  std::uint32_t flags = 0;
  std::uint32_t start = 0;  // bytes of the buffer's text that the glyph's cluster covers
  std::uint32_t end = 0;
  std::uint8_t level = 0;  // bidirectional embedding level; odd is right to left

  // Integer pixel and subpixel bins at `offset`, the vertical position truncated first.
  PhysicalGlyph physical(float offset_x, float offset_y, float scale = 1.0f) const;
};

struct LayoutLine {
  float top = 0;
  float height = 0;
  float baseline = 0;  // from the buffer's top
  std::span<const LayoutGlyph> glyphs;
};

class LayoutBuffer {
 public:
  // A zero, negative or non-finite size or line height is refused.
  static std::expected<LayoutBuffer, LayoutError> create(Metrics metrics);
  LayoutBuffer(LayoutBuffer&&) noexcept = default;
  LayoutBuffer& operator=(LayoutBuffer&&) noexcept = default;
  LayoutBuffer(const LayoutBuffer&) = delete;
  LayoutBuffer& operator=(const LayoutBuffer&) = delete;

  const Metrics& metrics() const { return metrics_; }
  // The layout box; absent bounds are unbounded. The box does not cut lines or glyphs;
  // readers decide what falls inside it.
  void set_size(std::optional<float> width, std::optional<float> height);
  std::optional<float> width() const { return width_; }
  std::optional<float> height() const { return height_; }

  // The text, checked as UTF-8 (an ill-formed sequence becomes U+FFFD), with one set of
  // attributes, or as spans each with their own; then shaped.
  void set_text(FontSystem& fonts, std::string_view text, const Attrs& attrs);
  void set_rich_text(FontSystem& fonts, std::span<const Span> spans, const Attrs& defaults);

  const std::string& text() const { return text_; }
  std::span<const LayoutLine> lines() const { return lines_; }

 private:
  explicit LayoutBuffer(Metrics metrics) : metrics_(metrics) {}
  void shape(FontSystem& fonts);

  struct AttrRun {
    std::uint32_t start;
    std::uint32_t attrs;  // index into attrs_
  };

  Metrics metrics_;
  std::optional<float> width_, height_;
  std::string text_;
  std::vector<Attrs> attrs_;
  std::vector<AttrRun> attr_runs_;
  std::vector<LayoutGlyph> glyphs_;
  std::vector<LayoutLine> lines_;
};

// Puts `text` into `buffer`, honouring the presentation selectors: a character followed by
// U+FE0F is drawn from "Noto Color Emoji", one followed by U+FE0E from "Noto Sans Symbols 2",
// whatever the family of the rest.
void set_text_with_presentation(LayoutBuffer& buffer, FontSystem& fonts, std::string_view text,
                                const Attrs& attrs);

// The spans `set_text_with_presentation` makes of a text; empty when the text holds no
// selector and goes in as one plain text.
std::vector<Span> presentation_spans(std::string_view text, const Attrs& attrs);

}  // namespace vimra::text
