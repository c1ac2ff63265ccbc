#pragma once
// The applied settings as the screens show them: the settings pills and, once
// per run, this device's last zoom and window geometry.

namespace qorvat::ui {

class QorvatApp;

// Ticks the pills after the values of the loaded store; restores the zoom and
// geometry the store keeps for this device the first time.
void show_applied_settings(QorvatApp& app);

}  // namespace qorvat::ui
