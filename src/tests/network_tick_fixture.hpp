#pragma once
// An application for the network tick: the network thread's request channels
// recorded, an identity, no jitter, and friends added by tag.

#include <vector>

#include "app_testing.hpp"
#include "qorvat/app/reach/network_tick.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui::sync {

class NetworkTick : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    requests.emplace(attach_network_requests());
    app->identity.user_identity_seed = base::Secret<32>(Key32{0x11});
    app->ui_random = [] { return std::uint64_t{0}; };  // no jitter: half the interval
  }

  types::Contact& add_friend(std::uint8_t tag, std::optional<network::SocketAddr> ip) {
    types::Contact c;
    c.identity_key = Key32{tag};
    c.identity_hash = Key32{tag, 0xAB, 0xCD, 0xEF};
    c.pubkey = Key32{tag, 0x0D};
    c.ip = ip;
    app->contacts.push_back(std::move(c));
    return app->contacts.back();
  }
  std::vector<network::status::PingRequest> pings() {
    std::vector<network::status::PingRequest> out;
    while (auto p = requests->ping.try_recv()) out.push_back(std::move(*p));
    return out;
  }

  std::optional<network::status::NetworkRequestReceivers> requests;
};

}  // namespace qorvat::ui::sync
