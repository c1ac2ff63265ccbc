// This device's signing keys: bound to the machine fingerprint and to the
// install's own secret, the same on every start of one install.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>

#include "base/testing/sandbox.hpp"
#include "pemv/device_id.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/app/lifecycle/device_keys.hpp"
#include "yelb/process_vault.hpp"
#include "yelb/vault_files.hpp"

namespace qorvat::app {
namespace {

namespace fs = std::filesystem;

class DeviceKeys : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    yelb::DeviceIdBytes id;
    id.fill(0x5D);
    yelb::set_cached_device_id(id);
    // Every machine of these tests has the same host name and no host id.
    std::ofstream(root() / "hostname") << "shared-name\n";
  }

  // The machine's inputs: the host name file above, the vault's secret under the
  // configuration folder the environment names now.
  DeviceKeyInputs inputs() const {
    const fs::path hostid = root() / "hostid", hostname = root() / "hostname";
    return {[hostid, hostname]() -> std::optional<base::Bytes> { return pemv::read_device_id_from(hostid, hostname); },
            [] { return yelb::process_install_secret(); }};
  }

  // Another install on a machine of the same name: its own configuration folder.
  void use_second_install() const { ::setenv("XDG_CONFIG_HOME", (root() / "second-config").c_str(), 1); }

  fs::path secret_file() const {
    yelb::DeviceIdBytes id;
    id.fill(0x5D);
    return yelb::vault_paths(yelb::vault_path_token("qorvat", id))->secret_file;
  }
};

// The keys derived from the host name alone, as a machine of the same name
// anywhere would compute them.
primitives::Ed25519KeyPair name_only_key() {
  const base::Bytes name = {'s', 'h', 'a', 'r', 'e', 'd', '-', 'n', 'a', 'm', 'e', '\n'};
  const auto seed = primitives::blake3(name);
  return primitives::Ed25519KeyPair::from_seed(std::span<const std::uint8_t, 32>(seed));
}

TEST_F(DeviceKeys, AMachineOfTheSameNameCannotComputeThem) {
  services::Services services(nullptr);
  ensure_device_keys(services, inputs());
  const zemk::DeviceSigner* signer = services.device_keys();
  ASSERT_NE(signer, nullptr);
  ASSERT_NE(signer->full_keys(), nullptr);
  // The signing keypair's seed is the hash of the material, and the full set's
  // Ed25519 key is that same keypair.
  const base::Secret<32> material = device_key_material(inputs());
  const auto seed = primitives::blake3(material.span());
  const auto expected = primitives::Ed25519KeyPair::from_seed(std::span<const std::uint8_t, 32>(seed));
  EXPECT_EQ(signer->ed25519().public_key(), expected.public_key());
  EXPECT_NE(signer->ed25519().public_key(), name_only_key().public_key());

  // Present keys stay as they are.
  const auto before = signer->ed25519().public_key();
  ensure_device_keys(services, inputs());
  EXPECT_EQ(services.device_keys()->ed25519().public_key(), before);
}

TEST_F(DeviceKeys, OneInstallKeepsItsKeysAndAnotherGetsOthers) {
  const base::Secret<32> first = device_key_material(inputs());
  EXPECT_TRUE(device_key_material(inputs()) == first);  // the next start
  use_second_install();
  const base::Secret<32> second = device_key_material(inputs());
  EXPECT_FALSE(second == first);
  EXPECT_TRUE(device_key_material(inputs()) == second);
}

TEST_F(DeviceKeys, ADamagedInstallSecretStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fs::create_directories(secret_file().parent_path());
  std::ofstream(secret_file(), std::ios::binary) << std::string(31, 's');
  EXPECT_DEATH((void)device_key_material(inputs()),
               "device-key derivation: install secret unavailable: .*not 32 bytes");
}

TEST_F(DeviceKeys, NoFingerprintStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  DeviceKeyInputs none = inputs();
  none.fingerprint = [] { return std::optional<base::Bytes>(); };
  EXPECT_DEATH((void)device_key_material(none), "device-key derivation: machine fingerprint unavailable");
}

}  // namespace
}  // namespace qorvat::app
