#pragma once
// A worker's one shape: a fresh result channel whose receiver replaces the one
// in the application's slot (a late answer of an earlier run is dropped with
// it), a thread given the sender, exactly one answer. A thread that cannot
// start ends the program.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/channel.hpp"
#include "base/fatal.hpp"
#include "qorvat/app/state/session_state.hpp"

namespace qorvat::app {

// Starts `body(sender)` on the thread `name` with a fresh channel whose
// receiver now sits in `slot`.
template <class T, class Body>
void start_worker(const ThreadStarter& start, std::optional<base::Receiver<T>>& slot, std::string name, Body body) {
  auto [tx, rx] = base::channel<T>();
  slot.emplace(std::move(rx));
  auto sender = std::make_shared<base::Sender<T>>(std::move(tx));
  const bool started =
      start && start(std::move(name), [sender, body = std::move(body)]() mutable { body(std::move(*sender)); });
  base::ensure(started, "a worker thread could not start");
}

}  // namespace qorvat::app
