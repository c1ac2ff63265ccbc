/*
 * Runs a dropdown's selection and its open list. While the list is open the arrow keys move a
 * cursor that is separate from the selection, and Enter or Space commits it; while it is closed
 * they select directly. Changes to the texts, the cursor or the open state raise list_dirty, which
 * tells the painter that the list must be redrawn or forgotten. The options are never empty and
 * their count never changes, which the index arithmetic and the row ids rely on.
 */
#include "vimra/widgets/dropdown.hpp"

#include <algorithm>

#include "base/fatal.hpp"

namespace vimra::widgets {

Dropdown::Dropdown(std::vector<std::string> options, host::HitIdAllocator& ids)
    : BasicWidget(host::kNoHit), options_(std::move(options)) {
  // An empty list would make size() - 1 wrap in the clamps and the arrow keys divide by zero.
  base::ensure(!options_.empty(), "Dropdown needs at least one option");
  id = ids.next();
  const host::HitId first = ids.reserve(options_.size());
  rows_.reserve(options_.size());
  for (std::size_t i = 0; i < options_.size(); ++i) {
    // Row ids run on from first in option order, so a hit id identifies one option for the
    // widget's lifetime.
    rows_.push_back({i, static_cast<host::HitId>(first + i), false, false});
  }
}

void Dropdown::set_options(std::vector<std::string> texts) {
  if (texts.size() != options_.size()) {
    base::fatal("Dropdown::set_options must keep the option count (row hit-ids are fixed at construction)");
  }
  options_ = std::move(texts);
  label_stale = true;
  list_dirty = true;
}

void Dropdown::select(std::size_t index) {
  index = std::min(index, options_.size() - 1);
  if (index != selected_) {
    selected_ = index;
    label_stale = true;
  }
  // Counts even when the same option is picked again. set_selected leaves the counter alone, so a
  // change made by the program does not look like a user's choice.
  ++change_count;
  if (open_) close_list();
}

void Dropdown::set_selected(std::size_t index) {
  index = std::min(index, options_.size() - 1);
  if (index == selected_) return;
  selected_ = index;
  label_stale = true;
}

std::optional<std::size_t> Dropdown::row_option(host::HitId hit) const noexcept {
  if (hit == host::kNoHit) return std::nullopt;
  for (const DropdownRow& row : rows_) {
    if (row.hit_id == hit) return row.option;
  }
  return std::nullopt;
}

void Dropdown::open_list() {
  open_ = true;
  // The cursor starts from the selection each time, so a position left by an earlier opening is
  // not carried over.
  cursor_ = selected_;
  mark_cursor();
  list_dirty = true;
}

void Dropdown::close_list() {
  open_ = false;
  for (DropdownRow& row : rows_) row.cursor = row.hover = false;
  list_dirty = true;
}

void Dropdown::mark_cursor() {
  for (DropdownRow& row : rows_) row.cursor = row.option == cursor_;
}

std::uint8_t Dropdown::on_click(float, float, host::Modifiers) {
  if (open_) {
    close_list();
  } else if (enabled) {
    open_list();
  }
  return host::kUsed;
}

std::uint8_t Dropdown::on_key(const host::KeyEvent& event, host::Modifiers, text::TextRenderer&) {
  if (event.released || !event.is_named() || event.code > 13) return host::kDeclined;
  const std::size_t n = options_.size();
  switch (static_cast<host::NamedKey>(event.code)) {
    case host::NamedKey::enter:
    case host::NamedKey::space:
      if (open_) {
        const std::size_t chosen = std::min(cursor_, n - 1);
        if (chosen != selected_) {
          selected_ = chosen;
          label_stale = true;
        }
        ++change_count;
        close_list();
      } else if (enabled) {
        open_list();
      }
      return host::kUsed;
    case host::NamedKey::escape:
      if (!open_) return host::kDeclined;
      close_list();
      return host::kUsed;
    case host::NamedKey::arrow_up:
    case host::NamedKey::arrow_down: {
      // Stepping back is written as adding n - 1, which avoids unsigned underflow. With 4 options,
      // up from 0 gives (0 + 3) % 4 = 3, and down from 3 gives 0.
      const std::size_t step = event.is(host::NamedKey::arrow_up) ? n - 1 : 1;
      if (open_) {
        cursor_ = (cursor_ + step) % n;
        mark_cursor();
        list_dirty = true;
      } else {
        select((selected_ + step) % n);
      }
      return host::kUsed;
    }
    default:
      return host::kDeclined;
  }
}

void Dropdown::set_focused(bool on) {
  if (on == focused) return;
  focused = on;
  // Losing focus closes the list without committing the cursor, as Escape does.
  if (!on && open_) close_list();
}


void Dropdown::set_hovered(bool on) {
  if (enabled && on != hovered) hovered = on;
}

std::uint32_t Dropdown::highlight_colour() const {
  // Focus takes precedence, so a focused field does not change tint when the pointer enters it.
  if (focused) return kFocusTint;
  return hovered ? kHoverTint : 0;
}

}  // namespace vimra::widgets
