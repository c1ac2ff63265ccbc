// The multi-line text box: characters and advances, line breaking, spans,
// editing, caret moves and keys.

#include "vimra/widgets/multitextbox.hpp"

#include <algorithm>
#include <cmath>

#include "text/utf8_text.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/text/renderer.hpp"
#include "widgets/text_field.hpp"

namespace vimra::widgets {

using host::kDeclined;
using host::kUsed;
using host::NamedKey;

namespace {

// The list stays ordered by start, which painting relies on when it walks the spans once from left
// to right. Among equal starts the new span goes last.
void insert_sorted(std::vector<StyledSpan>& spans, StyledSpan span) {
  const auto at = std::upper_bound(spans.begin(), spans.end(), span.start,
                                   [](std::size_t start, const StyledSpan& s) { return start < s.start; });
  spans.insert(at, std::move(span));
}

// Drops every span with a character in [a, b).
void drop_overlapping(std::vector<StyledSpan>& spans, std::size_t a, std::size_t b) {
  // Ranges are half open: for [4, 8) a span [2, 4) only touches and stays, while [7, 9) goes.
  std::erase_if(spans, [&](const StyledSpan& s) { return s.start < b && s.end > a; });
}

}  // namespace

std::string MultiTextBox::text() const { return field::encode(chars); }

std::optional<std::pair<std::size_t, std::size_t>> MultiTextBox::selection() const noexcept {
  if (!has_selection()) return std::nullopt;
  return std::pair{std::min(*anchor, caret), std::max(*anchor, caret)};
}

// Text starts 0.55 text sizes in from the left edge, so 1.1 takes that inset off both sides. The
// floor of one text size keeps a narrow box from getting a zero or negative wrap width.
float MultiTextBox::wrap_width() const noexcept {
  return paint::max_f32(width - 1.1f * text_size - reserve, text_size);
}

float MultiTextBox::max_scroll() const noexcept {
  return paint::max_f32(line_height() * static_cast<float>(line_starts.size()) - visible_height(), 0.0f);
}

std::size_t MultiTextBox::line_of(std::size_t i) const noexcept {
  const auto it = std::upper_bound(line_starts.begin(), line_starts.end(), i);
  return it == line_starts.begin() ? 0 : static_cast<std::size_t>(it - line_starts.begin() - 1);
}

// The range is half open and leaves out a closing newline. A k past the last line is clamped to
// it, which needs line_starts to hold at least one entry, or size() - 1 would wrap round.
std::pair<std::size_t, std::size_t> MultiTextBox::line_range(std::size_t k) const noexcept {
  k = std::min(k, line_starts.size() - 1);
  const std::size_t start = std::min(line_starts[k], chars.size());
  std::size_t end = k + 1 < line_starts.size() ? line_starts[k + 1] : chars.size();
  end = std::clamp(end, start, chars.size());
  if (end > start && chars[end - 1] == U'\n') --end;
  return {start, end};
}

float MultiTextBox::measure(char32_t c, text::TextRenderer& renderer) const {
  if (c == U'\n') return 0;
  return renderer.measure_char(c, family, text_size, 400);
}

// Characters and advances are cut together because the two vectors must match index for index.
// Both ends must lie within the text. The caret, anchor, line breaks and revision are left to the
// caller.
void MultiTextBox::remove_range(std::size_t a, std::size_t b) {
  if (a >= b) return;
  const std::size_t n = b - a;
  chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(a), chars.begin() + static_cast<std::ptrdiff_t>(b));
  advances.erase(advances.begin() + static_cast<std::ptrdiff_t>(a), advances.begin() + static_cast<std::ptrdiff_t>(b));
  for (StyledSpan& s : spans) {
    if (s.start >= b) {
      s.start -= n;
      s.end -= n;
    } else if (s.end > a) {
      // With [4, 6) removed, a span [2, 8) becomes [2, 6) and [5, 9) becomes [4, 7). A span wholly
      // inside ends up empty, and the erase after the loop takes it out.
      s.start = std::min(a, s.start);
      s.end = s.end <= b ? a : s.end - n;
    }
  }
  std::erase_if(spans, [](const StyledSpan& s) { return s.start >= s.end; });
}

