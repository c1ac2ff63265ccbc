/*
 * Moves keyboard focus in a single walk over the widgets: the one whose id matches gains it and
 * the other focusable ones lose it. The blink is then restarted from the given time.
 */
#include "vimra/widgets/focus.hpp"

namespace vimra::widgets {
namespace {

class MoveFocus final : public host::WidgetVisitor {
 public:
  explicit MoveFocus(host::HitId target) : target_(target) {}

  void visit(host::Widget& widget) override {
    host::FocusTarget* focus = widget.as_focus();
    if (focus == nullptr) return;
    // Without the first test, clearing focus with kNoHit would focus widgets that carry kNoHit as
    // their own id.
    focus->set_focused(target_ != host::kNoHit && widget.hit_id() == target_);
  }

 private:
  host::HitId target_;
};

}  // namespace

void set_focus(host::WidgetWalk walk, host::HitId id, Blink& blink, base::Clock::Monotonic now) {
  MoveFocus visitor(id);
  walk(visitor);
  blink.restart(now);
}

}  // namespace vimra::widgets
