// The single-line text box: editing, layout, scrolling, keys, clicks and focus.

#include "vimra/widgets/textbox.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "vimra/host/widget.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/text/renderer.hpp"
#include "widgets/text_field.hpp"

namespace vimra::widgets {

using host::kDeclined;
using host::kUsed;
using host::NamedKey;

std::string TextBox::text() const { return field::encode(chars); }

std::optional<std::pair<std::size_t, std::size_t>> TextBox::selection() const noexcept {
  if (!has_selection()) return std::nullopt;
  return std::pair{std::min(*anchor, caret), std::max(*anchor, caret)};
}

float TextBox::total_advance() const noexcept { return std::accumulate(advances.begin(), advances.end(), 0.0f); }

float TextBox::inner_width() const noexcept {
  return paint::max_f32(width - 0.8f * text_size - reserve, 0.0f);
}

float TextBox::text_left() const noexcept {
  const float total = total_advance();
  const float left = centre_x - reserve / 2 - total / 2;
  return total > inner_width() ? left + scroll : left;
}

float TextBox::offset_of(std::size_t i) const noexcept {
  i = std::min(i, advances.size());
  return std::accumulate(advances.begin(), advances.begin() + static_cast<std::ptrdiff_t>(i), 0.0f);
}

bool TextBox::delete_selection() {
  const auto sel = selection();
  // The anchor goes in every case: one left equal to the caret would select
  // what is typed next.
  anchor.reset();
  if (!sel) return false;
  const auto lo = static_cast<std::ptrdiff_t>(sel->first), hi = static_cast<std::ptrdiff_t>(sel->second);
  chars.erase(chars.begin() + lo, chars.begin() + hi);
  advances.erase(advances.begin() + lo, advances.begin() + hi);
  caret = sel->first;
  return true;
}

void TextBox::insert_chars(std::span<const char32_t> text) {
  caret = std::min(caret, chars.size());
  chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(caret), text.begin(), text.end());
  advances.insert(advances.begin() + static_cast<std::ptrdiff_t>(caret), text.size(), 0.0f);
  caret += text.size();
}

void TextBox::after_edit(text::TextRenderer& renderer) {
  relayout(renderer);
  scroll_to_caret();
}

void TextBox::insert_str(std::string_view text, text::TextRenderer& renderer) {
  const bool deleted = delete_selection();
  const std::vector<char32_t> added = field::decode(text);
  if (!deleted && added.empty()) return;
  insert_chars(added);
  after_edit(renderer);
}

void TextBox::insert_char(char32_t c, text::TextRenderer& renderer) {
  delete_selection();
  const char32_t one = field::scalar(c);
  insert_chars({&one, 1});
  after_edit(renderer);
}

void TextBox::backspace(text::TextRenderer& renderer) {
  if (!delete_selection()) {
    caret = std::min(caret, chars.size());
    if (caret == 0) return;
    --caret;
    chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(caret));
    advances.erase(advances.begin() + static_cast<std::ptrdiff_t>(caret));
  }
  after_edit(renderer);
}

void TextBox::del(text::TextRenderer& renderer) {
  if (!delete_selection()) {
    if (caret >= chars.size()) return;
    chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(caret));
    advances.erase(advances.begin() + static_cast<std::ptrdiff_t>(caret));
  }
  after_edit(renderer);
}

void TextBox::replace_text(std::string_view text) {
  chars = field::decode(text);
  advances.assign(chars.size(), 0.0f);
  caret = chars.size();
  anchor.reset();
  scroll = 0;
  text_stale = true;
  measure_pending = true;
}

void TextBox::relayout(text::TextRenderer& renderer) {
  measure_pending = false;
  text_stale = true;
  advances.assign(chars.size(), 0.0f);
  if (chars.empty() || !field::text_size_usable(text_size)) return;
  std::string utf8;
  utf8.reserve(chars.size());
  std::vector<std::uint32_t> offsets;  // byte offset of each character
  offsets.reserve(chars.size());
  for (char32_t c : chars) {
    offsets.push_back(static_cast<std::uint32_t>(utf8.size()));
    field::append_char(utf8, c);
  }
  const auto layout = renderer.layout(utf8, text::Attrs{family, 400}, {text_size, text_size});
  if (!layout) return;
  for (const text::LayoutLine& line : layout->lines()) {
    for (const text::LayoutGlyph& g : line.glyphs) {
      // The character the glyph's cluster starts in.
      const auto it = std::upper_bound(offsets.begin(), offsets.end(), g.start);
      if (it == offsets.begin()) continue;
      advances[static_cast<std::size_t>(it - offsets.begin() - 1)] += g.w;
    }
  }
}

void TextBox::set_scroll(float value) noexcept {
  if (!std::isfinite(value)) value = 0;
  if (value == scroll) return;
  scroll = value;
  text_stale = true;
}

void TextBox::clamp_scroll() {
  const float total = total_advance(), inner = inner_width();
  if (total <= inner) return set_scroll(0);
  const float limit = (total - inner) / 2;
  set_scroll(std::clamp(std::isfinite(scroll) ? scroll : 0.0f, -limit, limit));
}

