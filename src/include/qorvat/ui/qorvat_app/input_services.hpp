#pragma once
// What init and the tick use of the input side: relabelling the settings
// widgets.

#include <string>

#include "qorvat/ui/qorvat_app/app_widgets.hpp"

#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;

// The label of a settings checkbox in the current language.
std::string settings_check_label(SettingsCheck row);

// Writes the current language's texts into the settings widgets that exist:
// the chrome theme options, the checkbox labels and the profile rows' labels.
void relabel_settings_widgets(QorvatApp& app);

}  // namespace qorvat::ui
