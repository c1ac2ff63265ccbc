// The pump's drains and flows steps, as far as this program has their work:
// the query answers, the add-device results, the log sender's and the ideas
// operations' answers, the add-device words check and the fleet push completion.

#include <string>

#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/devices/device_add_results.hpp"
#include "qorvat/ui/qorvat_app/driver/fleet_actions.hpp"
#include "qorvat/ui/qorvat_app/driver/log_send.hpp"
#include "qorvat/ui/qorvat_app/ideas/ideas.hpp"
#include "qorvat/ui/qorvat_app/protocol/pump.hpp"
#include "qorvat/ui/qorvat_app/protocol/typed_words.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/result_drains.hpp"
#include "qorvat/ui/qorvat_app/sync/fleet_push.hpp"
#include "qorvat/ui/qorvat_app/tick_frame.hpp"

namespace qorvat::ui {
bool drains_step(QorvatApp& app) {
  bool changed = false;
  base::Clock& clock = app.clock();
  const auto query_start = clock.monotonic_now();
  if (take_query_results(app)) {
    note_redraw_request(app, redraw_code::kQueryResult);
    changed = true;
  }
  const auto query_end = clock.monotonic_now();
  log_if_slow("on_query_result", query_start, query_end);
  add_step_time(app, "on_query_result", span_ms(query_start, query_end));
  changed = devices::drain_device_add_results(app) || changed;
  // The answers of the workers the Diagnostics and Fleet pages start.
  changed = take_log_send(app) || changed;
  changed = take_device_release(app) || changed;
  changed = take_idea_results(app) || changed;
  return changed;
}

bool flows_step(QorvatApp& app) {
  bool changed = false;
  if (app.screen.is(ScreenTag::add_device)) {
    const auto& box = app.pair_words_box;
    std::string typed = box && box->enabled ? box->text() : std::string();
    if (typed != app.typed_words) {
      app.typed_words = std::move(typed);
      match_typed_words(app);
      note_redraw_request(app, redraw_code::kAddDeviceWords);
      changed = true;
    }
  }
  sync::take_fleet_push_completion(app);
  return changed;
}

}  // namespace qorvat::ui
