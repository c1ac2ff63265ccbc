#pragma once
// An application state as the host would hand it to init and the tick: keys
// already present (no derivation), a wake-up handle and a connectivity client
// that never reaches anything. Free of the test framework: the benchmarks use it too.

#include <chrono>
#include <memory>
#include <string>

#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::testing {

class NullProxy final : public vimra::EventLoopProxy {
 public:
  bool send_event(vimra::UserEvent) override { return true; }
};

class StatusUnreachable final : public service_client::ZemkTransport {
 public:
  service_client::PostResult post(base::ByteView, std::chrono::milliseconds) override {
    return std::unexpected(service_client::TransportFailure{});
  }
  service_client::PostResult get(std::string_view, std::chrono::milliseconds) override {
    return std::unexpected(service_client::TransportFailure{});
  }
};

// Services over `vault` (null: none) on `clock`, holding an Ed25519 key.
inline std::shared_ptr<services::Services> services_with_keys(base::Clock& clock,
                                                              std::shared_ptr<yelb::DeviceVault> vault = nullptr) {
  auto s = std::make_shared<services::Services>(std::move(vault), clock);
  std::array<std::uint8_t, 32> seed{};
  seed.fill(0x3C);
  s->install_device_keys(zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(seed)));
  return s;
}

inline std::unique_ptr<ui::QorvatApp> make_test_app(std::shared_ptr<services::Services> services) {
  auto app = std::make_unique<ui::QorvatApp>(std::move(services), ui::StartupFlags{}, qorvat::app::spawn_job_worker("test-seal"),
                                             qorvat::app::spawn_job_worker("test-braid"));
  app->set_event_proxy(std::make_shared<NullProxy>());
  app->environment = [](const char*) { return std::optional<std::string>(); };  // no locale
  app->status_client = []() -> std::expected<std::unique_ptr<service_client::ZemkTransport>, std::string> {
    return std::make_unique<StatusUnreachable>();
  };
  // Any free port, and a network thread that is never started (its ends are dropped).
  app->peer_port_binder = [] { return network::status::bind_peer_port(std::span<const std::uint16_t>()); };
  app->network_starter = [](network::status::NetworkStart, base::UniqueFd) {
    auto [senders, receivers] = network::status::network_request_channels();
    auto [events, events_rx] = network::status::status_channel();
    return network::status::NetworkThread{std::move(senders), std::move(events_rx), std::thread()};
  };
  return app;
}

// Gives the application an identity and a friend whose chain is woven, and
// opens the friend's conversation: its compose box takes a message.
inline void open_woven_conversation(ui::QorvatApp& app) {
  std::array<std::uint8_t, 32> seed;
  seed.fill(0x11);
  app.identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(seed));
  types::Contact woven;
  woven.identity_key.fill(0x21);
  woven.chain_woven = true;
  app.contacts.push_back(woven);
  app.open_conversation = ui::contact_token(app, app.contacts.back());
}

}  // namespace qorvat::testing
