/*
 * Paints the current screen's widgets and hands a key to the focused one. Both jobs run a visitor
 * through visit_screen_widgets, so the widgets that get painted and those that can take a key come
 * from the same walk. Chrome buttons are not part of that walk, so route_key tries them first.
 */
#include "qorvat/ui/qorvat_app/screen_paint.hpp"

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "vimra/host/widget_visitors.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/widgets/chrome_button.hpp"

namespace qorvat::ui {
namespace {

namespace widgets = vimra::widgets;

class PaintWidget final : public vimra::host::WidgetVisitor {
 public:
  PaintWidget(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, vimra::host::HitMask* mask,
              const vimra::paint::PixelRect& clip)
      : canvas_(canvas), renderer_(renderer), mask_(mask), clip_(clip) {}

  // Finds the concrete type by trying each cast in turn, and the first match paints. A widget of a
  // type not listed here is passed over silently, so a new widget type needs its own branch.
  void visit(vimra::host::Widget& w) override {
    if (auto* box = dynamic_cast<widgets::TextBox*>(&w)) {
      box->paint(renderer_, canvas_, clip_, mask_, box->id);
    } else if (auto* multi = dynamic_cast<widgets::MultiTextBox*>(&w)) {
      multi->paint(renderer_, canvas_, mask_, multi->id, clip_);
    } else if (auto* button = dynamic_cast<widgets::Button*>(&w)) {
      vimra::paint::paint_squircle_button(*button, renderer_, canvas_, clip_, mask_, button->id);
    } else if (auto* pill = dynamic_cast<widgets::Checkbox*>(&w)) {
      vimra::paint::paint_text_pill(*pill, canvas_, clip_, renderer_, mask_);
    } else if (auto* dropdown = dynamic_cast<widgets::Dropdown*>(&w)) {
      dropdown->paint_options(canvas_, renderer_, mask_);
      dropdown->paint(renderer_, canvas_, clip_, mask_);
    } else if (auto* slider = dynamic_cast<widgets::Slider*>(&w)) {
      slider->paint(canvas_, mask_, slider->id);
    }
  }

 private:
  const vimra::paint::Canvas& canvas_;
  vimra::text::TextRenderer& renderer_;
  vimra::host::HitMask* mask_;
  vimra::paint::PixelRect clip_;
};

}  // namespace

void paint_screen_widgets(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                          vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip) {
  // A mask of another size than the canvas would not line up with the painted pixels, so the
  // widgets are then painted without one.
  if (mask != nullptr && (mask->width() != canvas.width() || mask->height() != canvas.height())) mask = nullptr;
  PaintWidget paint(canvas, renderer, mask, clip);
  visit_screen_widgets(app, paint);
}

std::uint8_t route_key(QorvatApp& app, const vimra::host::KeyEvent& key, vimra::host::Modifiers modifiers,
                       vimra::text::TextRenderer& renderer) {
  if (!app.focus) return vimra::host::kDeclined;
  if (app.chrome) {
    for (const widgets::ChromeButton& b : app.chrome->buttons) {
      // The first chrome button with the focused id settles the key, and the screen's widgets are
      // not asked.
      if (b.hit_id == *app.focus) return widgets::chip_on_key(b, key);
    }
  }
  // Stays empty when the walk meets no widget that answers, for instance because the focused one
  // is not on this screen; the key then counts as declined.
  std::optional<std::uint8_t> answer;
  vimra::host::DeliverKeyToWidget deliver(*app.focus, key, modifiers, renderer, answer);
  visit_screen_widgets(app, deliver);
  return answer.value_or(vimra::host::kDeclined);
}

}  // namespace qorvat::ui
