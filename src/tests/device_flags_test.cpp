#include <gtest/gtest.h>

#include "base/testing/sandbox.hpp"
#include "qorvat/startup/device_flags.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/process_vault.hpp"
#include "yelb/vault_files.hpp"

namespace qorvat::startup {
namespace {

class DeviceFlags : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    yelb::release_process_vault();
    yelb::DeviceIdBytes id;
    id.fill(0x7A);
    yelb::set_cached_device_id(id);
  }
  void TearDown() override {
    yelb::release_process_vault();
    SandboxTest::TearDown();
  }
};

TEST_F(DeviceFlags, SetExactlyWhenTheEntryExists) {
  EXPECT_FALSE(read_device_flag(kBackgroundOptout));  // opens the vault
  auto vault = yelb::open_device_vault();
  ASSERT_TRUE(vault);
  ASSERT_TRUE(vault->put_device(kBackgroundOptout, base::Bytes{}));  // any value, even empty
  ASSERT_TRUE(vault->put_device(kUnattendedReboot, base::Bytes{0}));
  EXPECT_TRUE(read_device_flag(kBackgroundOptout));
  EXPECT_TRUE(read_device_flag(kUnattendedReboot));
  ASSERT_TRUE(vault->delete_device(kBackgroundOptout));
  EXPECT_FALSE(read_device_flag(kBackgroundOptout));
}

TEST_F(DeviceFlags, NoVaultOrAFailedReadIsFalse) {
  yelb::set_process_vault(nullptr);
  EXPECT_FALSE(read_device_flag(kUnattendedReboot));

  auto h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  yelb::set_process_vault(h.vault);
  ASSERT_TRUE(h.vault->put_device(kUnattendedReboot, base::Bytes{1}));
  EXPECT_TRUE(read_device_flag(kUnattendedReboot));
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get, "refused"));
  EXPECT_FALSE(read_device_flag(kBackgroundOptout));
}

}  // namespace
}  // namespace qorvat::startup
