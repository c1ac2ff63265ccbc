#include <optional>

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
  struct Previous {
    std::size_t at;
    std::size_t length;
  };
  std::optional<Previous> previous;
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char ch = decode_utf8(text, i);
    bool selector = ch.c == kTextPresentation || ch.c == kEmojiPresentation;
    if (selector && previous) {
      if (previous->at > last) spans.push_back({text.substr(last, previous->at - last), attrs});
      Span styled{text.substr(previous->at, previous->length + kSelectorLength), attrs};
      styled.attrs.family = ch.c == kEmojiPresentation ? "Noto Color Emoji" : "Noto Sans Symbols 2";
      spans.push_back(std::move(styled));
      last = previous->at + previous->length + kSelectorLength;
      previous.reset();
    } else {
      previous = Previous{i, ch.length};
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
