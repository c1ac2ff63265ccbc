/*
 * Delivers a key to the widget with the target hit id, and fills tables indexed by hit id with
 * hover rectangles and colours. Ids beyond the table and widgets without the needed interface are
 * skipped, leaving their slots unchanged.
 */
#include "vimra/host/widget_visitors.hpp"

namespace vimra::host {

void DeliverKeyToWidget::visit(Widget& widget) {
  if (widget.hit_id() != target_) return;
  KeyTarget* key = widget.as_key();
  if (key == nullptr) return;
  result_ = key->on_key(event_, modifiers_, renderer_);
}

void CollectHighlightRects::visit(Widget& widget) {
  const HitId id = widget.hit_id();
  if (id >= table_.size()) return;
  if (HoverTarget* hover = widget.as_hover()) table_[id] = hover->highlight_rect(canvas_width_, canvas_height_);
}

void CollectHighlightColours::visit(Widget& widget) {
  const HitId id = widget.hit_id();
  if (id >= table_.size()) return;
  if (HoverTarget* hover = widget.as_hover()) table_[id] = hover->highlight_colour();
}

}  // namespace vimra::host
