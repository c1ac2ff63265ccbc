// Binding the device vault to an identity on a real vault in a sandbox.

#include <gtest/gtest.h>

#include <thread>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "qorvat/network/handle_query/vault_identity.hpp"
#include "yelb/process_vault.hpp"
#include "yelb/vault_files.hpp"

namespace qorvat::network {
namespace {

using base::testing::filled;

struct VaultIdentityTest : base::testing::SandboxTest {
  services::Services services{[] { return yelb::open_device_vault(); }};
  const yelb::DeviceId device = filled(0x42);
};

TEST_F(VaultIdentityTest, TheFirstIdentityBindsAndAnotherIsRefused) {
  auto a = device_vault_set_identity(services, filled(0xB1), filled(0xA1), device);
  ASSERT_TRUE(a) << yelb::yelb_error_fmt(a.error());
  EXPECT_EQ((*a)->device_id(), device);
  EXPECT_EQ(yelb::cached_device_id(), device);
  EXPECT_EQ(services.blob_key(), (*a)->blob_name_key(filled(0xB1)));

  auto again = device_vault_set_identity(services, filled(0xB1), filled(0xA1), device);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get(), a->get());  // one vault object

  auto b = device_vault_set_identity(services, filled(0xB2), filled(0xA2), device);
  ASSERT_FALSE(b);
  EXPECT_EQ(yelb::yelb_error_fmt(b.error()),
            "Crypto: vault already bound to a different identity (one identity per device)");
  EXPECT_EQ((*a)->vault_seed(), yelb::Seed(filled(0xA1)));  // A stays bound
  EXPECT_EQ(services.blob_key(), (*a)->blob_name_key(filled(0xB1)));  // B's key never set
}

TEST_F(VaultIdentityTest, WithoutAVaultTheBlobKeyStaysAsItWas) {
  services::Services none(nullptr);
  none.set_blob_key(base::Secret<32>(filled(7)));
  auto r = device_vault_set_identity(none, filled(0xB1), filled(0xA1), device);
  ASSERT_FALSE(r);
  EXPECT_EQ(yelb::yelb_error_fmt(r.error()), "Vault: device vault unavailable");
  EXPECT_EQ(none.blob_key(), base::Secret<32>(filled(7)));
  EXPECT_EQ(yelb::cached_device_id(), device);  // the pin stays
}

TEST_F(VaultIdentityTest, APinOfAnotherDeviceIdOpensThatDevicesVault) {
  auto first = device_vault_set_identity(services, filled(0xB1), filled(0xA1), device);
  ASSERT_TRUE(first);
  auto other = device_vault_set_identity(services, filled(0xB2), filled(0xA2), filled(0x43));
  ASSERT_TRUE(other) << yelb::yelb_error_fmt(other.error());
  EXPECT_NE(other->get(), first->get());
  EXPECT_EQ((*other)->device_id(), yelb::DeviceId(filled(0x43)));
  EXPECT_EQ(services.device_vault(), *other);
}

TEST_F(VaultIdentityTest, OfTwoConcurrentFirstBindsExactlyOneWins) {
  std::expected<std::shared_ptr<yelb::DeviceVault>, yelb::YelbError> ra, rb;
  std::thread ta([&] { ra = device_vault_set_identity(services, filled(0xB1), filled(0xA1), device); });
  std::thread tb([&] { rb = device_vault_set_identity(services, filled(0xB2), filled(0xA2), device); });
  ta.join();
  tb.join();
  EXPECT_NE(ra.has_value(), rb.has_value());
  auto& won = ra ? *ra : *rb;
  EXPECT_EQ(won->vault_seed(), yelb::Seed(ra ? filled(0xA1) : filled(0xA2)));
}

}  // namespace
}  // namespace qorvat::network
