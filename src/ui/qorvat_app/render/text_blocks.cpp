/*
 * Lays out wrapped, fitted and centred text and draws it through a TextRenderer. Left-aligned
 * blocks work in multiples of the text size: 0.3 of it as inset, 0.9 down to the first line and
 * 1.25 from line to line. Centred text is placed by its middle x, with steps taken from a line
 * height or unit passed in. Drawing and advancing go together: a function moves the cursor, or
 * returns a line count or the y below its text, so that callers can stack blocks. Wrapping is done
 * afresh at each call unless a WrapCache is handed in.
 */
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_screen.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"

namespace qorvat::ui {
namespace {

// The lines of `text` wrapped in `style` to `width`: from the cache when there
// is one (its lines live as long as it does), else wrapped into `owned`.
const std::vector<std::string>& wrapped_lines(vimra::text::TextRenderer& renderer, std::string_view text,
                                              const vimra::text::TextStyle& style, float width, WrapCache* cache,
                                              std::vector<std::string>& owned) {
  // The cache is handed size, weight and width but no family, so it could not tell two families
  // apart. Text in another family is therefore wrapped afresh even when a cache is given.
  if (cache != nullptr && style.family == "Oxanium") {
    return cache->lines(renderer, std::string(text), style.size, style.weight, width);
  }
  // The result refers to the caller's own vector: it must outlive the lines, and the next uncached
  // call with the same vector replaces them.
  owned = wrap_text(renderer, text, style, width);
  return owned;
}

}  // namespace

vimra::text::TextStyle oxanium_style(float size, std::uint32_t colour, std::uint16_t weight) {
  return {.family = "Oxanium", .size = size, .colour = colour, .weight = weight};
}

std::size_t draw_text_block(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, const TextCursor& box,
                            std::string_view text, float size, std::uint32_t colour, std::uint16_t weight,
                            const OptionalClip& clip) {
  const vimra::text::TextStyle style = oxanium_style(size, colour, weight);
  // The 0.3 inset is taken off both sides, but the wrap width stays at least one text size. At
  // size 10 a box 100 wide wraps at 94, and a box 12 wide wraps at 10 rather than 6.
  const std::vector<std::string> lines = wrap_text(renderer, text, style, std::max(size, box.width - 0.6f * size));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // At size 20 the lines go 18, 43 and 68 below the top of the box.
    renderer.draw(canvas, lines[i], style, clip, box.x + 0.3f * size,
                  box.y + 0.9f * size + static_cast<float>(i) * 1.25f * size);
  }
  // The box is not moved; a caller that stacks blocks works out the height from this count, as
  // draw_settings_text does.
  return lines.size();
}

std::size_t draw_settings_text(TextCursor& cursor, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                               std::string_view text, float size, std::uint32_t colour, std::uint16_t weight,
                               const OptionalClip& clip) {
  const std::size_t lines = draw_text_block(canvas, renderer, cursor, text, size, colour, weight, clip);
  // The cursor moves after the drawing, because the block is placed at the cursor's old position.
  // Three lines at size 20 advance it by 7 + 75 = 82.
  cursor.y += 0.35f * size + static_cast<float>(std::max<std::size_t>(lines, 1)) * 1.25f * size;
  return lines;
}

void draw_wrapped_lines(TextCursor& cursor, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                        std::span<const std::string> lines, float size, std::uint32_t colour, std::uint16_t weight,
                        const vimra::paint::PixelRect& clip) {
  // The lines come already wrapped, so the caller must have wrapped them in the same size and
  // weight for them to fit.
  const vimra::text::TextStyle style = oxanium_style(size, colour, weight);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float y = cursor.y + 0.9f * size + static_cast<float>(i) * 1.25f * size;
    // A line is skipped once it lies more than one text size outside the clip. With size 20 and a
    // clip starting at 100, a line at 79 is skipped and one at 80 is drawn. Skipping costs no
    // height, as the advance below counts all lines.
    if (y + size < static_cast<float>(clip.min_y) || y - size > static_cast<float>(clip.max_y)) continue;
    renderer.draw(canvas, lines[i], style, clip, cursor.x + 0.3f * size, y);
  }
  // An empty list still takes up one row, so what follows it keeps its distance.
  cursor.y += static_cast<float>(std::max<std::size_t>(lines.size(), 1)) * 1.25f * size + 0.35f * size;
}

float draw_centred_paragraph(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, std::string_view text,
                             const vimra::text::TextStyle& style, const OptionalClip& clip, float top,
                             float line_height, float centre_x, float width, WrapCache* cache) {
  std::vector<std::string> owned;
  // Widths under 8 are raised to 8, so a collapsed column still wraps at a usable width. `owned`
  // is declared outside the loop because `lines` may refer to it.
  const std::vector<std::string>& lines = wrapped_lines(renderer, text, style, std::max(width, 8.0f), cache, owned);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Each line is placed at the middle of its row. With top 100 and line height 20, two lines go
    // at 110 and 130, and the function returns 140.
    renderer.draw_run(canvas, lines[i], style, clip, centre_x,
                      top + static_cast<float>(i) * line_height + 0.5f * line_height);
  }
  return top + static_cast<float>(lines.size()) * line_height;
}

float draw_titled_explanation(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                              std::string_view title, std::string_view body, float centre_x, float width, float top,
                              float m, const vimra::text::TextStyle& title_style,
                              const vimra::text::TextStyle& body_style, const OptionalClip& clip,
                              WrapCache* cache) {
  // With top 100 and m 20 the title goes at 118. The body starts at 128 and its offset of 0.4 m
  // puts its first line at 136, so title and body are 0.9 m apart.
  renderer.draw_run(canvas, title, title_style, clip, centre_x, top + 0.9f * m);
  return draw_centred_body(canvas, renderer, body, centre_x, width, top + 1.4f * m, m, 0.4f * m, body_style, clip,
                           cache);
}

