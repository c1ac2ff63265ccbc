/*
 * Decides which widgets the current screen holds and in what order they are visited. Painting and
 * key delivery both pass their visitor through here, so a widget left out is neither painted nor
 * given keys. The walk starts with the call panel, on any screen, then branches on the screen's
 * tag, and on the page within settings. The small functions at the end supply button groups and
 * the rule for showing them.
 */
#include "qorvat/ui/qorvat_app/screen_walk.hpp"

#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_controls.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

class Walk {
 public:
  Walk(QorvatApp& app, vimra::host::WidgetVisitor& visitor) : app_(app), visitor_(visitor) {}

  template <class W>
  void visit(std::optional<W>& widget) {
    // An empty optional is a widget that does not exist at the moment, and it is skipped here so
    // the callers need no test of their own.
    if (widget) visitor_.visit(*widget);
  }
  void visit(vimra::host::Widget& widget) { visitor_.visit(widget); }

  void call_panel() {
    if (!app_.call) return;
    // The indexes below rely on the order in call_panel_buttons; reordering that array would show
    // the wrong buttons in a phase.
    const auto buttons = call_panel_buttons(app_);
    visit(*buttons[0]);
    // Any call shows button 0. Ringing adds 1 and 2, an active call not yet answered adds 3 and 4,
    // and an answered one adds none.
    if (app_.call->phase == wave::WavePhase::Ringing) {
      visit(*buttons[1]);
      visit(*buttons[2]);
    } else if (app_.call->phase == wave::WavePhase::Active && !app_.call_answered) {
      visit(*buttons[3]);
      visit(*buttons[4]);
    }
  }

  void conversation() {
    // During a call these two buttons are left out, as the call panel has already been visited.
    if (!app_.call && contact_buttons_shown(app_)) {
      for (auto* b : contact_buttons(app_)) visit(*b);
    }
    if (app_.button_strip) {
      for (vimra::widgets::Button& b : app_.button_strip->buttons) visit(b);
      visit(app_.button_strip->slider);
    }
    // A viewer takes the conversation's area, the compose row's too.
    const bool viewer_shown = app_.image_viewer_open || app_.conversation_screen.text_viewer;
    if (!viewer_shown && compose_enabled(app_)) {
      visit(app_.compose_box);
      visit(app_.blank_button_1);
      // The link button needs a compose box that exists and is enabled, and at least one link span
      // in it, so it comes and goes as the text changes.
      if (app_.compose_box && app_.compose_box->enabled && !compose_link_spans(app_).empty()) visit(app_.link_button);
      visit(app_.dove_button);
    }
  }

  void launch() {
    // The field leaves the walk only when the handle is claimed and the pairing words are there;
    // one of the two is not enough.
    if (!(app_.handle_claimed && app_.pairing_words)) visit(app_.attest_box());
    // With a missing or empty field the button is not visited, so it can neither be seen nor be
    // reached by key until a character is typed.
    if (app_.attest_box() && !app_.attest_box()->chars.empty()) visit(app_.attest_button);
  }

  void settings(SettingsPage page) {
    using enum SettingsPage;
    using enum SettingsCheck;
    // Both enums are opened in this function, so their enumerators must not share a name. Here
    // `wave` is the settings page, not the namespace used in call_panel.
    switch (page) {
      case you:
        for (ProfileRow& row : app_.profile_rows) for_each_profile_widget(row, [&](vimra::host::Widget& w) { visit(w); });
        visit(app_.custom_field_box);
        break;
      case fleet:
        // The same box is also visited on the security page. Only one page is walked at a time, so
        // it is not visited twice.
        visit(app_.handle_confirm_box);
        visit(app_.device_name_box);
        visit(app_.departure_words_box);
        break;
      case security:
        visit(app_.settings_checkbox(load_on_startup));
        // The handle prompt takes the switch's place while it is open.
        if (app_.proof_prompt != 2) {
          visit(app_.handle_confirm_box);
        } else {
          visit(app_.unattended_checkbox());
        }
        break;
      case recovery:
        visit(app_.settings_checkbox(custodian));
        break;
      case appearance:
        visit(app_.chrome_theme_dropdown);
        visit(app_.zoom_slider);
        break;
      case notifications:
        for (SettingsCheck c : {chime_message, vibrate_message, edit_history}) visit(app_.settings_checkbox(c));
        break;
      case updates:
        visit(app_.settings_checkbox(auto_update));
        break;
      case diagnostics:
        visit(app_.note_box);
        visit(app_.settings_checkbox(hard_logs));
        break;
      case ideas:
        visit(app_.idea_note_box);
        break;
      case wave:
        for (SettingsCheck c : {ring_wave, vibrate_wave, hold_recordings}) visit(app_.settings_checkbox(c));
        visit(app_.voice_processing_checkbox);
        break;
      default:
        break;
    }
  }

  void run() {
    call_panel();
    const Screen& s = app_.screen;
    switch (s.tag) {
      case ScreenTag::launch:
        launch();
        break;
      case ScreenTag::add_device:
        if (!app_.add_device_done) visit(app_.attest_box());
        break;
      case ScreenTag::ready:
        visit(app_.search_box);
        visit(app_.add_button);
        break;
      case ScreenTag::conversation:
        conversation();
        break;
      case ScreenTag::molecule_panel:
        if (app_.panel_page == 0) visit(app_.molecule_name_box);
        break;
      case ScreenTag::settings:
        // The screen's value carries the page number; one with no case in settings() adds no
        // widgets.
        settings(static_cast<SettingsPage>(s.value));
        break;
      default:
        break;
    }
  }

 private:
  QorvatApp& app_;
  vimra::host::WidgetVisitor& visitor_;
};

}  // namespace

void visit_screen_widgets(QorvatApp& app, vimra::host::WidgetVisitor& visitor) { Walk(app, visitor).run(); }

// Gives pointers to the optionals, not to the buttons, so a button that was not made can still be
// listed and is skipped by the visit. The order is a contract with call_panel.
std::array<std::optional<vimra::widgets::Button>*, 5> call_panel_buttons(QorvatApp& app) {
  return {&app.wave_reply_button, &app.back_to_contact_button, &app.beam_back_button, &app.reject_button,
          &app.decline_button};
}

std::array<std::optional<vimra::widgets::Button>*, 2> contact_buttons(QorvatApp& app) {
  return {&app.wave_button, &app.beam_button};
}

// No current contact means no buttons. Otherwise the contact must be online, not a sibling, and
// have a woven chain or a friendship id: an online contact with neither gets none.
bool contact_buttons_shown(AppState& app) {
  const std::optional<std::size_t> i = current_contact_index(app);
  if (!i) return false;
  const types::Contact& c = app.contacts[*i];
  return !c.sibling && c.online && (c.chain_woven || c.friendship_id.has_value());
}

}  // namespace qorvat::ui