void TextBox::scroll_to_caret() {
  const float total = total_advance(), inner = inner_width();
  if (total <= inner) return set_scroll(0);
  const float half = inner / 2;
  const float c = offset_of(caret) - total / 2;
  float s = std::isfinite(scroll) ? scroll : 0.0f;
  if (c + s < -half) {
    s = -half - c;
  } else if (c + s > half) {
    s = half - c;
  }
  const float limit = (total - inner) / 2;
  set_scroll(std::clamp(s, -limit, limit));
}

void TextBox::set_rect(float cx, float cy, float w, float h) {
  if (cx != centre_x || cy != centre_y || w != width || h != height) {
    field_stale = true;
    text_stale = true;
  }
  centre_x = cx;
  centre_y = cy;
  width = w;
  height = h;
  clamp_scroll();
}

void TextBox::set_text_size(text::TextRenderer& renderer, float size) {
  if (size == text_size) return;
  if (text_size > 0) {
    const float ratio = size / text_size;
    if (ratio != 1 && scroll != 0) scroll *= ratio;
  }
  field_stale = true;
  text_stale = true;
  text_size = size;
  relayout(renderer);
  clamp_scroll();
}

void TextBox::set_reserve(text::TextRenderer& renderer, float w) {
  if (w == reserve) return;
  reserve = w;
  field_stale = true;
  text_stale = true;
  relayout(renderer);
  scroll_to_caret();
}

void TextBox::set_family(text::TextRenderer& renderer, std::string name) {
  if (name == family) return;
  family = std::move(name);
  relayout(renderer);
  scroll_to_caret();
}

void TextBox::toggle_blink() noexcept {
  blink_phase = !blink_phase;
  caret_shown = true;
}

bool TextBox::move_horizontal(bool right, bool shift) {
  caret = std::min(caret, chars.size());
  if (!shift && has_selection()) {
    const auto sel = *selection();
    anchor.reset();
    caret = right ? sel.second : sel.first;
    return true;
  }
  if (shift && !anchor) anchor = caret;
  if (right ? caret >= chars.size() : caret == 0) return false;
  caret = right ? caret + 1 : caret - 1;
  return true;
}

std::uint8_t TextBox::on_key(const host::KeyEvent& event, host::Modifiers modifiers, text::TextRenderer& renderer) {
  if (event.released) return kDeclined;
  const bool command = (modifiers & host::kCommand) != 0;
  const bool shift = (modifiers & host::kShift) != 0;
  auto jump = [&](std::size_t to) {
    if (!shift) {
      anchor.reset();
    } else if (!anchor) {
      anchor = caret;
    }
    caret = to;
    scroll_to_caret();
    return kUsed;
  };
  auto type = [&]() {
    if (!event.text || event.text->empty()) return kDeclined;
    insert_str(*event.text, renderer);
    return kUsed;
  };
  if (event.is_named()) {
    switch (static_cast<NamedKey>(event.code)) {
      case NamedKey::backspace:
        backspace(renderer);
        return kUsed;
      case NamedKey::del:
        del(renderer);
        return kUsed;
      case NamedKey::tab:
        if (!command) return kDeclined;
        insert_char(U'\t', renderer);
        return kUsed;
      case NamedKey::arrow_left:
      case NamedKey::arrow_right:
        if (move_horizontal(event.is(NamedKey::arrow_right), shift)) scroll_to_caret();
        return kUsed;
      case NamedKey::arrow_up:
      case NamedKey::home:
        return jump(0);
      case NamedKey::arrow_down:
      case NamedKey::end:
        return jump(chars.size());
      case NamedKey::space:
        return command ? kDeclined : type();
      default:
        return kDeclined;
    }
  }
  if (event.kind != host::KeyEvent::Kind::character) return kDeclined;
  if (!command) return type();
  if (event.characters.size() == 1 && (event.characters[0] == 'a' || event.characters[0] == 'A')) {
    anchor = 0;
    caret = chars.size();
    return kUsed;
  }
  return kDeclined;
}

std::uint8_t TextBox::on_click(float x, float, host::Modifiers) {
  const float left = text_left();
  std::size_t to = 0;
  if (!(left >= x)) {
    to = chars.size();
    float before = 0;
    for (std::size_t i = 0; i < advances.size(); ++i) {
      if (left + before + advances[i] / 2 > x) {
        to = i;
        break;
      }
      before += advances[i];
    }
  }
  caret = to;
  anchor.reset();
  scroll_to_caret();
  return kUsed;
}

void TextBox::set_focused(bool on) {
  if (on == focused) return;
  focused = on;
  if (on) {
    caret_shown = true;
    blink_phase = true;
  } else {
    caret_shown = false;
  }
}

void TextBox::set_hovered(bool on) {
  if (enabled) hovered = on;
}

std::uint32_t TextBox::highlight_colour() const {
  if (focused) return 0x060809u;
  return hovered ? 0xF3F2F2u : 0u;
}

std::optional<paint::PixelRect> TextBox::highlight_rect(std::uint64_t canvas_width,
                                                        std::uint64_t canvas_height) const {
  return host::field_rect(centre_x, centre_y, width, height, canvas_width, canvas_height);
}

}  // namespace vimra::widgets
