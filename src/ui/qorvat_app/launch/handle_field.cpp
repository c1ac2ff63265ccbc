// The handle field as the launch flows see it.

#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"

#include <utility>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/launch/query_results.hpp"
#include "qorvat/app/lifecycle/result_drains.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {

// A missing box and an empty one look alike here; handle_field keeps them apart.
std::string handle_box_text(const QorvatApp& app) { return handle_field(app).value_or(std::string()); }

std::optional<std::string> handle_field(const QorvatApp& app) {
  if (!app.pair_words_box) return std::nullopt;
  return app.pair_words_box->text();
}

void empty_handle_box(QorvatApp& app) {
  auto& box = app.attest_box();
  if (!box) return;
  // The characters and their advances are cleared together, and caret, anchor and scroll go back
  // too, since they would otherwise point into text that is gone.
  box->chars.clear();
  box->advances.clear();
  box->caret = 0;
  box->anchor.reset();
  box->scroll = 0;
  box->field_stale = true;
  box->text_stale = true;
}

void focus_with_text_selected(QorvatApp& app, std::optional<vimra::widgets::TextBox>& box) {
  if (!box) return;
  app.set_focus(box->hit_id());
  // Anchor at the start and caret at the end select the whole text, so that typing replaces it.
  box->anchor = 0;
  box->caret = box->chars.size();
}

void focus_handle_field(QorvatApp& app) { focus_with_text_selected(app, app.attest_box()); }

void focus_launch_handle(QorvatApp& app) {
  if (!app.attest_box()) return;
  // Emptied before focusing, so the selection is set over the cleared text.
  empty_handle_box(app);
  focus_handle_field(app);
}

void label_attest_button(QorvatApp& app, bool confirm) {
  if (!app.attest_button) return;
  app.attest_button->set_label(text::ui_text(confirm ? text::ui_key<50>() : text::ui_key<11>()).to_string());
}

// This and the next wrappers read the field once and hand its text to the overload that takes it,
// which keeps widgets out of the flow itself.
void confirm_attestation(QorvatApp& app) { confirm_attestation(app, handle_field(app)); }

void start_join_by_pairing(QorvatApp& app, std::optional<network::SessionRoots> hint) {
  start_join_by_pairing(app, handle_field(app), std::move(hint));
}

void on_query_result(QorvatApp& app, network::QueryResult result) {
  on_query_result(app, std::move(result), handle_field(app));
}

void apply_query_result(QorvatApp& app, network::QueryResult result) {
  apply_query_result(app, std::move(result), handle_field(app));
}

bool take_query_results(QorvatApp& app) {
  // A function is passed instead of the text, so the field is read at the moment the drain asks
  // for it.
  return take_query_results(app, [&app] { return handle_field(app); });
}

LaunchPress launch_press(QorvatApp& app, vimra::host::HitId id) {
  LaunchTarget target = LaunchTarget::elsewhere;
  if (app.attest_button && id == app.attest_button->hit_id()) {
    target = LaunchTarget::attest_button;
  } else if (id != vimra::host::kNoHit && id == app.thats_me_hit) {
    target = LaunchTarget::thats_me;
  } else if (id != vimra::host::kNoHit && id == app.not_me_hit) {
    target = LaunchTarget::not_me;
  }
  return launch_press(app, target, handle_field(app));
}

}  // namespace qorvat::ui
