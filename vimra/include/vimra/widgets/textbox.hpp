#pragma once
// The single-line text field. It keeps its text as Unicode scalar values with a
// caret and an optional selection anchor, lays the text out once per edit for
// one advance per character, centres the text in the field and scrolls it
// sideways only when it is wider than the field. It paints from two cached
// sprites (the field and the text layer), rebuilt only when their inputs
// changed, glows while focused and draws a soft caret whose shape flips with the
// blink. Nothing here logs the text: it holds handles and pairing words.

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

// The glow of a focused text box (canvas form; its alpha is not used).
inline constexpr std::uint32_t kTextBoxGlow = 0x0000040Bu;

class TextBox final : public host::BasicWidget {
 public:
  explicit TextBox(host::HitId id = host::kNoHit) : BasicWidget(id) {}

  // Editing. Each first deletes the selection, if any; then lays the text out
  // again (one shaping pass) and scrolls to the caret.
  void insert_str(std::string_view text, text::TextRenderer& renderer);
  void insert_char(char32_t c, text::TextRenderer& renderer);
  // Without a selection: the character before the caret (backspace) or at it (del).
  void backspace(text::TextRenderer& renderer);
  void del(text::TextRenderer& renderer);
  // One advance per character from a single shaping pass; marks the text layer stale.
  void relayout(text::TextRenderer& renderer);
  // Replaces the whole text (the caret at its end, no selection) where no
  // renderer is at hand; the characters are measured at the next paint.
  void replace_text(std::string_view text);
  // Keeps the caret inside the inner width, the text centred when it fits.
  void scroll_to_caret();

  // Both sprites are rebuilt when any of the four values changes.
  void set_rect(float cx, float cy, float w, float h);
  // Scales the scroll with the size, lays the text out again, clamps the scroll.
  void set_text_size(text::TextRenderer& renderer, float size);
  // The strip at the right end that the text must not enter; both sprites are rebuilt.
  void set_reserve(text::TextRenderer& renderer, float width);
  // Another font family: the text is laid out again.
  void set_family(text::TextRenderer& renderer, std::string name);
  // A caret blink: the phase flips and the caret shows.
  void toggle_blink() noexcept;

  // Paints the text layer, then the field with `hit`, the glow when focused and
  // the caret, all within the clip; records what damage_rect compares with.
  void paint(text::TextRenderer& renderer, const paint::Canvas& canvas, const std::optional<paint::PixelRect>& clip,
             host::HitMask* mask, host::HitId hit);

  // The text as UTF-8.
  std::string text() const;
  bool has_selection() const noexcept { return anchor && *anchor != caret; }
  // [low, high) of the selection, if there is one.
  std::optional<std::pair<std::size_t, std::size_t>> selection() const noexcept;
  float total_advance() const noexcept;
  // max(width − 0.8 × text size − reserve, 0).
  float inner_width() const noexcept;
  // The canvas x where the text starts.
  float text_left() const noexcept;
  // The sum of the advances before character i.
  float offset_of(std::size_t i) const noexcept;

  // What must be repainted since the last paint: the field (or the glow around
  // it when the focus or the field changed), where it was, and the caret as it
  // was drawn and as it would be drawn now; none when nothing changed.
  std::optional<paint::PixelRect> damage_rect(std::uint64_t canvas_width,
                                              std::uint64_t canvas_height) const override;

  // PointerTarget: the caret goes to the character boundary under the pointer.
  std::uint8_t on_click(float x, float y, host::Modifiers modifiers) override;
  bool takes_focus() const override { return true; }
  // KeyTarget: editing, caret and selection keys; Tab (without Control or
  // Super), Enter, Escape and releases are declined.
  std::uint8_t on_key(const host::KeyEvent& event, host::Modifiers modifiers, text::TextRenderer& renderer) override;
  // FocusTarget: gaining focus shows the caret in its first phase; losing it hides it.
  void set_focused(bool on) override;
  // HoverTarget
  void set_hovered(bool on) override;
  std::uint32_t highlight_colour() const override;
  std::optional<paint::PixelRect> highlight_rect(std::uint64_t canvas_width,
                                                 std::uint64_t canvas_height) const override;
  bool accepts_text() const override { return true; }

  std::optional<std::size_t> anchor;
  // Records of the last paint.
  std::optional<paint::PixelRect> last_caret_rect;
  std::optional<paint::PixelRect> last_field_rect;
  std::optional<paint::PixelRect> last_glow_rect;
  std::optional<std::pair<std::size_t, std::size_t>> painted_selection;
  std::vector<char32_t> chars;
  std::vector<float> advances;
  host::Sprite field_sprite;
  host::Sprite text_sprite;
  std::optional<paint::AlphaMask> field_mask;
  std::string family = "Open Sans";
  std::size_t caret = 0;
  std::int64_t last_x = 0, last_y = 0;
  float rim_factor = 0.03125f;
  float text_size = 12;
  float scroll = 0;
  float reserve = 0;
  bool focused = false;
  bool hovered = false;
  bool enabled = true;
  bool caret_shown = false;
  bool blink_phase = true;
  bool field_stale = true;
  bool text_stale = true;
  bool measure_pending = false;  // replace_text left the advances unmeasured
  bool caret_drawn = false;
  bool painted_focus = false;
  bool painted_phase = true;

 private:
  bool is_enabled() const override { return enabled; }
  // Removes the selection, if any, and clears the anchor; true when text went.
  bool delete_selection();
  // Inserts at the caret, which moves past them.
  void insert_chars(std::span<const char32_t> text);
  // Relayout and scroll to the caret after an edit.
  void after_edit(text::TextRenderer& renderer);
  // Keeps the scroll within the text: none when it fits, else at most half the overflow either way.
  void clamp_scroll();
  void set_scroll(float value) noexcept;
  bool move_horizontal(bool right, bool shift);
  void rebuild_text_layer(text::TextRenderer& renderer, std::size_t w, std::size_t h);
};

}  // namespace vimra::widgets
