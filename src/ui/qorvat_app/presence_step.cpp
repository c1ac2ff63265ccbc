// The presence step of the protocol pump, as far as the wake-up policy reads it.

#include <chrono>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/window_state.hpp"

namespace qorvat::ui {

void presence_step(QorvatApp& app, base::Clock::Monotonic now) {
  app.presence_ran_at = now;
  const Screen& s = app.screen;
  if (!s.is(ScreenTag::ready) && !s.is(ScreenTag::conversation) && !s.is(ScreenTag::settings)) return;
  const auto& last = app.presence_refreshed_at;
  if (!last || now < *last || now - *last >= std::chrono::seconds(45)) app.presence_refreshed_at = now;
}

}  // namespace qorvat::ui
