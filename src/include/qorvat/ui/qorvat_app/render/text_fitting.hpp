#pragma once
// Text fitted to a width: the one line breaker the screens share, and the
// notice stack drawn upward from the bottom of the window.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qorvat/ui/qorvat_app/render/render_state.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

// Lines of `text` no wider than `max_width` in `style`: pieces at every "\n"
// (an empty piece is an empty line), words at every space, a word wider than
// the maximum broken between characters. An empty text gives one empty line.
std::vector<std::string> wrap_text(vimra::text::TextRenderer& renderer, std::string_view text,
                                   const vimra::text::TextStyle& style, float max_width);

// Lines of whole words for 0.96 × `width`, measured in Oxanium weight 500 at
// `size`: words are the runs between Unicode white space, a line grows while
// "{line} {word}" is no wider than the limit. A text without words gives none.
std::vector<std::string> wrap_words_fitted(vimra::text::TextRenderer& renderer, std::string_view text, float size,
                                           std::uint32_t colour, float width);

// The notices upward from `bottom`, the first lowest: each wrapped in Oxanium
// weight 600 at 0.6 × line_height to max(width − 2 × line_height,
// line_height), its lines centred at width / 2 one line height apart.
float draw_notice_stack(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                        std::span<const Notice> notices, float width, float bottom, float line_height,
                        const vimra::paint::PixelRect& clip);

}  // namespace qorvat::ui
