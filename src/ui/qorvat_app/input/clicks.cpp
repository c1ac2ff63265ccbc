// Click routing over the walk of the current screen's widgets.

#include "qorvat/ui/qorvat_app/input/clicks.hpp"

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "vimra/widgets/dropdown.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

// Visits the widgets of the screen and hands the click to the one whose id was hit. The result
// stays kHandled unless a widget or an open dropdown replaces it.
class DeliverClick final : public host::WidgetVisitor {
 public:
  DeliverClick(host::HitId hit, host::Modifiers modifiers, float x, float y)
      : hit_(hit), modifiers_(modifiers), x_(x), y_(y) {}

  void visit(host::Widget& w) override {
    // Has to precede the id comparison below, because a hit on an option's row need not equal the
    // dropdown's own id. A closed dropdown is not asked.
    if (auto* dropdown = dynamic_cast<vimra::widgets::Dropdown*>(&w); dropdown != nullptr && dropdown->is_open()) {
      if (const std::optional<std::size_t> option = dropdown->row_option(hit_)) {
        dropdown->select(*option);
        result_ = host::request::kNothing;
      }
    }
    if (w.hit_id() != hit_) return;
    host::PointerTarget* target = w.as_pointer();
    if (target == nullptr) return;
    result_ = target->on_click(x_, y_, modifiers_);
    // A click in the compose box places the caret and keeps no selection.
    if (auto* multi = dynamic_cast<vimra::widgets::MultiTextBox*>(&w)) multi->anchor.reset();
  }

  host::HostRequest result() const { return result_; }

 private:
  host::HitId hit_;
  host::Modifiers modifiers_;
  float x_, y_;
  host::HostRequest result_ = host::request::kHandled;
};

// The window action of a chrome control's kind.
host::HostRequest chrome_action(std::uint8_t kind) noexcept {
  // Indexed by kind, so the order matters: 0 minimises, 1 maximises, 2 closes, 3 does nothing.
  // Other kinds are merely reported as handled.
  static constexpr host::HostRequest kActions[] = {host::request::kMinimise, host::request::kMaximise,
                                                   host::request::kClose, host::request::kNothing};
  return kind < 4 ? kActions[kind] : host::request::kHandled;
}

}  // namespace

// The no-hit value returns early, so it can't match a widget that carries the same value as its
// id. Chrome buttons are compared after the walk, and a match there replaces the widget's answer.
host::HostRequest route_click(QorvatApp& app, host::HitId hit, host::Modifiers modifiers, float x, float y) {
  if (hit == host::kNoHit) return host::request::kHandled;
  DeliverClick deliver(hit, modifiers, x, y);
  visit_screen_widgets(app, deliver);
  host::HostRequest result = deliver.result();
  if (app.chrome) {
    for (const vimra::widgets::ChromeButton& b : app.chrome->buttons) {
      if (b.hit_id == hit) result = chrome_action(b.kind);
    }
  }
  return result;
}

}  // namespace qorvat::ui
