/*
 * Checks that a device flag is the mere presence of an entry in the device vault: the tests put
 * and delete entries through the vault and read them back with read_device_flag. One test opens
 * the device vault on demand inside the sandbox, the other passes in a memory vault or none at
 * all.
 */
#include <gtest/gtest.h>

#include "base/testing/sandbox.hpp"
#include "qorvat/services/device_flags.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/process_vault.hpp"
#include "yelb/vault_files.hpp"

namespace qorvat::services {
namespace {

class DeviceFlags : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    yelb::DeviceIdBytes id;
    id.fill(0x7A);
    // Cached before any test body runs, so the id is in place when the first flag read opens the
    // vault.
    yelb::set_cached_device_id(id);
  }
};

TEST_F(DeviceFlags, SetExactlyWhenTheEntryExists) {
  Services services([] { return yelb::open_device_vault(); });
  EXPECT_FALSE(read_device_flag(services, kBackgroundOptout));  // opens the vault
  auto vault = services.device_vault();
  ASSERT_TRUE(vault);
  ASSERT_TRUE(vault->put_device(kBackgroundOptout, base::Bytes{}));  // any value, even empty
  // A stored zero byte still reads as true, because the value is not looked at.
  ASSERT_TRUE(vault->put_device(kUnattendedReboot, base::Bytes{0}));
  EXPECT_TRUE(read_device_flag(services, kBackgroundOptout));
  EXPECT_TRUE(read_device_flag(services, kUnattendedReboot));
  ASSERT_TRUE(vault->delete_device(kBackgroundOptout));
  EXPECT_FALSE(read_device_flag(services, kBackgroundOptout));
}

TEST_F(DeviceFlags, NoVaultOrAFailedReadIsFalse) {
  Services none(nullptr);
  EXPECT_FALSE(read_device_flag(none, kUnattendedReboot));

  auto h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  Services services(h.vault);
  ASSERT_TRUE(h.vault->put_device(kUnattendedReboot, base::Bytes{1}));
  EXPECT_TRUE(read_device_flag(services, kUnattendedReboot));
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get, "refused"));
  EXPECT_FALSE(read_device_flag(services, kBackgroundOptout));
}

}  // namespace
}  // namespace qorvat::services
