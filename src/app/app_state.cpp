#include "qorvat/app/app_state.hpp"

#include <span>
#include <utility>

#include "primitives/random.hpp"

namespace qorvat::app {

std::function<std::uint64_t()> jitter_generator() {
  // Timer jitter needs spread, not secrecy: one seed from the system, then
  // SplitMix64, so a draw costs no system call.
  std::uint64_t state = 0;
  primitives::random_bytes(std::span(reinterpret_cast<std::uint8_t*>(&state), sizeof state));
  return [state]() mutable {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
}

AppState::AppState(ServicesHandle shared, qorvat::app::JobWorker seal, qorvat::app::JobWorker braid, bool& redraw)
    : services(std::move(shared)),
      needs_redraw(redraw),
      seal_worker(std::move(seal)),
      braid_worker(std::move(braid)),
      device_key_inputs(DeviceKeyInputs::of_this_machine()) {}

AppState::~AppState() {
  // The notice subscription closes within one of its passes.
  if (fleet_events_stop) fleet_events_stop->store(true);
}

}  // namespace qorvat::app
