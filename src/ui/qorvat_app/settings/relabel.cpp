#include "qorvat/ui/qorvat_app/settings/relabel.hpp"

#include <array>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;

// The caption of each settings switch, in the order of SettingsCheck.
const std::array<text::UiTextKey, kSettingsChecks>& check_captions() {
  static const std::array<text::UiTextKey, kSettingsChecks> keys = {
      ui_key<385>(), ui_key<400>(), ui_key<401>(), ui_key<402>(), ui_key<406>(), ui_key<407>(),
      ui_key<414>(), ui_key<403>(), ui_key<428>(), ui_key<405>(), ui_key<370>(), ui_key<376>(),
  };
  return keys;
}

}  // namespace

std::string settings_check_label(SettingsCheck row) {
  return ui_text(check_captions()[static_cast<std::size_t>(row)]).to_string();
}

void relabel_widgets(QorvatApp& app) {
  // New options mark the dropdown's face and list for painting again.
  if (auto& themes = app.chrome_theme_dropdown) {
    themes->set_options({ui_text(ui_key<394>()).to_string(), ui_text(ui_key<395>()).to_string()});
  }
  for (std::size_t i = 0; i < kSettingsChecks; ++i) {
    if (auto& box = app.settings_checkboxes[i]) box->label = ui_text(check_captions()[i]).to_string();
  }
  if (app.voice_processing_checkbox) app.voice_processing_checkbox->label = ui_text(ui_key<404>()).to_string();
  for (ProfileRow& row : app.profile_rows) {
    if (row.category == kCustomCategory) continue;  // named by the user
    if (auto label = profile_row_label(row.key)) row.label = std::move(*label);
  }
}

}  // namespace qorvat::ui
