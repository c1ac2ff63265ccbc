/*
 * Splits, cuts and shrinks UTF-8 text to fit a width or a character count; the renderer is used
 * for measuring alone. wrap_text cuts at newlines and passes each piece to wrap_piece, which fills
 * lines word by word and leaves overwide words to break_word. wrap_words instead takes its lines
 * from text_lines and wraps them with the text library's greedy wrapper. Cuts by character step by
 * the decoded length, so they fall between characters.
 */
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"

#include "base/utf8.hpp"
#include "vimra/text/word_wrap.hpp"

namespace qorvat::ui {
namespace {

// The line being built by wrap_text: its text and its measured width.
struct OpenLine {
  std::string text;
  // This is a sum of separately measured words, spaces and characters; the whole line is not
  // measured again.
  float width = 0;
};

// Appends `word`, too wide for any line, one character at a time.
void break_word(vimra::text::TextRenderer& renderer, std::string_view word, const vimra::text::TextStyle& style,
                float max_width, OpenLine& line, std::vector<std::string>& out) {
  std::size_t i = 0;
  while (i < word.size()) {
    const std::size_t n = base::utf8_decode_at(word, i).length;
    const std::string_view ch = word.substr(i, n);
    const float w = renderer.measure(ch, style);
    // A break needs something on the line already, so a character wider than the limit still gets
    // a line of its own. With limit 10 and characters 4 wide, each line takes two. The last part
    // stays in `line`, where the next word can join it.
    if (!line.text.empty() && max_width < line.width + w) {
      out.push_back(std::move(line.text));
      line = {};
    }
    line.text += ch;
    line.width += w;
    i += n;
  }
}

void wrap_piece(vimra::text::TextRenderer& renderer, std::string_view piece, const vimra::text::TextStyle& style,
                float max_width, std::vector<std::string>& out) {
  const float space = renderer.measure(" ", style);
  // Lets the end of the function tell whether this piece has produced a line yet, as `out` may
  // hold lines of earlier pieces.
  const std::size_t finished_before = out.size();
  OpenLine line;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = piece.find(' ', start);
    const std::string_view word = piece.substr(start, end == std::string_view::npos ? piece.npos : end - start);
    const float w = renderer.measure(word, style);
    // An exact fit stays on the line: 50 + 5 + 45 fits in 100. Double spaces give empty words,
    // which add their space here, while spaces at the start of a line are dropped.
    if (!line.text.empty() && !(max_width < space + line.width + w)) {
      line.text += ' ';
      line.text += word;
      line.width += space + w;
    } else {
      if (!line.text.empty()) {
        out.push_back(std::move(line.text));
        line = {};
      }
      if (w <= max_width) {
        line = {std::string(word), w};
      } else {
        break_word(renderer, word, style, max_width, line, out);
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // An empty piece still yields one empty line, which keeps blank lines in the text. An empty
  // remainder after finished lines, as when a trailing space did not fit, adds none.
  if (!(line.text.empty() && out.size() > finished_before)) out.push_back(std::move(line.text));
}

}  // namespace

std::vector<std::string> wrap_text(vimra::text::TextRenderer& renderer, std::string_view text,
                                   const vimra::text::TextStyle& style, float max_width) {
  // There is at least one line in the result, even for empty text, and a trailing newline adds an
  // empty one: "a\n" gives "a" and "".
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

std::string cut_to_width(vimra::text::TextRenderer& renderer, std::string_view text,
                         const vimra::text::TextStyle& style, float max_width) {
  if (renderer.measure(text, style) <= max_width) return std::string(text);
  // The character boundaries, then the most characters whose cut still fits.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < text.size();) {
    i += base::utf8_decode_at(text, i).length;
    ends.push_back(i);
  }
  const auto cut = [&](std::size_t n) { return std::string(text.substr(0, n == 0 ? 0 : ends[n - 1])) + "\u2026"; };
  std::size_t lo = 0, hi = ends.size();  // cut(lo) is tried last; cut(hi) is the whole text
  // When not even the ellipsis fits, the result is empty.
  if (renderer.measure(cut(0), style) > max_width) return {};
  // cut(lo) always fits and cut(hi) is taken not to, which relies on longer cuts being wider. With
  // five characters of which two fit, 2 is tried and kept, 3 fails, and cut(2) is returned.
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (renderer.measure(cut(mid), style) <= max_width) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return cut(lo);
}

std::vector<std::string> wrap_words_fitted(vimra::text::TextRenderer& renderer, std::string_view text, float size,
                                           std::uint32_t colour, float width) {
  const vimra::text::TextStyle style{.family = "Oxanium", .size = size, .colour = colour, .weight = 500};
  // Wraps at 96% of the width, so a width of 200 breaks lines at 192.
  return vimra::text::wrap_words_greedy(renderer, text, style, 0.96f * width);
}

std::vector<std::string> wrap_words(vimra::text::TextRenderer& renderer, std::string_view text,
                                    const vimra::text::TextStyle& style, float max_width) {
  std::vector<std::string> out;
  // Unlike wrap_text, empty text gives no lines here and a trailing newline adds none.
  for (std::string_view line : text_lines(text)) {
    for (std::string& l : vimra::text::wrap_words_greedy(renderer, line, style, max_width)) out.push_back(std::move(l));
  }
  return out;
}

// The results are views into `text`, which must outlive them. "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(strip_line_end(text.substr(start, end + 1 - start)));
    start = end + 1;
  }
  return lines;
}

std::string take_chars(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t taken = 0; taken < n && i < text.size(); ++taken) i += base::utf8_decode_at(text, i).length;
  return std::string(text.substr(0, i));
}

std::string cut_chars(std::string_view text, std::size_t n) {
  std::string out = take_chars(text, n);
  if (out.size() < text.size()) out += "\u2026";
  return out;
}

std::string_view strip_line_end(std::string_view line) {
  // The longer ending is tested first; otherwise "\r\n" would lose its newline and keep the
  // carriage return.
  if (line.ends_with("\r\n")) return line.substr(0, line.size() - 2);
  if (line.ends_with('\n')) return line.substr(0, line.size() - 1);
  return line;
}

// Empty text counts as blank.
bool is_blank(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const base::Utf8Char c = base::utf8_decode_at(text, i);
    if (!base::is_white_space(c.c)) return false;
    i += c.length;
  }
  return true;
}

std::string question_mark_string() { return "?"; }

vimra::text::TextStyle shrunk_to_fit(vimra::text::TextRenderer& renderer, std::string_view text,
                                     vimra::text::TextStyle style, float max_width) {
  const float width = renderer.measure(text, style);
  // Scales the size down in proportion and never up: size 14 measuring 200 against a limit of 150
  // becomes 10.5. A limit of zero or less leaves the style as it was.
  if (width > max_width && width > 0.0f && max_width > 0.0f) style.size *= max_width / width;
  return style;
}

}  // namespace qorvat::ui
