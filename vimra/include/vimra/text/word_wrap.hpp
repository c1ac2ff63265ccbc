#pragma once
// The greedy word wrap the controls and the screens share: words are the runs
// between Unicode white space, and a word never breaks.

#include <string>
#include <string_view>
#include <vector>

#include "vimra/text/renderer.hpp"

namespace vimra::text {

// The words of `text` between runs of white space.
std::vector<std::string_view> split_words(std::string_view text);

// Lines of whole words: the first word of a line is taken unmeasured; after it
// "{line} {word}" is measured and, when wider than `limit`, the word starts the
// next line. A text without words gives no lines.
std::vector<std::string> wrap_words_greedy(TextRenderer& renderer, std::string_view text, const TextStyle& style,
                                           float limit);

}  // namespace vimra::text
