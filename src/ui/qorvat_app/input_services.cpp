// The walk over every widget the application holds.

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

// Every widget of the application, in the order init makes them.
template <class F>
void for_each_widget(QorvatApp& app, F&& f) {
  // Holders that are still empty are skipped, so the walk also works before all widgets exist.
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
  // The lists hold addresses so that the widgets themselves are visited, not copies.
  for (auto* b : {&app.blank_button_2, &app.wave_button, &app.wave_reply_button, &app.decline_button,
                  &app.speaker_button, &app.add_handle_button, &app.back_to_contact_button, &app.beam_button,
                  &app.beam_back_button, &app.reject_button, &app.calibrate_button}) {
    visit(*b);
  }
  for (auto& c : app.settings_checkboxes) visit(c);
  visit(app.voice_processing_checkbox);
  for (auto* t : {&app.idea_note_box, &app.atoms_box, &app.handle_confirm_box, &app.molecule_name_box,
                  &app.calibration_box, &app.device_name_box, &app.departure_words_box, &app.note_box}) {
    visit(*t);
  }
  // Profile rows and conversation views vary in number, so they are walked afresh on each call. A
  // widget added to the application is reached by visitors only once it is named in this walk.
  for (ProfileRow& row : app.profile_rows) for_each_profile_widget(row, f);
  visit(app.custom_field_box);
  for (ConversationView& view : app.conversation_views) {
    // The first box is handed over directly, without the emptiness test that the second one gets.
    f(view.box);
    visit(view.second_box);
  }
}

}  // namespace

void QorvatApp::visit_widgets(vimra::host::WidgetVisitor& visitor) {
  // Taking the base type lets one lambda serve all the widget types.
  for_each_widget(*this, [&](vimra::host::Widget& w) { visitor.visit(w); });
}

}  // namespace qorvat::ui
