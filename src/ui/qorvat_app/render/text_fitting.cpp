#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"

#include <cmath>

#include <algorithm>

#include "vimra/text/word_wrap.hpp"

namespace qorvat::ui {
namespace {

// Bytes of the UTF-8 sequence a lead byte starts (1 for a stray byte).
std::size_t lead_byte_length(unsigned char c) noexcept {
  if ((c & 0xE0u) == 0xC0u) return 2;
  if ((c & 0xF0u) == 0xE0u) return 3;
  if ((c & 0xF8u) == 0xF0u) return 4;
  return 1;
}

void wrap_piece(vimra::text::TextRenderer& renderer, std::string_view piece, const vimra::text::TextStyle& style,
                float max_width, std::vector<std::string>& out) {
  const float space = renderer.measure(" ", style);
  const std::size_t finished_before = out.size();
  std::string line;
  float width = 0;
  bool open = false;  // the current line holds at least a word
  std::size_t start = 0;
  while (true) {
    const std::size_t end = piece.find(' ', start);
    const std::string_view word = piece.substr(start, end == std::string_view::npos ? piece.npos : end - start);
    const float w = renderer.measure(word, style);
    if (open && !(max_width < space + width + w)) {
      line += ' ';
      line += word;
      width += space + w;
    } else if (w <= max_width) {
      if (open) out.push_back(std::move(line));
      line = std::string(word);
      width = w;
      open = true;
    } else {
      if (open) out.push_back(std::move(line));
      line.clear();
      width = 0;
      std::size_t i = 0;
      while (i < word.size()) {
        const std::size_t n = lead_byte_length(static_cast<unsigned char>(word[i]));
        const std::string_view ch = word.substr(i, n);
        const float cw = renderer.measure(ch, style);
        if (!line.empty() && max_width < width + cw) {
          out.push_back(std::move(line));
          line.clear();
          width = 0;
        }
        line += ch;
        width += cw;
        i += ch.size();
      }
      open = true;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (!(line.empty() && out.size() > finished_before)) out.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> wrap_text(vimra::text::TextRenderer& renderer, std::string_view text,
                                   const vimra::text::TextStyle& style, float max_width) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    wrap_piece(renderer, text.substr(start, end == std::string_view::npos ? text.npos : end - start), style,
               max_width, out);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::vector<std::string> wrap_words_fitted(vimra::text::TextRenderer& renderer, std::string_view text, float size,
                                           std::uint32_t colour, float width) {
  const vimra::text::TextStyle style{.family = "Oxanium", .size = size, .colour = colour, .weight = 500};
  return vimra::text::wrap_words_greedy(renderer, text, style, 0.96f * width);
}

float draw_notice_stack(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                        std::span<const Notice> notices, float width, float bottom, float line_height,
                        const vimra::paint::PixelRect& clip) {
  float wrap = width - 2.0f * line_height;
  wrap = std::isnan(wrap) ? wrap : std::max(wrap, line_height);
  float y = bottom;
  vimra::paint::Canvas target = canvas;
  for (const Notice& notice : notices) {
    const vimra::text::TextStyle style{
        .family = "Oxanium", .size = 0.6f * line_height, .colour = notice.colour, .weight = 600};
    const std::vector<std::string> lines = wrap_text(renderer, notice.text, style, wrap);
    const std::size_t n = std::max<std::size_t>(lines.size(), 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      renderer.draw_run(target, lines[i], style, clip, width / 2.0f,
                        y - (static_cast<float>(n - i) - 0.5f) * line_height);
    }
    y -= static_cast<float>(n) * line_height;
  }
  return line_height;
}

}  // namespace qorvat::ui
