// The own-display step: the entries that stand for ourselves follow the
// profile name and take our avatar when they have none; a ceremony finished
// with a sibling grows the fleet key's fan-out once.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "fleet_app_fixture.hpp"
#include "qorvat/storage/settings_store.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/memory_vault.hpp"
#include "zemk/fleet_key.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

// Four contacts share one profile. Two carry our own key and differ only in whether they already
// have an avatar; the friend and the sibling are the controls that must stay untouched.
class SelfDisplay : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    vault = attach_memory_vault();
    // The seed has to be in place before party_id below derives our id from the identity.
    app->identity.user_identity_seed = base::Secret<32>(filled(0x11));
    ASSERT_TRUE(ensure_settings_loaded(*app));
    const types::Id32 ours = *types::party_id(app->identity, false);
    own = add(ours, false, "old name");
    with_avatar = add(ours, false, "old name");
    app->contacts[with_avatar].avatar = base::Bytes(12, 0x01);
    friend_entry = add(filled(0x30), false, "Ada");
    sibling = add(filled(0x40), true, "laptop");
    app->self_avatar = avatar::Avatar{2, base::Bytes(12, 0x09)};
  }
  // Hands back an index, not a reference, because a later emplace_back may move the vector's
  // elements.
  std::size_t add(const types::Id32& key, bool is_sibling, std::string name) {
    types::Contact& c = app->contacts.emplace_back();
    c.identity_key = key;
    c.sibling = is_sibling;
    c.published_name = std::move(name);
    return app->contacts.size() - 1;
  }
  // Writes the setting only; the contact entries change on the next tick. The settings must
  // already be loaded, as SetUp makes sure.
  void name(std::string text) {
    ASSERT_TRUE(app->settings->set("profile.name", qxd::QxdType::x(std::move(text)), 1));
  }
  const types::Contact& at(std::size_t i) const { return app->contacts[i]; }

  yelb::MemoryVaultHandle vault;
  std::size_t own = 0, with_avatar = 0, friend_entry = 0, sibling = 0;
};

TEST_F(SelfDisplay, OwnEntriesFollowTheProfileNameAndTakeOurAvatarWhenTheyHaveNone) {
  name("");
  tick();
  EXPECT_EQ(at(own).published_name, "old name") << "an empty name changes nothing";
  // self_avatar is already set here, so an empty name holds back the avatar as well as the name.
  EXPECT_FALSE(at(own).avatar);

  name("Grace");
  tick();
  EXPECT_EQ(at(own).published_name, "Grace");
  EXPECT_EQ(at(with_avatar).published_name, "Grace");
  EXPECT_EQ(at(own).avatar, base::Bytes(12, 0x09)) << "ours, to be shown";
  EXPECT_EQ(at(with_avatar).avatar, base::Bytes(12, 0x01)) << "its own avatar is kept";
  // The friend and the sibling have no avatar either, so it is the key that decides who takes
  // ours, not the gap.
  EXPECT_EQ(at(friend_entry).published_name, "Ada");
  EXPECT_FALSE(at(friend_entry).avatar);
  EXPECT_EQ(at(sibling).published_name, "laptop");
  EXPECT_FALSE(at(sibling).avatar);

  // A second rename starts from "Grace" instead of "old name", which shows that the entries keep
  // following the setting.
  name("Grace H");
  tick();
  EXPECT_EQ(at(own).published_name, "Grace H") << "within one tick";
}

class SiblingGrow : public testing::FleetAppTest {};

TEST_F(SiblingGrow, TwoSiblingCeremoniesInOneTickGrowTheFanOutOnce) {
  const zemk::DeviceSigner& me = *app->services->device_keys();
  // The fleet starts with our own signing key as its one member.
  auto minted = zemk::mint_fleet_key(service.endpoint(), hp, me.ed25519(), std::vector<zemk::Key32>{me.ed25519_public_key()},
                                     handle_seed);
  ASSERT_TRUE(minted.has_value()) << minted.error();
  app->services->fleet_key().set(minted->key);
  const auto before = service.fanout(hp);
  // Without a value here, the comparisons below could pass or fail on an empty fan-out.
  ASSERT_TRUE(before);

  // The flag is a bool, so two ceremonies before a tick collapse into one request.
  app->newly_egged_sibling = true;  // one ceremony
  app->newly_egged_sibling = true;  // and another, on the same tick
  tick();
  EXPECT_FALSE(app->newly_egged_sibling);
  EXPECT_EQ(testing::log_lines_starting("FANOUT: newly egged sibling"),
            std::vector<std::string>{"FANOUT: newly egged sibling \u2014 growing so it gets a wrap"});
  // The fixture holds thread bodies back until run_held, so one entry means one grow was started
  // and has not run yet.
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(service.fanout(hp), before) << "the grow runs on its own thread";
  run_held();
  EXPECT_NE(service.fanout(hp), before);
  EXPECT_EQ(testing::log_lines_starting("FANOUT: grew to revision").size(), 1u);

  // The first tick cleared the flag, so this one has no reason to start another grow.
  tick();
  EXPECT_TRUE(held.empty()) << "nothing more without a new ceremony";
}

}  // namespace
}  // namespace qorvat::ui
