// Where the user left the window: its position and size, kept as this
// device's own settings so the next start opens it there.

#include <vector>

#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {

void QorvatApp::on_window_geometry(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
  // Without a vault and keys nothing is stored; the next move tries again.
  if (!ensure_settings_loaded(*this)) return;
  const std::int64_t now = qxd::OrvenTime::now(clock());
  const bool pos = settings->write_device("display.window.pos",
                                          qxd::QxdType::vector(qxd::ElementList(std::vector<std::int32_t>{x, y})), now);
  const bool size = settings->write_device(
      "display.window.size", qxd::QxdType::vector(qxd::ElementList(std::vector<std::uint32_t>{width, height})), now);
  if (!pos && !size) return;
  logging::info("SETTINGS: display.window = ({},{}) {}x{} (device-local)",
                {logging::LogValue::of_signed(x), logging::LogValue::of_signed(y), logging::LogValue::of_unsigned(width),
                 logging::LogValue::of_unsigned(height)});
  persist_settings(*this);
}

}  // namespace qorvat::ui
