#include "qorvat/ui/qorvat_app/app_state.hpp"

#include <utility>

namespace qorvat::ui {

AppState::AppState(ServicesHandle shared, qorvat::app::JobWorker seal, qorvat::app::JobWorker braid)
    : services(std::move(shared)),
      seal_worker(std::move(seal)),
      braid_worker(std::move(braid)),
      device_key_inputs(DeviceKeyInputs::of_this_machine()) {}

}  // namespace qorvat::ui
