// The input side's services that init and the tick call, in the form they need
// so far: relabelling and the widget walk.

#include "qorvat/ui/qorvat_app/input_services.hpp"

#include <array>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;

// The label of each settings checkbox, in the order of SettingsCheck.
const std::array<text::UiTextKey, kSettingsChecks>& check_labels() {
  static const std::array<text::UiTextKey, kSettingsChecks> keys = {
      ui_key<385>(), ui_key<400>(), ui_key<401>(), ui_key<402>(), ui_key<406>(), ui_key<407>(),
      ui_key<414>(), ui_key<403>(), ui_key<428>(), ui_key<405>(), ui_key<370>(), ui_key<376>(),
  };
  return keys;
}

// Every widget of the application, in the order init makes them.
template <class F>
void for_each_widget(QorvatApp& app, F&& f) {
  auto visit = [&](auto& w) {
    if (w) f(*w);
  };
  visit(app.pair_words_box);
  visit(app.attest_button);
  visit(app.search_box);
  visit(app.add_button);
  visit(app.compose_box);
  visit(app.blank_button_1);
  visit(app.link_button);
  visit(app.dove_button);
  visit(app.chrome_theme_dropdown);
  visit(app.zoom_slider);
  for (auto* b : {&app.blank_button_2, &app.wave_button, &app.wave_reply_button, &app.decline_button,
                  &app.speaker_button, &app.add_handle_button, &app.back_to_contact_button, &app.beam_button,
                  &app.beam_back_button, &app.reject_button, &app.calibrate_button}) {
    visit(*b);
  }
  for (auto& c : app.settings_checkboxes) visit(c);
  visit(app.voice_processing_checkbox);
  for (auto* t : {&app.idea_note_box, &app.atoms_box, &app.handle_confirm_box, &app.molecule_name_box,
                  &app.calibration_box, &app.device_name_box, &app.departure_words_box}) {
    visit(*t);
  }
  for (ProfileRow& row : app.profile_rows) for_each_profile_widget(row, f);
  visit(app.custom_field_box);
  for (ConversationView& view : app.conversation_views) {
    f(view.box);
    visit(view.second_box);
  }
}

}  // namespace

void QorvatApp::visit_widgets(vimra::host::WidgetVisitor& visitor) {
  for_each_widget(*this, [&](vimra::host::Widget& w) { visitor.visit(w); });
}

std::string settings_check_label(SettingsCheck row) {
  return ui_text(check_labels()[static_cast<std::size_t>(row)]).to_string();
}

void relabel_settings_widgets(QorvatApp& app) {
  if (app.chrome_theme_dropdown) {
    app.chrome_theme_dropdown->set_options({ui_text(ui_key<394>()).to_string(), ui_text(ui_key<395>()).to_string()});
  }
  for (std::size_t i = 0; i < kSettingsChecks; ++i) {
    if (auto& box = app.settings_checkboxes[i]) box->label = ui_text(check_labels()[i]).to_string();
  }
  if (app.voice_processing_checkbox) app.voice_processing_checkbox->label = ui_text(ui_key<404>()).to_string();
  for (ProfileRow& row : app.profile_rows) {
    if (row.category == kCustomCategory) continue;  // named by the user
    if (auto label = profile_row_label(row.key)) row.label = std::move(*label);
  }
}

}  // namespace qorvat::ui
