// Fleet identities and the stored binding party.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "qorvat/network/zemk/phonebook_client/binding_party.hpp"
#include "qorvat/network/zemk/phonebook_client/fleet_identity.hpp"
#include "yelb/memory_vault.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::network {
namespace {

using base::testing::filled;
using zemk::testing::FakeZemkService;

constexpr std::int64_t kGenesisTime = 1'000'000'000'000'000;

// A chain of two Ed25519 devices: the genesis of `a`, then `a` adding `b`.
std::vector<zemk::FleetOp> two_device_chain(const zemk::Key32& hp, const zemk::DeviceSigner& a,
                                            const zemk::DeviceSigner& b) {
  auto sign = [](zemk::FleetOp op, const zemk::DeviceSigner& by) {
    op.signer = by.ed25519_public_key();
    op.eggs = zemk::to_eggs(by.sign(zemk::fleet_op_signing_bytes(op), 1));
    return op;
  };
  zemk::FleetOp genesis;
  genesis.kind = zemk::FleetOpKind::genesis;
  genesis.hp = hp;
  genesis.device = a.ed25519_public_key();
  genesis.time = kGenesisTime;
  genesis.identity = filled(0x66);
  genesis = sign(genesis, a);

  zemk::FleetOp add;
  add.kind = zemk::FleetOpKind::add;
  add.hp = hp;
  add.prev = zemk::fleet_op_hash(genesis);
  add.device = b.ed25519_public_key();
  add.time = kGenesisTime + 500;
  add.consent_time = add.time;
  add.consent = zemk::to_eggs(b.sign(zemk::bind_request_message(hp, add.device, add.time), 1));
  add = sign(add, a);
  return {genesis, add};
}

struct FleetIdentityTest : ::testing::Test {
  FakeZemkService service;
  zemk::Key32 hp = filled(0x11);
  zemk::DeviceSigner a = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0xA1)));
  zemk::DeviceSigner b = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0xB2)));
};

TEST_F(FleetIdentityTest, MembersTimeIdAndTipOfAStoredFleet) {
  const auto chain = two_device_chain(hp, a, b);
  service.store_fleet_chain(hp, chain);
  auto identity = fetch_fleet_identity(service.endpoint(), hp);
  ASSERT_TRUE(identity) << identity.error();
  EXPECT_TRUE(identity->present);
  EXPECT_EQ(identity->members, (std::vector<zemk::Key32>{a.ed25519_public_key(), b.ed25519_public_key()}));
  EXPECT_EQ(identity->last_op_time, kGenesisTime + 500);
  EXPECT_EQ(identity->fleet_id, zemk::fleet_op_hash(chain.front()));
  EXPECT_EQ(identity->ops, static_cast<std::int64_t>(chain.size()));
}

TEST_F(FleetIdentityTest, NoFleetIsAbsentNotAnError) {
  auto identity = fetch_fleet_identity(service.endpoint(), hp);
  ASSERT_TRUE(identity) << identity.error();
  EXPECT_EQ(*identity, FleetIdentity{});
}

TEST_F(FleetIdentityTest, AChainThatDoesNotFoldIsAnError) {
  auto chain = two_device_chain(hp, a, b);
  chain[1].prev = filled(0);  // no longer linked
  service.store_fleet_chain(hp, chain);
  auto identity = fetch_fleet_identity(service.endpoint(), hp);
  ASSERT_FALSE(identity);
  EXPECT_TRUE(identity.error().starts_with("stored fleet invalid: ")) << identity.error();
}

TEST_F(FleetIdentityTest, AReplyWithoutOpsIsAnEmptyChain) {
  service.store_fleet_values(hp, {});
  auto ops = zemk::zemk_fleet_get(service.endpoint(), hp);
  ASSERT_TRUE(ops) << ops.error();
  ASSERT_TRUE(ops->has_value());
  EXPECT_TRUE((*ops)->empty());
  // An empty chain names no fleet to take: the folded fetch refuses it.
  EXPECT_FALSE(fetch_fleet_identity(service.endpoint(), hp));
}

struct BindingPartyTest : ::testing::Test {
  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h = yelb::open_memory_vault(store, [] {
    yelb::DeviceVaultOptions o;
    o.device_id = filled(0xD1);
    return o;
  }());
};

TEST_F(BindingPartyTest, StoredFormsAreRead) {
  const auto party = filled(0x5A);
  struct Case {
    const char* what;
    std::optional<base::Bytes> stored;
    std::optional<BindingParty> want;
  };
  const Case cases[] = {
      {"missing", std::nullopt, std::nullopt},
      {"bare", base::Bytes(party.begin(), party.end()), BindingParty{BindingParty::Form::Bare, party}},
      {"versioned", base::testing::cat({{1}, base::Bytes(party.begin(), party.end())}),
       BindingParty{BindingParty::Form::Versioned, party}},
      {"33 bytes starting with 2", base::testing::cat({{2}, base::Bytes(party.begin(), party.end())}), std::nullopt},
      {"31 bytes", base::Bytes(31, 0x5A), std::nullopt},
      {"34 bytes", base::Bytes(34, 1), std::nullopt},
      {"empty", base::Bytes{}, std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.stored) {
      ASSERT_TRUE(h.vault->put_device("binding/party", *c.stored)) << c.what;
    } else {
      ASSERT_TRUE(h.vault->delete_device("binding/party")) << c.what;
    }
    EXPECT_EQ(read_binding_party(*h.vault), c.want) << c.what;
  }
}

TEST_F(BindingPartyTest, LoadReadsTheDeviceVaultAndNothingWithoutOne) {
  const auto party = filled(0x5B);
  ASSERT_TRUE(h.vault->put_device("binding/party", base::Bytes(party.begin(), party.end())));
  EXPECT_EQ(load_binding_party(h.vault), (BindingParty{BindingParty::Form::Bare, party}));
  EXPECT_EQ(load_binding_party(nullptr), std::nullopt);
}

// Branded elsewhere: the versioned brand against the handle proof's binding
// proof, the bare one against the party id; no brand, or one of another
// shape, never is; clearing removes the brand.
TEST_F(BindingPartyTest, TheBrandNamesAnotherIdentityOnlyWhenItDiffers) {
  const auto hp = filled(0x03), party = filled(0x66);
  struct Case {
    const char* what;
    std::optional<base::Bytes> stored;
    bool elsewhere;
  };
  const Case cases[] = {
      {"no brand", std::nullopt, false},
      {"ours, versioned", binding_marker(hp), false},
      {"another's, versioned", binding_marker(filled(0x04)), true},
      {"ours, bare", base::Bytes(party.begin(), party.end()), false},
      {"another's, bare", base::Bytes(32, 0x67), true},
      {"33 bytes starting with 2", base::testing::cat({{2}, base::Bytes(32, 0x67)}), false},
      {"40 bytes", base::Bytes(40, 0x67), false},
  };
  for (const Case& c : cases) {
    if (c.stored) {
      ASSERT_TRUE(h.vault->put_device("binding/party", *c.stored)) << c.what;
    } else {
      ASSERT_TRUE(h.vault->delete_device("binding/party")) << c.what;
    }
    EXPECT_EQ(device_binding_proof(h.vault, hp, party), c.elsewhere) << c.what;
  }
  ASSERT_TRUE(h.vault->put_device("binding/party", binding_marker(filled(0x04))));
  clear_device_binding(h.vault);
  EXPECT_FALSE(load_binding_party(h.vault));
  EXPECT_FALSE(device_binding_proof(nullptr, hp, party));
  clear_device_binding(nullptr);
}

}  // namespace
}  // namespace qorvat::network
