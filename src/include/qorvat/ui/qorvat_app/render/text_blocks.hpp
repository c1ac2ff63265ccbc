#pragma once
// Wrapped texts placed on the canvas: left-aligned blocks that move a layout
// cursor, centred paragraphs, titled explanations, centred tables, the notice
// stack and one-line labels. `draw` anchors a run's left edge at x, `draw_run`
// its centre; both centre the line box (1.2 × size) on y and skip what lies
// outside the clip.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qorvat/text/ui_text_key.hpp"
#include "qorvat/ui/qorvat_app/render/render_state.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

using OptionalClip = std::optional<vimra::paint::PixelRect>;

class WrapCache;

// Where the next block of a page goes: its left edge, its top and its width.
struct TextCursor {
  float x = 0;
  float y = 0;
  float width = 0;
};

struct LabelRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// The Oxanium style most screen texts use.
vimra::text::TextStyle oxanium_style(float size, std::uint32_t colour, std::uint16_t weight);

// Oxanium lines of `text` wrapped to max(size, width − 0.6·size), line i drawn
// from x + 0.3·size at y + 0.9·size + i·1.25·size; returns the line count.
std::size_t draw_text_block(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, const TextCursor& box,
                            std::string_view text, float size, std::uint32_t colour, std::uint16_t weight,
                            const OptionalClip& clip = std::nullopt);

// draw_text_block at the cursor, which then moves down by
// 0.35·size + max(lines, 1)·1.25·size; returns the line count.
std::size_t draw_settings_text(TextCursor& cursor, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                               std::string_view text, float size, std::uint32_t colour, std::uint16_t weight,
                               const OptionalClip& clip = std::nullopt);

// Lines already wrapped, drawn as draw_text_block draws them (only those
// inside the clip); the cursor then moves as draw_settings_text moves it.
void draw_wrapped_lines(TextCursor& cursor, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                        std::span<const std::string> lines, float size, std::uint32_t colour, std::uint16_t weight,
                        const vimra::paint::PixelRect& clip);

// Lines wrapped to max(width, 8), each centred at (centre_x, top + (i + 0.5)·h);
// returns top + lines·h. The centred drawers take their wrapped lines from
// `cache` when given one, so a page drawn again wraps nothing.
float draw_centred_paragraph(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, std::string_view text,
                             const vimra::text::TextStyle& style, const OptionalClip& clip, float top,
                             float line_height, float centre_x, float width, WrapCache* cache = nullptr);

// A title centred at top + 0.9·m, then the body's paragraphs from top + 1.4·m,
// each line in a box 0.8·m high, centred 0.4·m below the box's top, 0.3·m
// after each paragraph; returns the y below the body.
float draw_titled_explanation(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                              std::string_view title, std::string_view body, float centre_x, float width, float top,
                              float m, const vimra::text::TextStyle& title_style,
                              const vimra::text::TextStyle& body_style, const OptionalClip& clip,
                              WrapCache* cache = nullptr);
// The body's paragraphs from `top`, each line wrapped to max(width, 8) and
// centred at centre_offset below its line top, lines 0.8·m apart, 0.3·m after
// each paragraph; returns the y below the body.
float draw_centred_body(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, std::string_view body,
                        float centre_x, float width, float top, float m, float centre_offset,
                        const vimra::text::TextStyle& style, const OptionalClip& clip, WrapCache* cache = nullptr);
// The same with both texts looked up in the interface language.
float draw_titled_explanation_keys(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                                   const text::UiTextKey& title, const text::UiTextKey& body, float centre_x,
                                   float width, float top, float m, const vimra::text::TextStyle& title_style,
                                   const vimra::text::TextStyle& body_style, const OptionalClip& clip);

// Each line centred at (centre_x, y + 0.5·s), y from top + 0.3·s in steps of
// 0.9·s; returns top + 0.3·s + 0.9·s·lines.
float draw_centred_lines(float centre_x, const vimra::text::TextStyle& style, float s, const OptionalClip& clip,
                         vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                         std::span<const std::string> lines, float top);

// The notices upward from `bottom`, the first lowest: each wrapped in Oxanium
// weight 600 at 0.6 × line_height to max(width − 2 × line_height,
// line_height), its lines centred at width / 2 one line height apart.
// Returns the line height.
float draw_notice_stack(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                        std::span<const Notice> notices, float width, float bottom, float line_height,
                        const vimra::paint::PixelRect& clip);

// One Oxanium line from (rect.x + 0.3·size), centred on the rectangle's middle.
void draw_label(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, const LabelRect& rect,
                std::string_view text, float size, std::uint32_t colour, std::uint16_t weight,
                const OptionalClip& clip = std::nullopt);

// draw_label for a line that must stay within its rectangle: a line wider than
// the rectangle is drawn smaller, down to three quarters of the size; past
// that it is wrapped into two smaller lines within the rectangle's height, and
// only a text that needs more than two is squeezed onto one line.
void draw_fitted_label(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, const LabelRect& rect,
                       std::string_view text, float size, std::uint32_t colour, std::uint16_t weight,
                       const OptionalClip& clip = std::nullopt);

}  // namespace qorvat::ui
