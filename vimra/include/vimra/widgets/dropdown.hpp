#pragma once
// The drop-down selector. Its field shows the selected option; a click, Enter
// or Space opens a list of all options below the field, or above it when there
// is no room below. Every option row has a HitId of its own, taken when the
// dropdown is built, so the number of options is fixed for its life; only the
// texts may change. A choice made by the user increments the change counter.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vimra/host/hit.hpp"
#include "vimra/host/widget.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace vimra::widgets {

struct DropdownRow {
  std::size_t option = 0;
  host::HitId hit_id = host::kNoHit;
  bool cursor = false;  // the row Enter or Space would choose
  bool hover = false;
};

class Dropdown final : public host::BasicWidget {
 public:
  static constexpr std::uint32_t kFocusTint = 0x0F121Bu;
  static constexpr std::uint32_t kHoverTint = 0xF2EFDFu;

  // The field takes the allocator's next id and the rows the ids after it, in
  // option order. No options is a broken invariant and ends the process.
  Dropdown(std::vector<std::string> options, host::HitIdAllocator& ids);

  // New texts for the same number of options; another number ends the process
  // (the rows' ids cannot follow).
  void set_options(std::vector<std::string> texts);
  // Selects option `index` (clamped to the last) and counts one change, also
  // when it was selected already; an open list closes.
  void select(std::size_t index);
  // Shows option `index` (clamped to the last) without counting a change: the
  // application's own setting, not the user's choice.
  void set_selected(std::size_t index);
  // The option whose row has `hit`, if one has.
  std::optional<std::size_t> row_option(host::HitId hit) const noexcept;

  const std::vector<std::string>& options() const noexcept { return options_; }
  const std::vector<DropdownRow>& rows() const noexcept { return rows_; }
  std::size_t selected() const noexcept { return selected_; }
  std::size_t cursor() const noexcept { return cursor_; }
  bool is_open() const noexcept { return open_; }

  // Paints the closed field from its cached face and label sprites, the face
  // with the field's id, and glows when focused.
  void paint(text::TextRenderer& renderer, const paint::Canvas& canvas, const std::optional<paint::PixelRect>& clip,
             host::HitMask* mask);
  // Paints the open list (rows, the selected option's dot, each row's id) and
  // records its rectangle; a closed list only clears the record.
  void paint_options(const paint::Canvas& canvas, text::TextRenderer& renderer, host::HitMask* mask);

  // PointerTarget: a click closes an open list or opens a closed one.
  std::uint8_t on_click(float x, float y, host::Modifiers modifiers) override;
  bool takes_focus() const override { return false; }
  // KeyTarget: Enter and Space open the list or take its cursor row, Escape
  // closes it, the arrows move the cursor of an open list or select the
  // neighbouring option (wrapping) of a closed one.
  std::uint8_t on_key(const host::KeyEvent& event, host::Modifiers modifiers,
                      text::TextRenderer& renderer) override;
  // FocusTarget: losing the focus closes an open list.
  void set_focused(bool on) override;
  // HoverTarget
  void set_hovered(bool on) override;
  std::uint32_t highlight_colour() const override;

  std::optional<paint::PixelRect> last_field_rect;
  std::optional<paint::PixelRect> last_list_rect;
  host::Sprite face_sprite;
  host::Sprite label_sprite;
  std::vector<std::uint8_t> face_alpha;
  std::string family = "Open Sans";
  float rim_factor = 0.03125f;
  float text_size = 12;
  std::uint32_t change_count = 0;
  bool focused = false;
  bool hovered = false;
  bool enabled = true;
  bool face_stale = true;
  bool label_stale = true;
  bool painted_enabled = false;
  bool painted_focus = false;
  bool list_dirty = false;

 private:
  bool is_enabled() const override { return enabled; }
  void open_list();
  void close_list();
  void mark_cursor();

  std::vector<std::string> options_;
  std::vector<DropdownRow> rows_;
  std::size_t selected_ = 0;
  std::size_t cursor_ = 0;
  bool open_ = false;
};

}  // namespace vimra::widgets
