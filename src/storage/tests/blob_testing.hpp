#pragma once
// A sandbox with an in-memory vault as the device vault of a services value,
// bound to an identity and cached for it, and the value's blob key set.

#include <random>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/storage/blob_keys.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::storage::testing {

using base::testing::filled;

// Bytes no other test writes (the census is process-wide).
inline base::Bytes fresh_bytes(std::size_t n) {
  static std::mt19937_64 rng(std::random_device{}());
  base::Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

inline Hash32 hash_of(base::ByteView b) { return primitives::blake3(b); }

class BlobVaultTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    yelb::DeviceVaultOptions options;
    options.device_id = filled(0xD1);
    h = yelb::open_memory_vault(store, options);
    ASSERT_TRUE(h.vault->set_identity(filled(5)));
    services_ = std::make_unique<Services>([this] { return vault_open ? h.vault : nullptr; });
    services_->cache_store_for_identity(h.vault, filled(5));
    services_->set_current_identity(filled(5));
    services_->ensure_blob_key(secret);
  }
  void TearDown() override {
    services_.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  static std::vector<std::string> logged() { return logging::read_log_texts(); }

  Services& services() { return *services_; }
  // The device vault can no longer be had; the blob key stays.
  void lose_vault() {
    vault_open = false;
    services_->release_device_vault();
  }

  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
  bool vault_open = true;
  std::unique_ptr<Services> services_;
  const std::array<std::uint8_t, 32> secret = filled(0x5E);
};

}  // namespace qorvat::storage::testing
