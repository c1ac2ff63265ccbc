#pragma once
// The host's visitors over the widgets of a screen: one delivers a key to the
// widget that has the keyboard focus, two collect the hover highlight of every
// widget by id for the frame.

#include <cstdint>
#include <optional>
#include <span>

#include "vimra/host/hit.hpp"
#include "vimra/host/widget.hpp"
#include "vimra/paint/pixel_rect.hpp"

namespace vimra::host {

// Hands the key to the key capability of the widget whose id is the target
// (enabled widgets only) and keeps its answer; other widgets are skipped, and
// without such a widget the result stays as it was.
class DeliverKeyToWidget final : public WidgetVisitor {
 public:
  DeliverKeyToWidget(HitId target, const KeyEvent& event, Modifiers modifiers, text::TextRenderer& renderer,
                     std::optional<std::uint8_t>& result)
      : target_(target), event_(event), modifiers_(modifiers), renderer_(renderer), result_(result) {}

  void visit(Widget& widget) override;

 private:
  HitId target_;
  const KeyEvent& event_;
  Modifiers modifiers_;
  text::TextRenderer& renderer_;
  std::optional<std::uint8_t>& result_;
};

// Stores highlight_rect of every widget with a hover capability and an id
// below the table's length at that id; other entries stay as they were.
class CollectHighlightRects final : public WidgetVisitor {
 public:
  CollectHighlightRects(std::span<std::optional<paint::PixelRect>> table, std::uint64_t canvas_width,
                        std::uint64_t canvas_height)
      : table_(table), canvas_width_(canvas_width), canvas_height_(canvas_height) {}

  void visit(Widget& widget) override;

 private:
  std::span<std::optional<paint::PixelRect>> table_;
  std::uint64_t canvas_width_, canvas_height_;
};

// The same with highlight_colour.
class CollectHighlightColours final : public WidgetVisitor {
 public:
  explicit CollectHighlightColours(std::span<std::uint32_t> table) : table_(table) {}

  void visit(Widget& widget) override;

 private:
  std::span<std::uint32_t> table_;
};

}  // namespace vimra::host
