#include "qorvat/ui/qorvat_app/input/place_widgets.hpp"

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/launch_screen.hpp"

namespace qorvat::ui {
namespace {

template <class W>
bool rect_differs(const W& w, float cx, float cy, float width, float height) {
  return w.centre_x != cx || w.centre_y != cy || w.width != width || w.height != height;
}

void place_launch_band(QorvatApp& app, const vimra::host::HostCtx& ctx) {
  const LaunchBand band = launch_band(ctx.viewport.width, ctx.viewport.height, ctx.viewport.zoom);
  const float a = band.at(4.0f), b = band.at(2.0f), c6 = band.at(6.55f), c9 = band.at(9.25f);
  const float size = (a - b) * 0.75f;
  if (auto& box = app.attest_box()) {
    const float cx = band.margin + band.inner / 2.0f, cy = band.top + b + (a - b) / 2.0f;
    if (rect_differs(*box, cx, cy, band.inner, a - b)) box->set_rect(cx, cy, band.inner, a - b);
    if (ctx.text != nullptr && box->text_size != size) box->set_text_size(*ctx.text, size);
  }
  if (auto& button = app.attest_button) {
    const float cx = band.field_left + band.field / 2.0f, cy = band.top + c6 + (c9 - c6) / 2.0f;
    if (rect_differs(*button, cx, cy, band.field, c9 - c6)) button->set_rect(cx, cy, band.field, c9 - c6);
    if (button->label_size != size) button->set_label_size(size);
  }
}

}  // namespace

void place_widgets(QorvatApp& app, const vimra::host::HostCtx& ctx) { place_launch_band(app, ctx); }

}  // namespace qorvat::ui
