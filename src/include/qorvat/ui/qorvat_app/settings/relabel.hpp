#pragma once
// The few widgets that keep their own text (the theme options, the settings
// switches' captions, the profile rows' labels), labelled again in the
// interface language.

#include <string>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/app_widgets.hpp"

namespace qorvat::ui {

class QorvatApp;

// The caption of a settings switch in the current language.
std::string settings_check_label(SettingsCheck row);

// Writes the current language's texts into those widgets that exist: the theme
// dropdown's two options, the switches' captions and the labels of the profile
// rows that are not custom (a numbered row reads its field's label, a space and
// its number in the display base).
void relabel_widgets(QorvatApp& app);

}  // namespace qorvat::ui
