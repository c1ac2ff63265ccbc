#pragma once
// A sandbox with an in-memory device vault behind a services value, signed in to
// one identity with its blob key set: the real blob store under the jobs.

#include <memory>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "qorvat/services/services.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::attachments::testing {

class VaultTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    yelb::DeviceVaultOptions options;
    options.device_id = base::testing::filled(0xD1);
    handle_ = yelb::open_memory_vault(store_, options);
    ASSERT_TRUE(handle_.vault->set_identity(base::testing::filled(5)));
    services_ = std::make_unique<services::Services>([this] { return handle_.vault; });
    services_->cache_store_for_identity(handle_.vault, base::testing::filled(5));
    services_->set_current_identity(base::testing::filled(5));
    services_->ensure_blob_key(seed);
  }
  void TearDown() override {
    services_.reset();
    SandboxTest::TearDown();
  }

  services::Services& services() { return *services_; }
  const std::array<std::uint8_t, 32> seed = base::testing::filled(0x5E);

 private:
  std::shared_ptr<yelb::MemoryStore> store_ = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle handle_;
  std::unique_ptr<services::Services> services_;
};

}  // namespace qorvat::attachments::testing
