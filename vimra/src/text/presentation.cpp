/*
 * Splits text at the text and emoji presentation selectors, so that the character before a
 * selector is laid out in a matching family, and hands the pieces to a LayoutBuffer. An empty
 * result from presentation_spans means that no split is needed, and the text is then laid out
 * whole.
 */
#include "utf8_text.hpp"
#include "vimra/text/layout.hpp"

namespace vimra::text {
namespace {

constexpr char32_t kTextPresentation = 0xFE0E;
constexpr char32_t kEmojiPresentation = 0xFE0F;
constexpr std::size_t kSelectorLength = 3;

}  // namespace

std::vector<Span> presentation_spans(std::string_view text, const Attrs& attrs) {
  std::vector<Span> spans;
  if (text.find("\xEF\xB8") == std::string_view::npos) return spans;  // no U+FE0x at all
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t previous_at = kNone, previous_length = 0;  // the previous character
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char ch = decode_utf8(text, i);
    bool selector = ch.c == kTextPresentation || ch.c == kEmojiPresentation;
    // For "a", U+2764, U+FE0F, "b" the selector is met at byte 4: "a" becomes a plain span, bytes
    // 1 to 6 the styled one, and "b" is left for the tail.
    if (selector && previous_at != kNone) {
      if (previous_at > last) spans.push_back({text.substr(last, previous_at - last), attrs});
      Span styled{text.substr(previous_at, previous_length + kSelectorLength), attrs};
      styled.attrs.family = ch.c == kEmojiPresentation ? "Noto Color Emoji" : "Noto Sans Symbols 2";
      spans.push_back(std::move(styled));
      last = previous_at + previous_length + kSelectorLength;
      // The character is used up, so a second selector straight after is treated as an ordinary
      // character.
      previous_at = kNone;
    } else {
      previous_at = i;
      previous_length = ch.length;
    }
    i += ch.length;
  }
  if (spans.empty()) return spans;
  if (last < text.size()) spans.push_back({text.substr(last), attrs});
  return spans;
}

void set_text_with_presentation(LayoutBuffer& buffer, FontSystem& fonts, std::string_view text,
                                const Attrs& attrs) {
  std::vector<Span> spans = presentation_spans(text, attrs);
  if (spans.empty()) {
    buffer.set_text(fonts, text, attrs);
  } else {
    buffer.set_rich_text(fonts, spans, attrs);
  }
}

}  // namespace vimra::text
