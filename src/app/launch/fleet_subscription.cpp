// The service's notices for the attested device: every "release", "fleet",
// "fstate" and "friendship" notice goes to the notices channel and wakes the
// UI thread. A connection that ends is opened again after a pause, until the
// subscription is stopped.

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string_view>
#include <utility>

#include "base/event_wake.hpp"
#include "logging/log.hpp"
#include "primitives/random.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/launch/program_starters.hpp"
#include "qorvat/network/zemk/relay/notice_listener.hpp"
#include "qorvat/network/zemk/relay/notice_runtime.hpp"
#include "service_client/service_clients.hpp"

namespace qorvat::app {
namespace {

constexpr std::uint32_t kNoticeWake = 4;

bool forwarded(std::string_view kind) {
  return kind == "release" || kind == "fleet" || kind == "fstate" || kind == "friendship";
}

// Owns itself through its callbacks: the listener and the reconnect timer each capture a shared
// pointer, so the object lives while one of them is pending. Once the stop flag is seen, no new
// callback is handed out and the last one to go frees it.
class Subscription final : public std::enable_shared_from_this<Subscription> {
 public:
  Subscription(network::zemk::NoticeRuntime runtime, base::Sender<FleetEvent> events,
               std::shared_ptr<std::atomic<bool>> stop, base::EventWake wake)
      : runtime_(std::move(runtime)), events_(std::move(events)), stop_(std::move(stop)), wake_(std::move(wake)) {}

  void open() {
    // Checked here as well as in open_later, because the flag may be raised during the pause
    // between the two.
    if (stop_->load()) return;
    auto self = shared_from_this();
    network::zemk::notice_feed_listener(
        runtime_, stop_, [self](const network::zemk::PairEvent& e) { self->forward(e); },
        [self] { self->open_later(); });
  }

 private:
  // Runs on the listener's strand, one listener at a time.
  void forward(const network::zemk::PairEvent& e) {
    if (!forwarded(e.k)) return;
    // The wake is posted only after a successful send, so the UI thread finds the event waiting
    // and is not woken for a channel that has closed.
    if (events_.send(FleetEvent{e.k, e.hp})) base::post_event(wake_, kNoticeWake);
  }

  void open_later() {
    if (stop_->load()) return;
    auto self = shared_from_this();
    std::array<std::uint8_t, 8> random{};
    primitives::random_bytes(random);
    std::uint64_t u = 0;
    // Packs the eight bytes with the first as the highest; the delay uses the upper 53 bits.
    for (std::uint8_t b : random) u = (u << 8) | b;
    (void)runtime_.timers->start(notice_reconnect_delay(u), [self] { self->open(); });
  }

  network::zemk::NoticeRuntime runtime_;
  base::Sender<FleetEvent> events_;
  std::shared_ptr<std::atomic<bool>> stop_;
  base::EventWake wake_;
};

}  // namespace

// Spreads reconnects over 10 to 20 seconds, so that devices cut off together do not return
// together. The shift leaves 53 bits, which a double holds exactly, and u stays below 1: random 0
// gives 10000 ms, 2^63 gives u = 0.5 and 15000 ms, and the largest value gives 19999 ms.
std::chrono::milliseconds notice_reconnect_delay(std::uint64_t random) {
  constexpr std::uint64_t kHalf = 10'000;  // ms
  const double u = static_cast<double>(random >> 11) / static_cast<double>(std::uint64_t{1} << 53);
  return std::chrono::milliseconds(kHalf + static_cast<std::uint64_t>(static_cast<double>(kHalf) * u));
}

void start_fleet_subscription(AppState& app, base::Sender<FleetEvent> events, std::shared_ptr<std::atomic<bool>> stop,
                              base::EventWake wake) {
  const auto clients = app.services->service_clients();
  // A null stop flag is refused here because open() dereferences it unchecked.
  if (!clients || !stop) {
    logging::info("FLEET: service notices unavailable: no service");
    return;
  }
  auto runtime = network::zemk::service_notice_runtime(*clients);
  if (!runtime) {
    logging::info("FLEET: service notices unavailable: {}", {logging::LogValue::of_text(runtime.error())});
    return;
  }
  // This pointer is gone at the end of the statement; the callbacks made in open() keep the
  // subscription alive. It must be held by a shared pointer before open(), or shared_from_this
  // would throw.
  std::make_shared<Subscription>(std::move(*runtime), std::move(events), std::move(stop), std::move(wake))->open();
}

}  // namespace qorvat::app
