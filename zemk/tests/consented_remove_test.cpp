// A consented removal written by another member with the leaving device's own
// eggs folds, in memory and after the chain's document round trip.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/fleet_sign.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace zemk {
namespace {

using base::testing::filled;

// The device that leaves is the one that wrote the genesis and signed the add, so the fold must
// accept its removal by the device it added and keep that one as sole member.
TEST(ConsentedRemove, ASiblingsRemovalWithTheLeaversEggsFolds) {
  const Key32 hp = filled(0x03);
  const std::vector<DeviceSigner> devices = {
      DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x3C))),
      DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x3D)))};
  std::vector<FleetOp> chain = testing::fleet_chain_of(hp, devices);
  // The add is 500 after the genesis, so consent is given at genesis + 1500 and the removal is
  // written at genesis + 1505. The consent carries its own time `t`, the one its eggs were signed
  // over.
  const std::int64_t t = chain.back().time + 1000;
  const Key32 leaving = devices[0].ed25519_public_key(), staying = devices[1].ed25519_public_key();
  const qxd::EggList consent = devices[0].sign_with_device_keys(depart_request_message(hp, leaving, t), 1);
  chain.push_back(sign_fleet_op(devices[1], chain.back().hp, fleet_op_hash(chain.back()), FleetOpKind::remove, leaving,
                                t + 5, staying, Key32{}, FleetConsent{t, consent}, std::nullopt, std::nullopt,
                                fleet_device_schemes(chain, staying)));
  auto folded = fold_fleet_chain(chain);
  ASSERT_TRUE(folded) << debug_text(folded.error());
  EXPECT_EQ(folded->members, std::vector<Key32>{staying});
  auto back = decode_fleet_chain_section(fleet_chain_section(chain));
  ASSERT_TRUE(back) << back.error();
  // Comparing whole ops shows that the consent and its eggs survive the document form too, not
  // just the list of members.
  EXPECT_EQ(*back, chain);
}

}  // namespace
}  // namespace zemk
