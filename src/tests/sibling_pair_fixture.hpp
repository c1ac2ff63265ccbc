#pragma once
// Two devices of one fleet, each an application started by its own init with
// a memory vault, the same fleet key and identity, and the other as its one
// sibling (its ceremony complete, at a public address). What each hands the
// network thread is recorded; the threads init would start are not run, and
// those started later are held by name until the test runs them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "base/thread.hpp"
#include "qorvat/network/status/network_start.hpp"
#include "qorvat/session/sibling_loader.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {

class SiblingPair : public base::testing::SandboxTest {
 protected:
  struct Device {
    yelb::MemoryVaultHandle vault;
    std::unique_ptr<ui::QorvatApp> app;
    std::optional<network::status::NetworkRequestReceivers> requests;
    vimra::host::HostCtx ctx;
    std::array<std::uint8_t, 32> key{};
    std::vector<std::string> names;  // the threads started after init, held
    std::vector<std::function<void()>> held;
  };

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    start(a, keys_a());
    start(b, keys_b());
    link(a, b, {203, 0, 113, 20});
    link(b, a, {203, 0, 113, 10});
  }
  void TearDown() override {
    for (Device* d : {&a, &b}) {
      d->held.clear();
      d->app.reset();
    }
    logging::clear_log();
    SandboxTest::TearDown();
  }

  virtual zemk::DeviceSigner keys_a() { return ed25519_signer(0x3C); }
  virtual zemk::DeviceSigner keys_b() { return ed25519_signer(0x3D); }
  static zemk::DeviceSigner ed25519_signer(std::uint8_t seed) {
    return zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(base::testing::filled(seed)));
  }

  void start(Device& d, zemk::DeviceSigner keys) {
    d.key = keys.ed25519_public_key();
    d.vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    ASSERT_TRUE(d.vault.vault->set_identity(base::testing::filled(0x02)));
    auto services = std::make_shared<services::Services>(d.vault.vault, clock);
    services->install_device_keys(std::move(keys));
    if (with_fleet_key) services->fleet_key().set(base::Secret<32>(fleet_key));
    d.app = make_test_app(std::move(services));
    d.app->session_file.open = [] { return std::optional<ui::SessionRoots>(); };
    d.app->thread_starter = [](std::string, std::function<void()>) { return true; };
    d.ctx.viewport = vimra::host::Viewport::of(64, 48, 1.0f);
    d.app->init(d.ctx);
    d.app->thread_starter = [&d](std::string name, std::function<void()> body) {
      d.names.push_back(std::move(name));
      d.held.push_back(std::move(body));
      return true;
    };
    d.app->storage = d.vault.vault;
    d.app->identity.user_identity_seed = base::Secret<32>(base::testing::filled(0x77));
    d.app->identity.fleet_party_id = base::testing::filled(0x66);
    auto [senders, receivers] = network::status::network_request_channels();
    d.app->network_requests.emplace(std::move(senders));
    d.requests.emplace(std::move(receivers));
    if (d.app->peer_port == 0) d.app->peer_port = 4383;
  }
  // `to` becomes `from`'s sibling, heard at `ip`.
  void link(Device& from, const Device& to, network::Ipv4Octets ip) {
    types::Contact c = session::fresh_sibling(to.key, hp, qxd::OrvenTime::now(clock));
    c.clutch_state = types::ClutchState::Complete;
    c.ip = network::SocketAddr::v4(ip, 4383);
    from.app->contacts.push_back(std::move(c));
  }
  // What the device handed the network thread's transfer channel since the last call.
  static std::vector<network::status::PtSendRequest> sent(Device& d) {
    std::vector<network::status::PtSendRequest> out;
    while (auto r = d.requests->pt.try_recv()) out.push_back(std::move(*r));
    return out;
  }
  // Hands `update` to the device's drain, which applies it in one pass.
  static void deliver(Device& d, network::status::StatusUpdate update) {
    d.app->carried_updates.push_back(std::move(update));
    (void)ui::check_status_updates(*d.app);
  }
  // Runs the first held body named `name` on a thread of that name, to its end;
  // false when none is held.
  static bool finish_thread(Device& d, std::string_view name) {
    for (std::size_t i = 0; i < d.names.size(); ++i) {
      if (d.names[i] != name) continue;
      std::function<void()> body = std::move(d.held[i]);
      d.held.erase(d.held.begin() + static_cast<std::ptrdiff_t>(i));
      d.names.erase(d.names.begin() + static_cast<std::ptrdiff_t>(i));
      base::spawn_named(std::string(name), std::move(body)).join();
      return true;
    }
    return false;
  }
  // Every held body named `name` run to its end, then one drain pass.
  static void finish_all(Device& d, std::string_view name) {
    while (finish_thread(d, name)) {
    }
    (void)ui::check_status_updates(*d.app);
  }

  base::ManualClock clock;
  std::array<std::uint8_t, 32> fleet_key = base::testing::filled(0x4F);
  std::array<std::uint8_t, 32> hp = base::testing::filled(0x03);
  bool with_fleet_key = true;  // for the devices started from here on
  Device a, b;
};

}  // namespace qorvat::testing
