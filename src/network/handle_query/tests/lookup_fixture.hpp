#pragma once
// What the handle lookup tests share: the in-process service, a runtime, a
// manual clock and its time base, a cheap stand-in for the memory-hard hash,
// the device's keys and a device vault in the sandbox.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/handle_query/handle_query.hpp"
#include "yelb/process_vault.hpp"
#include "yelb/vault_files.hpp"
#include "zemk/testing/fake_zemk_service.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace qorvat::network::testing {

using base::testing::filled;
using ::zemk::testing::FakeZemkService;

// The stand-in for the memory-hard hash: BLAKE3 of the handle under its own tag.
inline Key32 cheap_hash(std::string_view handle) {
  return primitives::blake3(base::as_bytes(std::string("test-handle-hash:") + std::string(handle)));
}

using base::testing::eventually;

// The next value of a channel, or nothing after a bounded wait.
template <class T>
std::optional<T> next(base::Receiver<T>& rx, std::chrono::seconds limit = base::testing::kEventBound) {
  auto v = rx.recv_until(std::chrono::steady_clock::now() + limit);
  if (!v) return std::nullopt;
  return std::move(*v);
}

struct LookupTest : base::testing::SandboxTest {
  FakeZemkService fake;
  service_client::ProcessRuntime runtime{1, 2};
  base::ManualClock clock;
  TimeBase time{clock};
  FixedLocalIp local_ip;
  primitives::Ed25519KeyPair device = primitives::Ed25519KeyPair::from_seed(filled(0xD1));
  ::zemk::DeviceSigner keys = ::zemk::DeviceSigner::ed25519_only(device);
  yelb::DeviceId device_id = filled(0x42);
  services::Services services{[] { return yelb::open_device_vault(); }, clock};

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    yelb::set_cached_device_id(device_id);
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  LookupEnv lookup() { return LookupEnv{fake.endpoint(), &runtime, &clock, cheap_hash}; }
  bool logged(std::string_view line) {
    for (const auto& l : logging::read_log_texts()) {
      if (l == line) return true;
    }
    return false;
  }
};

}  // namespace qorvat::network::testing