float draw_centred_body(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, std::string_view body,
                        float centre_x, float width, float top, float m, float centre_offset,
                        const vimra::text::TextStyle& style, const OptionalClip& clip, WrapCache* cache) {
  float y = top;
  std::vector<std::string> owned;
  // Each paragraph is wrapped on its own and followed by a gap of 0.3 m, the last one too. With m
  // 10, paragraphs of two lines and one line take 3 * 8 + 2 * 3 = 30. An empty body has no
  // paragraphs and returns `top` unchanged.
  for (std::string_view paragraph : text_lines(body)) {
    // `owned` is refilled for each paragraph; the inner loop has finished with the earlier lines
    // by then.
    for (const std::string& line : wrapped_lines(renderer, paragraph, style, std::max(width, 8.0f), cache, owned)) {
      renderer.draw_run(canvas, line, style, clip, centre_x, y + centre_offset);
      y += 0.8f * m;
    }
    y += 0.3f * m;
  }
  return y;
}

float draw_titled_explanation_keys(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                                   const text::UiTextKey& title, const text::UiTextKey& body, float centre_x,
                                   float width, float top, float m, const vimra::text::TextStyle& title_style,
                                   const vimra::text::TextStyle& body_style, const OptionalClip& clip) {
  // Both texts are held in locals through the drawing, which is given views of them.
  const text::UiText t = text::ui_text(title);
  const text::UiText b = text::ui_text(body);
  return draw_titled_explanation(canvas, renderer, t.view(), b.view(), centre_x, width, top, m, title_style,
                                 body_style, clip);
}

float draw_centred_lines(float centre_x, const vimra::text::TextStyle& style, float s, const OptionalClip& clip,
                         vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                         std::span<const std::string> lines, float top) {
  // The lines are drawn as given, without wrapping. With s 10 and top 100, two lines go at 108 and
  // 117 and the result is 121.
  float y = top + 0.3f * s;
  for (const std::string& line : lines) {
    renderer.draw_run(canvas, line, style, clip, centre_x, y + 0.5f * s);
    y += 0.9f * s;
  }
  return y;
}

float draw_notice_stack(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                        std::span<const Notice> notices, float width, float bottom, float line_height,
                        const vimra::paint::PixelRect& clip) {
  float wrap = width - 2.0f * line_height;
  // The wrap width leaves one line height free on each side and never drops below one line height.
  // A NaN width stays NaN; wrap_text's comparisons with it are all false, so it then breaks at
  // newlines alone.
  wrap = std::isnan(wrap) ? wrap : std::max(wrap, line_height);
  float y = bottom;
  vimra::paint::Canvas target = canvas;
  // The stack grows upwards: the first notice sits at the bottom and each later one above it.
  for (const Notice& notice : notices) {
    const vimra::text::TextStyle style = oxanium_style(0.6f * line_height, notice.colour, 600);
    const std::vector<std::string> lines = wrap_text(renderer, notice.text, style, wrap);
    const std::size_t n = std::max<std::size_t>(lines.size(), 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Rows are counted up from the notice's bottom edge, so its lines still read downwards. With
      // y 500 and line height 20, a notice of two lines has them at 470 and 490, and the next
      // notice ends at 460.
      renderer.draw_run(target, lines[i], style, clip, width / 2.0f,
                        y - (static_cast<float>(n - i) - 0.5f) * line_height);
    }
    y -= static_cast<float>(n) * line_height;
  }
  return line_height;
}

void draw_label(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, const LabelRect& rect,
                std::string_view text, float size, std::uint32_t colour, std::uint16_t weight,
                const OptionalClip& clip) {
  renderer.draw(canvas, text, oxanium_style(size, colour, weight), clip, rect.x + 0.3f * size,
                rect.y + 0.5f * rect.height);
}

// Tries four layouts in turn: full size, shrunk to no less than 75%, two lines at 78%, then one
// line shrunk to no less than half. At size 20 with room 100, text 90 wide is drawn as it is and
// text 125 wide at size 16. Text 160 wide is tried on two lines and otherwise drawn at 12.5.
void draw_fitted_label(vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, const LabelRect& rect,
                       std::string_view text, float size, std::uint32_t colour, std::uint16_t weight,
                       const OptionalClip& clip) {
  const float room = rect.width - 0.6f * size;
  const float width = room > 0.0f ? renderer.measure(text, oxanium_style(size, colour, weight)) : 0.0f;
  if (width <= room) {
    draw_label(canvas, renderer, rect, text, size, colour, weight, clip);
    return;
  }
  if (0.75f * width <= room) {
    draw_label(canvas, renderer, rect, text, size * room / width, colour, weight, clip);
    return;
  }
  const float small = 0.78f * size;
  const vimra::text::TextStyle style = oxanium_style(small, colour, weight);
  const std::vector<std::string> lines = wrap_words(renderer, text, style, room);
  if (lines.size() != 2) {
    // One unbroken long word, or text needing three lines or more, ends up here. The floor of half
    // the size wins over fitting: text 250 wide in room 100 would need size 8 but gets 10 and runs
    // past the room.
    draw_label(canvas, renderer, rect, text, std::max(0.5f * size, size * room / width), colour, weight, clip);
    return;
  }
  const float middle = rect.y + 0.5f * rect.height;
  // The lines sit 0.55 of the small size above and below the middle, 1.1 apart, so the pair stays
  // centred in the rectangle.
  for (std::size_t i = 0; i < 2; ++i) {
    renderer.draw(canvas, lines[i], style, clip, rect.x + 0.3f * size, middle + (i == 0 ? -0.55f : 0.55f) * small);
  }
}

}  // namespace qorvat::ui
