#include "qorvat/ui/qorvat_app/status/screen_steps.hpp"

#include <span>
#include <string_view>

#include "base/fatal.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/status/attach_screen_drains.hpp"
#include "qorvat/app/network_events/depart_follow_ups.hpp"

namespace qorvat::ui {
namespace {

// Puts `step` into the one entry labelled `label`; the entry keeps its place and
// timing. The drain runs the table of the application it belongs to, so the
// state a step is handed is that application.
void fill(std::span<DrainStep> steps, std::string_view label, void (*step)(QorvatApp&, StatusCall&)) {
  for (DrainStep& entry : steps) {
    if (entry.label != label) continue;
    entry.run = [step](AppState& app, StatusCall& call) { step(static_cast<QorvatApp&>(app), call); };
    return;
  }
  base::fatal("drain step missing from its table");
}

}  // namespace

void fill_screen_steps(QorvatApp& app) {
  DrainSteps& t = app.drain_steps;
  fill(t.drains, "img_view", take_viewer_results);
  fill(t.deferred, "depart_requests", [](QorvatApp& a, StatusCall& c) { depart_follow_ups(a, c); });
}

}  // namespace qorvat::ui
