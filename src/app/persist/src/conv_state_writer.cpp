/*
 * Writes small state records to the vault on a thread of its own, started by the slot's first
 * post. A post sends its request down a channel; the writer gathers what waits, keeps the newest
 * value for a key and puts the survivors in turn. Tickets live as long as their batch, so the
 * durable-write count falls after the whole batch has been tried.
 */
#include "qorvat/app/persist/conv_state_writer.hpp"

#include <algorithm>
#include <vector>

#include "base/thread.hpp"
#include "logging/log.hpp"

namespace qorvat::app {
namespace {

struct StateWrite {
  yelb::EntryKey key{};
  base::Bytes value;
  std::shared_ptr<yelb::DeviceVault> vault;
};

// The newest value of each key, in the order of each key's latest request.
void add_newest(std::vector<StateWrite>& batch, std::vector<base::DurableWrites::Ticket>& tickets, ConvStateRequest r) {
  tickets.push_back(std::move(r.ticket));
  // Removing and appending, instead of overwriting in place, moves the key to its latest position:
  // A=1, B=1, A=2 leaves B=1, A=2, while three tickets stay held.
  std::erase_if(batch, [&](const StateWrite& w) { return w.key == r.key; });
  batch.push_back({r.key, std::move(r.value), std::move(r.vault)});
}

}  // namespace

void conv_state_writer(base::Receiver<ConvStateRequest> requests, std::shared_ptr<services::Services> services) {
  while (auto first = requests.recv()) {
    std::vector<StateWrite> batch;
    std::vector<base::DurableWrites::Ticket> tickets;
    add_newest(batch, tickets, std::move(*first));
    while (auto more = requests.try_recv()) add_newest(batch, tickets, std::move(*more));
    for (const StateWrite& w : batch) {
      std::expected<void, yelb::YelbError> stored;
      try {
        stored = w.vault->put(w.key, w.value);
      } catch (const std::exception& ex) {
        // A store that throws fails like any other; the writer lives on.
        stored = std::unexpected(yelb::YelbError::vault(std::string("conv-state persist: ") + ex.what()));
      }
      if (!stored) {
        logging::info("STORAGE: async conv-state persist failed: {}",
                      {logging::LogValue::of_text(yelb::yelb_error_fmt(stored.error()))});
        // A failed record is not queued again; the loop goes on to the next key.
        services->raise_persist_failing();
      } else if (services->clear_persist_failing()) {
        logging::info("STORAGE: recovered \u2014 a conv-state persist succeeded after an earlier failure");
      }
    }
  }
}

void ConvStateWriterSlot::post(ConvStateRequest request, const std::shared_ptr<services::Services>& services) {
  if (!requests_) {
    auto [tx, rx] = base::channel<ConvStateRequest>();
    requests_.emplace(std::move(tx));
    thread_ = base::spawn_named("conv_state", [rx = std::move(rx), services]() mutable {
      conv_state_writer(std::move(rx), std::move(services));
    });
  }
  auto sent = requests_->send(std::move(request));
  if (sent) return;
  logging::log_record(logging::Level::error,
                      "STORAGE: conv-state persist writer was DEAD \u2014 starting a new one and posting again");
  // Clears requests_ and joins the dead thread, so the repeated post below takes the start branch.
  stop();
  post(std::move(sent.error()), services);
}

void ConvStateWriterSlot::stop() {
  // The sender goes before the join, or the writer would stay blocked in recv.
  requests_.reset();
  if (thread_.joinable()) thread_.join();
}

}  // namespace qorvat::app
