#pragma once
// An identity whose fleet of five Ed25519 devices (A to E, A first) is stored
// at the in-process discovery service, with a runtime to run the phonebook
// tasks on, a manual clock at the present, and the log in a sandbox.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/fn_dsa.hpp"
#include "qorvat/network/zemk/phonebook_client/registry_tasks.hpp"
#include "zemk/fleet_op.hpp"
#include "zemk/testing/fake_zemk_service.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace qorvat::network::testing {

struct RegistryWorld {
  RegistryWorld() {
    clock.set_wall(base::system_clock().wall_now());
    for (std::uint8_t i = 0; i < 5; ++i) {
      devices.push_back(::zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(base::testing::filled(0x41 + i))));
      keys.push_back(devices.back().ed25519_public_key());
    }
    service.store_fleet_chain(hp, ::zemk::testing::fleet_chain_of(hp, devices));
  }

  PhonebookEnv env() { return PhonebookEnv{service.endpoint(), &runtime, &clock}; }
  template <class T>
  T run(boost::asio::awaitable<T> task) {
    return runtime.block_on(std::move(task));
  }
  // Plants slot records of `slots` (from 0) and, when given, a count record, signed by `by`.
  void plant(const std::vector<PhonebookKey>& slots, std::optional<std::uint32_t> count, std::size_t by = 0) {
    const RecordSigner signer{&devices.at(by), 1};
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const auto r = slot_record(hp, static_cast<std::uint32_t>(i), slots[i], 1000, signer);
      service.store_registry_record(hp, r.record, r.eggs);
    }
    if (count) {
      const auto r = count_record(hp, *count, 1000, signer);
      service.store_registry_record(hp, r.record, r.eggs);
    }
  }

  // Gives device `i` Ed25519 and Falcon-512 keys (its Ed25519 key unchanged)
  // and declares that key set on the chain.
  void declare_falcon(std::size_t i) {
    auto falcon = primitives::fn_dsa_keygen(base::testing::filled(static_cast<std::uint8_t>(0x60 + i)));
    const base::Bytes falcon_public = falcon.public_key;
    devices.at(i) = ::zemk::DeviceSigner::full(::zemk::DeviceKeys{
        std::move(falcon.secret_key), std::move(falcon.public_key),
        primitives::Ed25519KeyPair::from_seed(base::testing::filled(static_cast<std::uint8_t>(0x41 + i))), {}, {}});
    std::vector<::zemk::FleetOp> chain = *service.fleet_chain(hp);
    ::zemk::FleetOp declare;
    declare.kind = ::zemk::FleetOpKind::declare;
    declare.hp = hp;
    declare.prev = ::zemk::fleet_op_hash(chain.back());
    declare.device = keys[i];
    declare.signer = keys[i];
    declare.time = chain.back().time + 500;
    declare.bundle = *::zemk::validate_key_bundle({{::zemk::kSchemeEd25519, base::Bytes(keys[i].begin(), keys[i].end())},
                                                   {::zemk::kSchemeFalcon512, falcon_public}});
    declare.eggs = ::zemk::to_eggs(devices[i].sign(::zemk::fleet_op_signing_bytes(declare), 0b011));
    chain.push_back(std::move(declare));
    service.store_fleet_chain(hp, chain);
  }

  ::zemk::Key32 hp = base::testing::filled(0x03);
  ::zemk::testing::FakeZemkService service;
  service_client::ProcessRuntime runtime{1, 1};
  base::ManualClock clock;
  std::vector<::zemk::DeviceSigner> devices;
  std::vector<PhonebookKey> keys;  // A, B, C, D, E
};

// The sandbox the log is written to.
struct PhonebookLogTest : base::testing::SandboxTest {
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
  static std::vector<std::string> lines(std::string_view prefix) {
    logging::flush_log();
    std::vector<std::string> out;
    for (std::string& t : logging::read_log_texts()) {
      if (t.starts_with(prefix)) out.push_back(std::move(t));
    }
    return out;
  }
};

}  // namespace qorvat::network::testing
