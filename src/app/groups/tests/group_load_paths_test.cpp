// The two ways stored groups reach the application, the resume's merge and the
// query worker's load taken in after an attest, end in one state: the same
// rosters, local sections, offers, group chains and conversations.

#include <gtest/gtest.h>

#include <algorithm>

#include "../../../groups/tests/group_documents_testing.hpp"
#include "conversation_app_testing.hpp"
#include "group_roster_testing.hpp"
#include "qorvat/groups/bond_offers.hpp"
#include "qorvat/groups/molecule_local.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/network/handle_query/attested_load.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qorvat/app/launch/attestation.hpp"
#include "qorvat/app/lifecycle/resume_loads.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/contexts.hpp"
#include "yelb/named_lists.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::testing {
namespace {

// Flattens the application's group tables into plain vectors, so that the outcomes of two load
// routes can be compared with one defaulted ==. The test writes records to the vault, loads them
// by one route, takes a snapshot, empties the tables and loads again by the other. Vectors compare
// in sequence, so the same entries in another order count as a difference.
struct GroupState {
  std::vector<types::Id32> rosters, locals_ids, offers, chains, conversations;
  std::vector<groups::MoleculeLocal> locals;
  friend bool operator==(const GroupState&, const GroupState&) = default;
};

class GroupLoadPaths : public ConversationAppTest {
 protected:
  // Rosters, offers, chains and conversations are compared by id alone; only the local sections
  // are compared by value.
  GroupState state() const {
    GroupState s;
    for (const auto& m : app->molecules) s.rosters.push_back(m.molecule_id);
    for (const auto& [id, local] : app->molecule_locals) {
      s.locals_ids.push_back(id);
      s.locals.push_back(local);
    }
    for (const auto& o : app->bond_offers) s.offers.push_back(o.group_id);
    for (const auto& [id, chains] : app->friendships) s.chains.push_back(id);
    for (const auto& c : app->conversations) s.conversations.push_back(c.token);
    return s;
  }
  // Empties the tables in memory and leaves the vault as it is, so whatever a later snapshot holds
  // was read back by the route under test and not left over from the one before.
  void forget_groups() {
    app->molecules.clear();
    app->molecule_locals.clear();
    app->bond_offers.clear();
    app->friendships.clear();
    app->conversations.clear();
  }
  base::ManualClock doc_clock;
};

TEST_F(GroupLoadPaths, TheResumeAndTheAttestedLoadEndInOneState) {
  yelb::DeviceVault& vault = *h.vault;
  // One id for each kind of stored group: roster with chains, roster without chains, and an offer
  // with no stored roster of its own.
  const types::Id32 with_chains = filled(0x61), without = filled(0x62), offered = filled(0x63);
  const std::vector<types::Id32> members{filled(0x11)};
  for (const types::Id32& g : {with_chains, without}) {
    const auto roster = standing_roster(g, filled(0xF0), members);
    ASSERT_TRUE(vault.put(yelb::record_entry_key("molecule", g),
                          groups::encode_molecule_roster(g, roster.records, doc_clock).value()));
  }
  ASSERT_TRUE(vault.put(yelb::record_entry_key("chains", with_chains),
                        types::encode_friendship_chains(groups::testing::group_chains(with_chains, members)).value()));
  // Only this group gets a local section, with a value in each field, so a route that loses one of
  // them gives an unequal snapshot.
  ASSERT_TRUE(groups::write_molecule_local(with_chains, groups::MoleculeLocal{{{filled(0x11), 7}}, true, 2}, vault,
                                           doc_clock));
  ASSERT_TRUE(yelb::save_molecule_list(vault, {with_chains, without}, doc_clock));
  const groups::BondOffer offer{offered, standing_roster(offered, filled(0x11), {}).records, filled(0x11), 99, false};
  ASSERT_TRUE(groups::encode_bond_offer(offer, vault, doc_clock));
  ASSERT_TRUE(yelb::save_bond_offer_list(vault, {offered}, doc_clock));

  forget_groups();
  ui::merge_stored_groups(*app, h.vault);
  const GroupState resumed = state();
  // These literal expectations anchor the comparison at the end: without them, two routes that
  // both loaded nothing would agree.
  EXPECT_EQ(resumed.rosters, (std::vector<types::Id32>{with_chains, without}));
  EXPECT_EQ(resumed.chains, std::vector<types::Id32>{with_chains}) << "no group record without chains";
  EXPECT_EQ(resumed.offers, std::vector<types::Id32>{offered});

  ::zemk::testing::FakeZemkService fake;
  network::AttestedLoadInputs in;
  in.endpoint = fake.endpoint();
  in.party_seed = filled(0x11);
  in.keys = app->services->device_keys();
  in.clock = &clock;
  const network::AttestedLoad load = network::attested_load(h.vault, in);
  forget_groups();
  ui::merge_attested_tables(*app, load);
  // Same vault, second route: the tables were emptied in between, so equality has to come from the
  // stored records.
  EXPECT_EQ(state(), resumed);
}

}  // namespace
}  // namespace qorvat::testing
