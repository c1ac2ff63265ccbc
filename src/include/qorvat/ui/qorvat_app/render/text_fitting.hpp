#pragma once
// Text fitted to a width: the three line breakers every screen shares, and the
// small character helpers around them. Characters are code points of UTF-8
// (ill-formed bytes read as U+FFFD); white space is Unicode's White_Space.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

// `style` with its size cut so that `text`'s first line takes at most
// `max_width`; a text that fits keeps the size.
vimra::text::TextStyle shrunk_to_fit(vimra::text::TextRenderer& renderer, std::string_view text,
                                     vimra::text::TextStyle style, float max_width);

// `text` whole when it takes at most `max_width` in `style`; else its longest
// beginning that fits with "…" after it (nothing when not even "…" fits).
std::string cut_to_width(vimra::text::TextRenderer& renderer, std::string_view text,
                         const vimra::text::TextStyle& style, float max_width);

// Lines of `text` no wider than `max_width` in `style`: pieces at every "\n"
// (an empty piece is an empty line), words at every single space (two spaces
// keep an empty word between them), a word wider than the maximum broken
// between characters. An empty text gives one empty line.
std::vector<std::string> wrap_text(vimra::text::TextRenderer& renderer, std::string_view text,
                                   const vimra::text::TextStyle& style, float max_width);

// Lines of whole words for 0.96 × `width`, measured in Oxanium weight 500 at
// `size`: words are the runs between white space, a line grows while
// "{line} {word}" is no wider than the limit. A text without words gives none.
std::vector<std::string> wrap_words_fitted(vimra::text::TextRenderer& renderer, std::string_view text, float size,
                                           std::uint32_t colour, float width);

// Whole words as wrap_words_fitted, in `style` to `max_width`, each line of the
// text (see text_lines) wrapped on its own: a blank line gives nothing.
std::vector<std::string> wrap_words(vimra::text::TextRenderer& renderer, std::string_view text,
                                    const vimra::text::TextStyle& style, float max_width);

// The lines of `text` split at "\n", a "\r" before it taken as part of the line
// end; a final line end starts no further line, and an empty text has none.
std::vector<std::string_view> text_lines(std::string_view text);

// The first `n` characters of `text`.
std::string take_chars(std::string_view text, std::size_t n);
// The first `n` characters of `text`, and "…" when it holds more.
std::string cut_chars(std::string_view text, std::size_t n);
// `line` without one trailing "\n" or "\r\n".
std::string_view strip_line_end(std::string_view line);
// Every character is white space (also for an empty text).
bool is_blank(std::string_view text);
std::string question_mark_string();

}  // namespace qorvat::ui