// Returns the number of characters added, so that a caller can move the caret by it. A span with i
// strictly inside grows, and one that starts at i moves right, but one that ends at i stays as it
// is. Like remove_range, it leaves the line breaks out of date.
std::size_t MultiTextBox::insert_at(std::size_t i, std::span<const char32_t> text, text::TextRenderer& renderer) {
  const std::size_t k = text.size();
  if (k == 0) return 0;
  i = std::min(i, chars.size());
  const auto at = static_cast<std::ptrdiff_t>(i);
  chars.insert(chars.begin() + at, text.begin(), text.end());
  advances.insert(advances.begin() + at, k, 0.0f);
  for (std::size_t j = 0; j < k; ++j) {
    chars[i + j] = field::scalar(chars[i + j]);
    advances[i + j] = measure(chars[i + j], renderer);
  }
  for (StyledSpan& s : spans) {
    if (s.start >= i) {
      s.start += k;
      s.end += k;
    } else if (s.end > i) {
      s.end += k;
    }
  }
  return k;
}

// The range is read before the anchor is reset, because selection() is worked out from the anchor.
// The caret lands where the removed text began, and the caller still has to count the revision and
// lay out again.
bool MultiTextBox::delete_selection() {
  const auto sel = selection();
  anchor.reset();
  if (!sel) return false;
  remove_range(sel->first, sel->second);
  caret = sel->first;
  return true;
}

// Both ends count, so a caret just after a span's last character is still at that span.
// insert_char depends on this to let typing extend it.
std::optional<std::size_t> MultiTextBox::span_at_caret() const noexcept {
  const auto sel = selection();
  const std::size_t lo = sel ? sel->first : caret, hi = sel ? sel->second : caret;
  for (std::size_t k = 0; k < spans.size(); ++k) {
    if (spans[k].start <= lo && hi <= spans[k].end) return k;
  }
  return std::nullopt;
}

std::optional<std::size_t> MultiTextBox::span_is_selection() const noexcept {
  const auto sel = selection();
  if (!sel) return std::nullopt;
  for (std::size_t k = 0; k < spans.size(); ++k) {
    if (spans[k].start == sel->first && spans[k].end == sel->second) return k;
  }
  return std::nullopt;
}

// One greedy pass over the stored advances. A newline starts a line after itself; an overflow
// breaks after the line's last space, or before the overflowing character if there is none. The
// first start is always 0, so empty text still has one line.
void MultiTextBox::relayout() {
  line_starts.assign(1, 0);
  const float wrap = wrap_width();
  float w = 0;
  std::size_t line_start = 0;
  std::optional<std::size_t> last_space;
  for (std::size_t j = 0; j < chars.size(); ++j) {
    if (chars[j] == U'\n') {
      line_starts.push_back(j + 1);
      line_start = j + 1;
      w = 0;
      last_space.reset();
      continue;
    }
    const float a = advances[j];
    // The w > 0 test lets a character wider than the wrap width have a line to itself instead of
    // leaving an empty line before it. With a wrap of 40 and advances of 10, "ab cd" overflows at
    // d and breaks at index 3, after the space.
    if (w > 0 && w + a > wrap) {
      std::size_t brk = j;
      if (last_space && *last_space + 1 > line_start) brk = *last_space + 1;
      line_starts.push_back(brk);
      line_start = brk;
      w = 0;
      // The characters from the break through j now belong to the new line, so its width is summed
      // afresh: c and d give 20 in that example.
      for (std::size_t i = brk; i <= j; ++i) w += advances[i];
      last_space.reset();
    } else {
      w += a;
      if (chars[j] == U' ') last_space = j;
    }
  }
  // Clamped only now because max_scroll() counts the new lines; text that became shorter could
  // otherwise leave the view past its end.
  scroll = paint::clamp_f32(scroll, 0.0f, max_scroll());
  text_stale = true;
}

void MultiTextBox::scroll_to_caret() {
  float s = scroll;
  if (field::text_size_usable(text_size)) {
    const float lh = line_height();
    const float top = static_cast<float>(line_of(caret)) * lh;
    if (top < s) {
      s = top;
    } else if (top + lh > s + visible_height()) {
      s = top + lh - visible_height();
    }
  }
  s = paint::clamp_f32(s, 0.0f, max_scroll());
  if (s != scroll) {
    scroll = s;
    text_stale = true;
  }
}

// The remembered column belongs to the old text. Layout has to come before scrolling, which looks
// up the caret's line in the new breaks.
void MultiTextBox::after_edit() {
  goal_x.reset();
  relayout();
  scroll_to_caret();
}

void MultiTextBox::clear() {
  chars.clear();
  advances.clear();
  spans.clear();
  span_mode = false;
  ++revision;
  caret = 0;
  anchor.reset();
  goal_x.reset();
  scroll = 0;
  line_starts.assign(1, 0);
  text_stale = true;
}

