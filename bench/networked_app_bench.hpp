#pragma once
// An application over the test doubles that can send to the network thread:
// device keys, an identity seed, a fixed LAN address, and the network thread's
// request channel, whose receiving end the benchmark holds.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "base/clock.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/status/network_start.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "bench_ids.hpp"

namespace qorvat::bench {

struct NetworkedAppBench {
  NetworkedAppBench() {
    app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(clock));
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(id_of(1, 0x11)));
    app->lookup.local_ip = std::make_shared<network::FixedLocalIp>(network::Ipv4Octets{10, 0, 0, 9});
    auto [senders, receivers] = network::status::network_request_channels();
    app->network_requests.emplace(std::move(senders));
    rx.emplace(std::move(receivers));
  }
  base::ManualClock clock;
  std::unique_ptr<ui::QorvatApp> app;
  std::optional<network::status::NetworkRequestReceivers> rx;
};

}  // namespace qorvat::bench
