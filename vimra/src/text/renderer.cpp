/*
 * Measures text and draws it onto a canvas or into raw bytes. Both go through layout, which shapes
 * a new LayoutBuffer; the drawing calls then pass that buffer, with the renderer itself, to a
 * compositing function. measure and measure_char remember widths in tables per family, size and
 * weight, which width_table drops when the number of faces changes or too many widths have
 * gathered. draw, draw_block and draw_run share draw_aligned and differ in what x means.
 */
#include "vimra/text/renderer.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include "vimra/paint/numeric.hpp"
#include "text/utf8_text.hpp"
#include "vimra/text/embedded_faces.hpp"

namespace vimra::text {
namespace {

constexpr float kLineHeightFactor = 1.2f;
constexpr float kMeasureBoxWidth = 10000;
// Remembered widths of characters and short runs, over all families and sizes, before
// they are dropped.
constexpr std::size_t kCharWidthLimit = 1u << 16;
// Runs up to this many bytes (words, labels) have their widths remembered.
constexpr std::size_t kShortRunBytes = 48;

// Sizes that lay out: greater than 0 and finite. Anything else measures and draws nothing.
bool drawable_size(float size) { return std::isfinite(size) && size > 0; }

// Faces go straight into the database, since there is no fallback chain yet that would have to be
// dropped.
FontSystem make_font_system() {
  FontDatabase db;
  for (const EmbeddedFace& face : embedded_faces_group_a()) db.add_face(face.bytes);
  db.set_sans_serif_family("Open Sans");
  return FontSystem(std::move(db), "en-US", FallbackPolicy{});
}

// Width of a line: the furthest glyph end, less the nearest glyph start when `from_first`.
float line_width(const LayoutLine& line, bool from_first) {
  // Without this test an empty line would return an infinity. When from_first is false, the width
  // counts from the line's origin at 0, wherever the nearest glyph starts.
  if (line.glyphs.empty()) return 0;
  float end = -std::numeric_limits<float>::infinity();
  float start = std::numeric_limits<float>::infinity();
  for (const LayoutGlyph& g : line.glyphs) {
    end = paint::max_f32(end, g.x + g.w);
    start = paint::min_f32(start, g.x);
  }
  return from_first ? end - start : end;
}

std::size_t box_bound(float v, std::size_t limit) {
  // -5 gives 0, and 812 with a limit of 800 gives 800. Clamping comes first so that the conversion
  // to an unsigned size gets a value in range.
  return paint::trunc_size(paint::clamp_f32(v, 0.0f, static_cast<float>(limit)));
}

}  // namespace

TextRenderer::TextRenderer(std::size_t image_cache_bytes)
    : fonts_(make_font_system()), rasteriser_(image_cache_bytes) {}

void TextRenderer::add_face(std::span<const std::uint8_t> bytes) { fonts_.add_face(bytes); }

std::optional<LayoutBuffer> TextRenderer::layout(std::string_view text, const Attrs& attrs,
                                                 Metrics metrics,
                                                 std::optional<float> box_width,
                                                 std::optional<float> box_height) {
  auto buffer = LayoutBuffer::create(metrics);
  if (!buffer) return std::nullopt;
  // Counts layouts really built: a remembered width or unusable metrics add nothing.
  ++layouts_built_;
  buffer->set_size(box_width, box_height);
  set_text_with_presentation(*buffer, fonts_, text, attrs);
  return std::move(*buffer);
}

float TextRenderer::measure(std::string_view text, const TextStyle& style) {
  if (text.empty() || !drawable_size(style.size)) return 0;
  // Longer texts are measured afresh each time, which keeps the keys in the tables short.
  if (text.size() > kShortRunBytes) return measure_uncached(text, style);
  CharWidths& table = width_table(style.family, style.size, style.weight);
  if (auto it = table.runs.find(text); it != table.runs.end()) return it->second * style.stretch;
  // Widths are remembered at stretch 1 and multiplied on the way out, so one entry serves every
  // stretch: a stored 40 at stretch 1.5 returns 60.
  TextStyle plain = style;
  plain.stretch = 1;
  const float width = measure_uncached(text, plain);
  // The table reference is still valid because measure_uncached does not touch the width tables.
  table.runs.emplace(std::string(text), width);
  ++char_widths_count_;
  return width * style.stretch;
}

float TextRenderer::measure_uncached(std::string_view text, const TextStyle& style) {
  const float box_height = 2 * style.size;
  auto buffer = layout(text, Attrs{std::string(style.family), style.weight},
                       {style.size, style.size}, kMeasureBoxWidth, box_height);
  if (!buffer) return 0;
  float widest = 0;
  for (const LayoutLine& line : buffer->lines()) {
    // Lines are one size high and the box two. At size 10 with ascent 9 and descent 3 the
    // baselines fall at 8, 18 and 28, so the third line is left out. Written as a negation, the
    // test also skips a NaN baseline.
    if (!(line.baseline <= box_height)) continue;
    float sum = 0;
    for (const LayoutGlyph& g : line.glyphs) sum += g.w;
    widest = paint::max_f32(widest, sum);
  }
  return widest * style.stretch;
}

TextRenderer::CharWidths& TextRenderer::width_table(std::string_view family, float size, std::uint16_t weight) {
  const std::size_t faces = fonts_.db().size();
  // A new face can change which face a character gets, and with it the width. The reference
  // returned below must not be used after the next call, which may clear the list or add to it.
  if (faces != char_widths_faces_ || char_widths_count_ >= kCharWidthLimit) {
    char_widths_.clear();
    char_widths_faces_ = faces;
    char_widths_count_ = 0;
  }
  // Sizes are compared bit for bit, so a table serves exactly one size.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(size);
  for (CharWidths& t : char_widths_) {
    if (t.size_bits == bits && t.weight == weight && t.family == family) return t;
  }
  return char_widths_.emplace_back(CharWidths{std::string(family), bits, weight, {}, {}});
}

float TextRenderer::measure_char(char32_t c, std::string_view family, float size,
                                 std::uint16_t weight) {
  if (!drawable_size(size)) return 0;
  // The reference is confined to this test; the table is looked up again once the width is known.
  if (const CharWidths& table = width_table(family, size, weight); table.widths.contains(c)) return table.widths.at(c);
  std::string utf8;
  append_utf8(utf8, c);
  TextStyle style;
  style.family = family;
  style.size = size;
  style.weight = weight;
  const float width = measure_uncached(utf8, style);
  width_table(family, size, weight).widths.emplace(c, width);
  ++char_widths_count_;
  return width;
}

float TextRenderer::draw_aligned(paint::Canvas& canvas, std::string_view text,
                                 const TextStyle& style, std::optional<paint::PixelRect> clip,
                                 float x, float y, const paint::AlphaMask* mask,
                                 Alignment alignment) {
  // Called before the early returns, so the observer also hears of runs that are clipped away or
  // have an unusable size.
  if (run_observer_) {
    run_observer_(DrawnRun{std::string(text), x, y, alignment, std::string(style.family), style.size, style.colour,
                           style.weight});
  }
  if (!drawable_size(style.size)) return 0;
  std::optional<Affine> transform;
  // Upright, unstretched text gets no transform. The stretch scales only the first two terms:
  // angle 0 with stretch 2 gives {2, 0, 0, 1, 0, 0}.
  if (style.angle != 0 || style.stretch != 1) {
    float s = std::sin(style.angle), c = std::cos(style.angle);
    transform = Affine{style.stretch * c, style.stretch * s, -s, c, 0, 0};
  }
  const float lh = kLineHeightFactor * style.size;
  // y is the vertical middle of the line. A full line height is allowed on either side, twice what
  // the line box itself needs, so glyphs that reach beyond the box are not dropped too early. A
  // dropped run returns 0, not its width.
  if (clip) {
    if (clip->empty() || static_cast<float>(clip->min_y) > y + lh ||
        y - lh > static_cast<float>(clip->max_y))
      return 0;
  }
  auto buffer = layout(text, Attrs{std::string(style.family), style.weight}, {style.size, lh});
  if (!buffer || buffer->lines().empty()) return 0;
  // The alignment and the returned width come from the first line alone.
  const LayoutLine& first = buffer->lines().front();
  const float w = line_width(first, alignment == Alignment::centre);
  const float lh_line = first.height;
  // With x at 300 and a width of 100, the left edge is 300 for left, 200 for right and 250 for
  // centre.
  float left = alignment == Alignment::left ? x : alignment == Alignment::right ? x - w : x - w / 2;
  float top = y - lh_line / 2;
  canvas.grow_damage({box_bound(left, canvas.width()), box_bound(top, canvas.height()),
                      box_bound(left + w, canvas.width()),
                      box_bound(top + lh_line, canvas.height())});
  composite_glyphs(*this, *buffer, canvas.pixels(), canvas.width(), canvas.height(), x, y, w,
                   lh_line, style.slant, style.colour, alignment, clip, mask, transform);
  return w;
}

float TextRenderer::draw(paint::Canvas& canvas, std::string_view text, const TextStyle& style,
                         std::optional<paint::PixelRect> clip, float x, float y,
                         const paint::AlphaMask* mask) {
  return draw_aligned(canvas, text, style, clip, x, y, mask, Alignment::left);
}

// x is the right edge of the text here, and no mask is applied.
void TextRenderer::draw_block(paint::Canvas& canvas, std::string_view text,
                              const TextStyle& style, std::optional<paint::PixelRect> clip,
                              float x, float y) {
  draw_aligned(canvas, text, style, clip, x, y, nullptr, Alignment::right);
}

// x is the middle of the text here, and no mask is applied.
void TextRenderer::draw_run(paint::Canvas& canvas, std::string_view text, const TextStyle& style,
                            std::optional<paint::PixelRect> clip, float x, float y) {
  draw_aligned(canvas, text, style, clip, x, y, nullptr, Alignment::centre);
}

namespace {

// Draws into raw bytes without a clip, mask or damage record, and leaves them untouched if the
// size is unusable. centred chooses how the width is measured and goes inverted to the blending
// call, so the two must change together.
void draw_oxanium(TextRenderer& renderer, std::span<std::uint8_t> bytes, std::uint32_t width,
                  std::uint32_t height, std::string_view text, float x, float y, float size,
                  std::uint16_t weight, std::span<const std::uint8_t> colour, bool centred) {
  if (!drawable_size(size)) return;
  auto buffer = renderer.layout(text, Attrs{"Oxanium", weight}, {size, kLineHeightFactor * size});
  if (!buffer || buffer->lines().empty()) return;
  const LayoutLine& first = buffer->lines().front();
  blend_glyphs_into_bytes(renderer, *buffer, bytes, width, height, x, y,
                          line_width(first, centred), first.height, colour, !centred);
}

}  // namespace

// The text is laid out at the given size, whatever the width of the target.
void TextRenderer::draw_fitted(std::span<std::uint8_t> bytes, std::uint32_t width,
                               std::uint32_t height, std::string_view text, float x, float y,
                               float size, std::uint16_t weight,
                               std::vector<std::uint8_t> colour) {
  draw_oxanium(*this, bytes, width, height, text, x, y, size, weight, colour, false);
}

// Draws a fixed word at weight 800 with the centred setting, where draw_fitted uses the other one.
void draw_logo_wordmark(TextRenderer& renderer, std::span<std::uint8_t> bytes,
                        std::uint32_t width, std::uint32_t height,
                        std::vector<std::uint8_t> colour, float x, float y, float size) {
  draw_oxanium(renderer, bytes, width, height, "Qorvat", x, y, size, 800, colour, true);
}

}  // namespace vimra::text