// The caret ends up after the new text and the view follows it there. Non-empty text counts two
// revisions, one in clear() and one in the insert.
void MultiTextBox::set_text(std::string_view text, text::TextRenderer& renderer) {
  clear();
  insert_str(text, renderer);
}

void MultiTextBox::insert_str(std::string_view text, text::TextRenderer& renderer) {
  const std::vector<char32_t> added = field::decode(text);
  if (span_mode && !added.empty()) {
    if (const auto k = span_is_selection()) {
      // The span leaves the list first, since replace_range would cut it to nothing. It returns
      // over the new text with its replaced text and colour kept, so restore_span can still bring
      // back what stood there first.
      StyledSpan span = spans[*k];
      spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(*k));
      replace_range(span.start, span.end, text, renderer);
      span.end = span.start + added.size();
      drop_overlapping(spans, span.start, span.end);
      caret = span.end;
      insert_sorted(spans, std::move(span));
      anchor.reset();
      text_stale = true;
      return;
    }
  }
  const bool deleted = delete_selection();
  span_mode = false;
  if (!deleted && added.empty()) return;
  caret = std::min(caret, chars.size());
  caret += insert_at(caret, added, renderer);
  ++revision;
  after_edit();
}

void MultiTextBox::insert_char(char32_t c, text::TextRenderer& renderer) {
  c = field::scalar(c);
  if (span_mode) {
    const std::optional<std::size_t> k = span_at_caret();
    if (text::is_white_space(c)) {
      // White space ends span mode. If the span was selected, the caret goes to its end, so the
      // character lands after the span instead of overwriting it.
      if (has_selection() && k) caret = spans[*k].end;
      anchor.reset();
      span_mode = false;
    } else if (k && span_is_selection() == k) {
      // The selected span becomes the one character, still a span.
      StyledSpan span = spans[*k];
      spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(*k));
      remove_range(span.start, span.end);
      insert_at(span.start, {&c, 1}, renderer);
      span.end = span.start + 1;
      caret = span.end;
      insert_sorted(spans, std::move(span));
      anchor.reset();
      ++revision;
      after_edit();
      return;
    } else if (k && !has_selection() && caret == spans[*k].end) {
      // Typing at the span's end extends it.
      const std::size_t at = caret;
      insert_at(at, {&c, 1}, renderer);
      // insert_at does not grow a span that ends at the insertion point, so it is found here by
      // its old end and stretched by one.
      for (StyledSpan& s : spans) {
        if (s.end == at && s.start < at) {
          s.end += 1;
          break;
        }
      }
      caret = at + 1;
      anchor.reset();
      ++revision;
      after_edit();
      return;
    } else {
      span_mode = false;
    }
  }
  delete_selection();
  caret = std::min(caret, chars.size());
  caret += insert_at(caret, {&c, 1}, renderer);
  ++revision;
  after_edit();
}

void MultiTextBox::replace_range(std::size_t start, std::size_t end, std::string_view text,
                                 text::TextRenderer& renderer) {
  start = std::min(start, chars.size());
  end = std::clamp(end, start, chars.size());
  remove_range(start, end);
  const std::vector<char32_t> added = field::decode(text);
  insert_at(start, added, renderer);
  ++revision;
  caret = start + added.size();
  anchor.reset();
  after_edit();
}

void MultiTextBox::replace_with_span(std::size_t start, std::size_t end, std::string_view replacement,
                                     std::string replaced, std::uint32_t colour, text::TextRenderer& renderer) {
  const std::size_t replaced_end = std::min(end, chars.size());
  if (!(start < replaced_end)) return;
  // A span over any replaced character goes whole, not cut short to what is left of it.
  if (!replacement.empty()) drop_overlapping(spans, start, replaced_end);
  replace_range(start, replaced_end, replacement, renderer);
  const std::size_t stop = caret;
  // An empty replacement leaves no character to stand for the replaced text.
  if (stop == start) return;
  insert_sorted(spans, StyledSpan{std::move(replaced), start, stop, colour});
  // The new text is left selected in span mode, so that backspace, delete or escape brings the
  // replaced text back, and a typed character other than white space overwrites the span whole.
  anchor = start;
  caret = stop;
  span_mode = true;
  text_stale = true;
}

// Takes the first span that holds the caret or selection and has replaced text. The span is moved
// out of the list before replace_range, which edits that list as it works.
bool MultiTextBox::restore_span(text::TextRenderer& renderer) {
  if (!span_mode) return false;
  const auto sel = selection();
  const std::size_t lo = sel ? sel->first : caret, hi = sel ? sel->second : caret;
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const StyledSpan& s = spans[k];
    if (!(s.start <= lo && hi <= s.end) || !s.replaced) continue;
    StyledSpan span = std::move(spans[k]);
    spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(k));
    anchor.reset();
    span_mode = false;
    replace_range(span.start, span.end, *span.replaced, renderer);
    return true;
  }
  return false;
}

