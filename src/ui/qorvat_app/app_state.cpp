#include "qorvat/ui/qorvat_app/app_state.hpp"

#include <utility>

namespace qorvat::ui {

AppState::AppState(ServicesHandle shared, qorvat::app::JobWorker seal, qorvat::app::JobWorker braid, bool& redraw)
    : services(std::move(shared)),
      needs_redraw(redraw),
      seal_worker(std::move(seal)),
      braid_worker(std::move(braid)),
      device_key_inputs(DeviceKeyInputs::of_this_machine()) {}

}  // namespace qorvat::ui
