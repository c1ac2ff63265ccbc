#pragma once
// A started friend made ready to call the other: it sees the other online, sends
// no relay express, pushes no history, and keeps its call files where the test says.

#include <utility>

#include "peer_apps_fixture.hpp"

namespace qorvat::testing {

template <class RuntimeFolder>
void ready_for_calls(Peer& p, RuntimeFolder runtime_folder) {
  ui::QorvatApp& app = *p.app;
  app.contacts[0].online = true;
  app.call_seams.relay_express = [](ui::AppState&, const ui::CallKey&, base::Bytes, std::string) {};
  app.messaging.push_history = [](ui::AppState&, std::size_t, std::span<const conversation::MessageRow>, bool,
                                  const std::optional<conversation::Id32>&) {};
  app.call_seams.runtime_folder = std::move(runtime_folder);
}

}  // namespace qorvat::testing
