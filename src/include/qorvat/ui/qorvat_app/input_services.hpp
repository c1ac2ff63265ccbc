#pragma once
// What init and the tick use of the input side: relabelling the settings
// widgets and stepping the scrollable areas.

#include <cstdint>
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

// Scrolls what the current screen scrolls by `amount` (pixels when `pixels`,
// else wheel lines of 8 pixels): the Ready list, the settings panes, the open
// conversation; other screens collect it. Overscrolled areas resist.
void scroll_by_steps(QorvatApp& app, vimra::host::HostCtx& ctx, std::int64_t amount, bool pixels, bool from_tick);

}  // namespace qorvat::ui
