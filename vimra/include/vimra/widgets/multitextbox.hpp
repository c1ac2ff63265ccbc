#pragma once
// The multi-line text editor (the compose box of a conversation). It keeps its
// text as Unicode scalar values with one advance per character, each inserted
// character measured alone, breaks the text into lines at newlines and by word
// wrap, scrolls vertically to keep the caret's line in view, and holds styled
// spans: ranges the application put in place of other text, drawn in their own
// colour, extended while the user types at their end and turned back into the
// replaced text on Escape or Backspace. Nothing here logs the text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vimra/host/hit.hpp"
#include "vimra/host/widget.hpp"
#include "vimra/paint/alpha_mask.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace vimra::widgets {

// Characters [start, end) that stand in for `replaced`, drawn in `colour` (canvas form).
struct StyledSpan {
  std::optional<std::string> replaced;
  std::size_t start = 0;
  std::size_t end = 0;
  std::uint32_t colour = 0;

  bool operator==(const StyledSpan&) const = default;
};

// The caret's box in canvas pixels.
struct CaretBox {
  float x = 0, y = 0, width = 0, height = 0, radius = 0;
};

class MultiTextBox final : public host::BasicWidget {
 public:
  explicit MultiTextBox(host::HitId id = host::kNoHit) : BasicWidget(id) {}

  // Empties the text and the spans; caret, scroll and lines back to the start.
  void clear();
  void set_text(std::string_view text, text::TextRenderer& renderer);
  void insert_str(std::string_view text, text::TextRenderer& renderer);
  void insert_char(char32_t c, text::TextRenderer& renderer);
  // Replaces [start, end) (clamped) by `text`; the caret goes after it.
  void replace_range(std::size_t start, std::size_t end, std::string_view text, text::TextRenderer& renderer);
  // Puts `replacement` in place of [start, min(end, length)) as a selected span
  // that stands for `replaced`, in `colour`, and turns span mode on. Spans over
  // any replaced character are dropped whole; the new one is placed after those
  // that start where it does. Nothing happens unless start < min(end, length).
  void replace_with_span(std::size_t start, std::size_t end, std::string_view replacement, std::string replaced,
                         std::uint32_t colour, text::TextRenderer& renderer);
  void backspace(text::TextRenderer& renderer);
  void del(text::TextRenderer& renderer);
  // Breaks the lines again and clamps the scroll.
  void relayout();

  // Geometry and size. A change marks both sprites stale; a new width, size or
  // reserve breaks the lines again, a new size or family measures every character again.
  void set_rect(float cx, float cy, float w, float h);
  void set_text_size(text::TextRenderer& renderer, float size);
  void set_reserve(float w);
  void set_family(text::TextRenderer& renderer, std::string name);
  // A caret blink while focused: the phase and the caret's visibility flip.
  void toggle_blink() noexcept;

  // The character index nearest the canvas point (x, y); 0 at an unusable text size.
  std::size_t index_at_point(float x, float y) const;
  CaretBox caret_rect() const;

  // Paints the text layer of the visible lines, the field with `hit`, and the
  // caret, within the clip; records what damage_rect compares with.
  void paint(text::TextRenderer& renderer, const paint::Canvas& canvas, host::HitMask* mask, host::HitId hit,
             const std::optional<paint::PixelRect>& clip);

  std::string text() const;
  bool has_selection() const noexcept { return anchor && *anchor != caret; }
  std::optional<std::pair<std::size_t, std::size_t>> selection() const noexcept;
  // Layout measures (s = text size).
  float line_height() const noexcept { return 1.4f * text_size; }
  float wrap_width() const noexcept;
  float visible_height() const noexcept { return height - 0.9f * text_size; }
  float max_scroll() const noexcept;
  // The line holding character index i: the last one starting at or before it.
  std::size_t line_of(std::size_t i) const noexcept;
  // [start, end) of line k, the end before a trailing newline.
  std::pair<std::size_t, std::size_t> line_range(std::size_t k) const noexcept;

  // What must be repainted since the last paint; none when nothing changed.
  std::optional<paint::PixelRect> damage_rect(std::uint64_t canvas_width,
                                              std::uint64_t canvas_height) const override;

  // PointerTarget: span mode ends and the caret goes to the clicked character.
  std::uint8_t on_click(float x, float y, host::Modifiers modifiers) override;
  bool takes_focus() const override { return true; }
  // KeyTarget: editing, caret, selection and span keys; Enter inserts a newline
  // with any modifiers; Tab (without Control or Super) and releases are declined.
  std::uint8_t on_key(const host::KeyEvent& event, host::Modifiers modifiers, text::TextRenderer& renderer) override;
  // FocusTarget: the caret shows while focused.
  void set_focused(bool on) override;
  // HoverTarget
  void set_hovered(bool on) override { hovered = on; }
  std::uint32_t highlight_colour() const override;
  std::optional<paint::PixelRect> highlight_rect(std::uint64_t canvas_width,
                                                 std::uint64_t canvas_height) const override;
  bool accepts_text() const override { return true; }

  std::optional<std::size_t> anchor;
  // Records of the last paint.
  std::optional<paint::PixelRect> last_field_rect;
  std::optional<std::pair<std::size_t, std::size_t>> painted_selection;
  std::optional<paint::PixelRect> last_caret_rect;
  std::vector<char32_t> chars;
  std::vector<float> advances;
  std::vector<std::size_t> line_starts{0};
  std::vector<StyledSpan> spans;
  host::Sprite field_sprite;
  std::optional<paint::AlphaMask> field_mask;
  host::Sprite text_sprite;
  std::optional<float> goal_x;
  std::string family = "Oxanium";
  std::size_t caret = 0;
  std::uint64_t revision = 0;
  float rim_factor = 0.03125f;
  float text_size = 12;
  float reserve = 0;
  float scroll = 0;
  bool focused = false;
  bool hovered = false;
  bool enabled = true;
  bool span_mode = false;
  bool caret_shown = true;
  bool blink_phase = true;
  bool field_stale = true;
  bool text_stale = true;
  bool painted_focus = false;
  bool caret_drawn = false;
  // The caret's phase and channel weights as last drawn.
  bool painted_phase = true;
  std::uint32_t painted_caret_weights[3] = {255, 255, 255};

 private:
  bool is_enabled() const override { return enabled; }

  float measure(char32_t c, text::TextRenderer& renderer) const;
  // Removes [a, b) with its advances and fixes the spans; no caret change.
  void remove_range(std::size_t a, std::size_t b);
  // Inserts at i with measured advances and shifts the spans; returns the count.
  std::size_t insert_at(std::size_t i, std::span<const char32_t> text, text::TextRenderer& renderer);
  // Removes the selection, if any, the caret at its low end; clears the anchor.
  bool delete_selection();
  // The span holding the whole selection, or the caret when there is none.
  std::optional<std::size_t> span_at_caret() const noexcept;
  // The span that is exactly the selection, if one is.
  std::optional<std::size_t> span_is_selection() const noexcept;
  // Escape, or Backspace or Delete over a selected span: the span's text goes back.
  bool restore_span(text::TextRenderer& renderer);
  void scroll_to_caret();
  void after_edit();
  void move_horizontal(bool right, bool shift);
  void move_vertical(bool down);
  void set_anchor_for(bool shift);
  void rebuild_text_layer(text::TextRenderer& renderer, std::size_t w, std::size_t h);
};

}  // namespace vimra::widgets
