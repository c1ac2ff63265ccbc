// The Fleet and Security pages' slots: their own actions, filled where a test
// has not put others.

#include "qorvat/ui/qorvat_app/driver/page_slots.hpp"

#include "qorvat/ui/qorvat_app/driver/fleet_actions.hpp"
#include "qorvat/ui/qorvat_app/driver/security_actions.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"

namespace qorvat::ui {

void fill_default_page_slots(QorvatApp& app) {
  auto& slots = app.dispatch_seams.settings_slots;
  auto& fleet = slots[static_cast<std::size_t>(SettingsPage::fleet)];
  if (!fleet) fleet = press_fleet_slot;
  auto& security = slots[static_cast<std::size_t>(SettingsPage::security)];
  if (!security) security = press_security_slot;
}

}  // namespace qorvat::ui
