#pragma once
// The handle query over the in-process discovery service, so that a test can
// follow what the application hands its query worker.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/clock.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::testing {

struct LookupDouble {
  ::zemk::testing::FakeZemkService service;
  service_client::ProcessRuntime runtime{1, 2};
  base::ManualClock clock;
  network::TimeBase time{clock};
  network::FixedLocalIp local_ip;

  // A cheap stand-in for the memory-hard handle hash.
  static network::Key32 cheap_hash(std::string_view handle) {
    return primitives::blake3(base::as_bytes(std::string("test-handle-hash:") + std::string(handle)));
  }

  // The workers' set-up over this service and the application's services.
  network::QueryWorkerEnv env(ui::QorvatApp& app) {
    network::QueryWorkerEnv e;
    e.lookup = network::LookupEnv{service.endpoint(), &runtime, &clock, cheap_hash};
    e.bootstrap = network::zemk::BootstrapEnv{service.endpoint(), &runtime, &time, &local_ip, &clock, nullptr};
    e.services = app.services.get();
    e.keys = *app.services->device_keys();
    return e;
  }

  // Starts the service in `app` as init does, with a peer store in place.
  void start(ui::QorvatApp& app) {
    app.lookup.services = app.services;
    app.lookup.query = std::make_unique<network::HandleQuery>(env(app), nullptr, network::kDefaultUdpPort);
    app.lookup.query->set_peer_store(std::make_shared<network::zemk::PeerStore>(time));
  }

  // Ends the query worker in the application when dropped: a test declares it
  // after the double, so the worker is gone before the service it calls.
  struct Started {
    ui::QorvatApp& app;
    ~Started() { app.lookup.query.reset(); }
  };
  [[nodiscard]] Started start_scoped(ui::QorvatApp& app) {
    start(app);
    return Started{app};
  }

  // The query worker's next answer, or none after a bounded wait.
  static std::optional<network::QueryResult> next_answer(ui::QorvatApp& app) {
    auto answer = app.lookup.query->query_rx().recv_until(std::chrono::steady_clock::now() + std::chrono::seconds(120));
    if (!answer) return std::nullopt;
    return std::move(*answer);
  }
};

}  // namespace qorvat::testing