void MultiTextBox::backspace(text::TextRenderer& renderer) {
  // With a whole span selected, the key undoes the replacement instead of deleting it. A span with
  // no replaced text makes restore_span return false, and the selection is then deleted as usual.
  if (span_mode && span_is_selection() && restore_span(renderer)) return;
  bool changed = delete_selection();
  caret = std::min(caret, chars.size());
  if (!changed && caret > 0) {
    remove_range(caret - 1, caret);
    --caret;
    changed = true;
  }
  goal_x.reset();
  if (!changed) return;
  ++revision;
  after_edit();
}

void MultiTextBox::del(text::TextRenderer& renderer) {
  if (span_mode && span_is_selection() && restore_span(renderer)) return;
  bool changed = delete_selection();
  caret = std::min(caret, chars.size());
  if (!changed && caret < chars.size()) {
    remove_range(caret, caret + 1);
    changed = true;
  }
  goal_x.reset();
  if (!changed) return;
  ++revision;
  after_edit();
}

std::size_t MultiTextBox::index_at_point(float x, float y) const {
  const float s = text_size;
  if (!field::text_size_usable(s)) return 0;
  const float row = (y - (centre_y - height / 2) - 0.45f * s + scroll) / line_height();
  const std::size_t line = std::min(paint::trunc_size(paint::max_f32(row, 0.0f)), line_starts.size() - 1);
  const auto [start, end] = line_range(line);
  const float px = x - (centre_x - width / 2) - 0.55f * s;
  float sum = 0;
  for (std::size_t i = start; i < end; ++i) {
    // Half an advance decides between the gaps on either side of a character. With advances of 10,
    // a px of 14 is past 5 but under 15, so the result is index 1.
    if (px < sum + advances[i] / 2) return i;
    sum += advances[i];
  }
  return end;
}

CaretBox MultiTextBox::caret_rect() const {
  const float s = text_size, lh = line_height();
  const std::size_t c = std::min(caret, chars.size());
  const std::size_t line = line_of(c);
  float offset = 0;
  for (std::size_t i = std::min(line_starts[line], c); i < c; ++i) offset += advances[i];
  CaretBox box;
  box.x = centre_x - width / 2 + 0.55f * s + offset - s / 2;
  box.y = centre_y - height / 2 + 0.45f * s - scroll + static_cast<float>(line) * lh;
  box.width = s;
  box.height = lh;
  // Twice the product over the sum: a size of 10 and a line height of 15 give 12. The test avoids
  // dividing zero by zero.
  box.radius = s + lh == 0 ? 0.0f : 2 * s * lh / (s + lh);
  return box;
}

void MultiTextBox::set_rect(float cx, float cy, float w, float h) {
  if (cx == centre_x && cy == centre_y && w == width && h == height) return;
  centre_x = cx;
  centre_y = cy;
  width = w;
  height = h;
  field_stale = true;
  relayout();
}

void MultiTextBox::set_text_size(text::TextRenderer& renderer, float size) {
  if (size == text_size) return;
  text_size = size;
  for (std::size_t i = 0; i < chars.size(); ++i) advances[i] = measure(chars[i], renderer);
  field_stale = true;
  relayout();
  scroll_to_caret();
}

void MultiTextBox::set_reserve(float w) {
  if (w == reserve) return;
  reserve = w;
  field_stale = true;
  relayout();
}

void MultiTextBox::set_family(text::TextRenderer& renderer, std::string name) {
  if (name == family) return;
  family = std::move(name);
  // Layout reads only the stored advances, so they must be measured again before it runs. The
  // field's sprite does not depend on the family and stays valid.
  for (std::size_t i = 0; i < chars.size(); ++i) advances[i] = measure(chars[i], renderer);
  relayout();
  scroll_to_caret();
}

void MultiTextBox::toggle_blink() noexcept {
  if (!focused) return;
  blink_phase = !blink_phase;
  caret_shown = !caret_shown;
}

void MultiTextBox::set_anchor_for(bool shift) {
  if (!shift) {
    anchor.reset();
  } else if (!anchor) {
    // An anchor already set is kept, so repeated shifted moves stretch the selection from where it
    // began.
    anchor = caret;
  }
}

