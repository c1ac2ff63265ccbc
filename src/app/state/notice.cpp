// The status notice the chrome shows.

#include "qorvat/app/state/notice.hpp"

#include <utility>

#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

void show_notice(AppState& app, std::string text) {
  app.status_notice = std::move(text);
  // A screen remembered for an earlier notice would drop this one at once.
  app.notice_screen.reset();
}

}  // namespace qorvat::app
