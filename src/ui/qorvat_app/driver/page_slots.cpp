// The Fleet page's "Add device", as that page's slot until the page's own
// handler replaces it.

#include "qorvat/ui/qorvat_app/driver/page_slots.hpp"

#include "qorvat/ui/qorvat_app/driver/pairing_worker.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"

namespace qorvat::ui {
namespace {

constexpr std::size_t kAddDeviceSlot = 0;

}  // namespace

void fill_default_page_slots(QorvatApp& app) {
  auto& slot = app.dispatch_seams.settings_slots[static_cast<std::size_t>(SettingsPage::fleet)];
  if (slot) return;
  slot = [](QorvatApp& a, std::size_t s, vimra::host::HostCtx&) {
    if (s != kAddDeviceSlot) return;
    start_pairing(a);
    a.needs_redraw = true;
  };
}

}  // namespace qorvat::ui