void MultiTextBox::move_horizontal(bool right, bool shift) {
  caret = std::min(caret, chars.size());
  // Without shift, an arrow only collapses the selection to its left or right edge; the caret
  // takes no further step.
  if (!shift && has_selection()) {
    const auto sel = *selection();
    anchor.reset();
    caret = right ? sel.second : sel.first;
  } else {
    if (shift && !anchor) anchor = caret;
    if (right && caret < chars.size()) ++caret;
    if (!right && caret > 0) --caret;
  }
  goal_x.reset();
  scroll_to_caret();
  text_stale = true;
}

void MultiTextBox::move_vertical(bool down) {
  caret = std::min(caret, chars.size());
  const std::size_t line = line_of(caret);
  if (down ? line + 1 >= line_starts.size() : line == 0) return;
  float goal = 0;
  // The x offset is kept from one vertical move to the next, so passing through a short line does
  // not lose the column. Horizontal moves, edits and clicks reset it.
  if (goal_x) {
    goal = *goal_x;
  } else {
    for (std::size_t i = line_starts[line]; i < caret; ++i) goal += advances[i];
  }
  const auto [start, end] = line_range(down ? line + 1 : line - 1);
  caret = end;
  float sum = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (goal < sum + advances[i] / 2) {
      caret = i;
      break;
    }
    sum += advances[i];
  }
  goal_x = goal;
  scroll_to_caret();
  text_stale = true;
}

std::uint8_t MultiTextBox::on_key(const host::KeyEvent& event, host::Modifiers modifiers,
                                  text::TextRenderer& renderer) {
  if (event.released) return kDeclined;
  const bool command = (modifiers & host::kCommand) != 0;
  const bool shift = (modifiers & host::kShift) != 0;
  auto type = [&]() {
    if (!event.text || event.text->empty()) return kDeclined;
    // Each character goes through insert_char on its own, so the span mode rules apply to every
    // one of them in turn.
    for (char32_t c : field::decode(*event.text)) insert_char(c, renderer);
    return kUsed;
  };
  if (span_mode && event.is_named()) {
    // This relies on the key codes from arrow_left to end being consecutive. The key is not used
    // up here: it goes on to the switch, where it moves the caret.
    if (event.code >= static_cast<std::uint8_t>(NamedKey::arrow_left) &&
        event.code <= static_cast<std::uint8_t>(NamedKey::end)) {
      span_mode = false;
    } else if (event.is(NamedKey::escape)) {
      // Escape counts as used even when there is nothing to restore, since it has then ended span
      // mode.
      if (!restore_span(renderer)) span_mode = false;
      return kUsed;
    }
  }
  if (event.kind == host::KeyEvent::Kind::character) {
    if (!command) return type();
    if (event.characters.size() == 1 && (event.characters[0] == 'a' || event.characters[0] == 'A')) {
      anchor = 0;
      caret = chars.size();
      text_stale = true;
      return kUsed;
    }
    return kDeclined;
  }
  if (!event.is_named()) return kDeclined;
  switch (static_cast<NamedKey>(event.code)) {
    case NamedKey::enter:
      insert_char(U'\n', renderer);
      return kUsed;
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
      move_horizontal(event.is(NamedKey::arrow_right), shift);
      return kUsed;
    case NamedKey::arrow_up:
    case NamedKey::arrow_down:
      set_anchor_for(shift);
      move_vertical(event.is(NamedKey::arrow_down));
      return kUsed;
    case NamedKey::home:
    case NamedKey::end: {
      set_anchor_for(shift);
      caret = std::min(caret, chars.size());
      const auto [start, end] = line_range(line_of(caret));
      caret = event.is(NamedKey::home) ? start : end;
      goal_x.reset();
      scroll_to_caret();
      text_stale = true;
      return kUsed;
    }
    case NamedKey::space:
      return command ? kDeclined : type();
    default:
      return kDeclined;
  }
}

std::uint8_t MultiTextBox::on_click(float x, float y, host::Modifiers) {
  span_mode = false;
  caret = index_at_point(x, y);
  anchor.reset();
  goal_x.reset();
  text_stale = true;
  return kUsed;
}

void MultiTextBox::set_focused(bool on) {
  if (on == focused) return;
  focused = on;
  caret_shown = on;
}

std::uint32_t MultiTextBox::highlight_colour() const {
  if (focused) return 0x060809u;
  return hovered ? 0xF3F2F2u : 0u;
}

std::optional<paint::PixelRect> MultiTextBox::highlight_rect(std::uint64_t canvas_width,
                                                             std::uint64_t canvas_height) const {
  return host::field_rect(centre_x, centre_y, width, height, canvas_width, canvas_height);
}

}  // namespace vimra::widgets
