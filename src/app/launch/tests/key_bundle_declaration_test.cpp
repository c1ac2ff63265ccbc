// The key-bundle declaration an attestation starts, through the starter the
// program's init fills, against the in-process discovery service behind its
// HTTPS front on 127.0.0.1.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "service_client/testing/https_front.hpp"
#include "service_client/testing/test_ca.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/testing/fake_zemk_service.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace qorvat::ui {
namespace {

// Runs the declaration end to end inside one process. SetUp gives the app device keys and clients
// that reach the fake service through the HTTPS front, init fills the starter, and declare() calls
// it the way an attestation would. A test has to call init before declare(), and the outcome is
// read back from the service's chain, not from the app.
class KeyBundleDeclaration : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    auto services = std::make_shared<services::Services>(nullptr, clock);
    services->install_device_keys(signer);
    service_client::ServiceConfig config;
    config.base_url = front.url();
    // The front presents a certificate issued by this test CA, so the client is given the CA's
    // certificate to check it against.
    config.ca_pem = ca.certificate_pem();
    config.signing_key = service.service_key();
    services->set_service_clients(std::make_shared<service_client::ServiceClients>(config));
    app = testing::make_test_app(std::move(services));
    // No saved roots come back, so init finds no session to restore in the file.
    app->session_file.open = [] { return std::optional<SessionRoots>(); };
    // The declaration's thread runs where the test can wait for it: inline.
    app->thread_starter = [this](std::string name, std::function<void()> body) {
      // The body ends before the starter returns, so a test can look at the chain straight after
      // declare().
      threads.push_back(std::move(name));
      body();
      return true;
    };
    ctx.viewport = vimra::host::Viewport::of(64, 48, 1.0f);
  }
  void TearDown() override {
    // The app goes first: its thread starter captures this fixture, and what its teardown logs is
    // cleared with the rest.
    app.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  void declare() {
    // A failed ASSERT leaves only this helper; the test body still runs its own expectations.
    auto snapshot = snapshot_identity(*app);
    ASSERT_TRUE(snapshot);
    ASSERT_TRUE(app->launch_starters.declare_key_bundle) << "the program leaves the seam empty";
    app->launch_starters.declare_key_bundle(snapshot->keys, hp);
  }
  std::uint16_t declared_schemes() const {
    // value() throws when the service holds no chain for hp, so a test stores one first.
    return zemk::fleet_device_schemes(service.fleet_chain(hp).value(), signer.ed25519_public_key());
  }
  std::size_t chain_length() const { return service.fleet_chain(hp).value().size(); }

  base::ManualClock clock;
  zemk::testing::FakeZemkService service;
  service_client::testing::TestCa ca{"declare test CA"};
  // Built after the service and the CA it uses and destroyed before them, so this order of members
  // matters.
  service_client::testing::HttpsFront front{service, ca.issue({"IP:127.0.0.1"})};
  zemk::DeviceSigner signer = zemk::DeviceSigner::full(zemk::derive_device_keys(base::Bytes{'d', 'e', 'c', 'l'}));
  network::Key32 hp = base::testing::filled(0x5A);
  vimra::host::HostCtx ctx;
  std::unique_ptr<QorvatApp> app;
  std::vector<std::string> threads;
};

TEST_F(KeyBundleDeclaration, TheProgramsStarterDeclaresTheBundleOnceOnTheFleetChain) {
  const std::vector<zemk::FleetOp> founded = zemk::testing::fleet_chain_of(hp, std::span(&signer, 1));
  service.store_fleet_chain(hp, founded);
  const std::uint16_t wanted = static_cast<std::uint16_t>(signer.key_bundle()->schemes());
  ASSERT_NE(declared_schemes(), wanted) << "the founded chain must lack the bundle";

  app->init(ctx);
  declare();
  EXPECT_EQ(threads, std::vector<std::string>{"fleet-declare"});
  EXPECT_EQ(declared_schemes(), wanted);
  EXPECT_EQ(chain_length(), founded.size() + 1);
  EXPECT_EQ(testing::log_lines_starting("FLEET: key bundle declared").size(), 1u);

  // The next attestation finds the bundle on the chain and writes nothing.
  declare();
  EXPECT_EQ(chain_length(), founded.size() + 1);
}

TEST_F(KeyBundleDeclaration, WithoutTheServicesClientsNothingStarts) {
  // declare() still asserts that the seam is filled, so it is the starter itself that declines
  // when the clients are missing.
  app->services->set_service_clients(nullptr);
  app->init(ctx);
  declare();
  EXPECT_TRUE(threads.empty());
}

}  // namespace
}  // namespace qorvat::ui
