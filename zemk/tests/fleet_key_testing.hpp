#pragma once
// Devices of one fleet on the in-process service: each with its Ed25519 key and a
// vault of its own, the fleet chain under one handle proof, and the log read back.

#include <memory>
#include <string>
#include <vector>

#include "base/testing/sandbox.hpp"
#include "fleet_chain_util.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "yelb/memory_vault.hpp"
#include "zemk/fanout.hpp"
#include "zemk/fstate.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk::testing {

inline const Key32 kFleetHp = filled32(0x11);
inline const Key32 kHandleSeed = filled32(0x33);

struct TestDevice {
  explicit TestDevice(std::uint8_t fill)
      : key(ed_key(fill)), signer(DeviceSigner::ed25519_only(key)), pub(key.public_key()) {
    yelb::DeviceVaultOptions options;
    options.device_id = filled32(fill);
    vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>(), options);
    (void)vault.vault->set_identity(filled32(static_cast<std::uint8_t>(fill ^ 0x5A)));
  }
  primitives::Ed25519KeyPair key;
  DeviceSigner signer;
  Key32 pub;
  yelb::MemoryVaultHandle vault;
};

inline RosterRow roster_row(std::uint8_t fill, std::int64_t updated = 10) {
  RosterRow r;
  r.proof = filled32(fill);
  r.party = filled32(static_cast<std::uint8_t>(fill + 1));
  r.name = "contact " + std::to_string(fill);
  r.added = 1;
  r.updated = updated;
  return r;
}

// The texts of the log's records so far, in order.
inline std::vector<std::string> logged_lines() { return logging::read_log_texts(); }
inline bool was_logged(std::string_view text) {
  for (const auto& line : logged_lines()) {
    if (line == text) return true;
  }
  return false;
}

class FleetKeyTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    chain.hp = kFleetHp;
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // Publishes the chain built so far.
  void publish_chain() { service.store_fleet_chain(kFleetHp, chain.ops); }

  static std::vector<std::string> logged() { return logged_lines(); }
  static bool logged_line(std::string_view text) { return was_logged(text); }
  static bool logged_containing(std::string_view text) {
    for (const auto& line : logged()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  FakeZemkService service;
  base::ManualClock clock;
  ChainBuilder chain;
};

}  // namespace zemk::testing
