/*
 * Splits text into words at Unicode white space and packs them greedily into lines, measuring each
 * candidate line as a whole. The words are views into the caller's text, while the finished lines
 * own their bytes.
 */
#include "vimra/text/word_wrap.hpp"

#include "text/utf8_text.hpp"

namespace vimra::text {

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const Utf8Char c = decode_utf8(text, i);
    if (is_white_space(c.c)) {
      // In a run of white space start equals i, so no empty word is pushed.
      if (i > start) words.push_back(text.substr(start, i - start));
      start = i + c.length;
    }
    i += c.length;
  }
  if (text.size() > start) words.push_back(text.substr(start));
  return words;
}

std::vector<std::string> wrap_words_greedy(TextRenderer& renderer, std::string_view text, const TextStyle& style,
                                           float limit) {
  std::vector<std::string> lines;
  std::string line;
  for (std::string_view word : split_words(text)) {
    // The first word of the text is taken unmeasured, so a word wider than the limit gets a line
    // to itself.
    if (line.empty()) {
      line = word;
      continue;
    }
    std::string candidate = line;
    candidate += ' ';
    candidate += word;
    if (renderer.measure(candidate, style) > limit) {
      lines.push_back(std::move(line));
      line = word;
    } else {
      line = std::move(candidate);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace vimra::text
