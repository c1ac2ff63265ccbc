// An era wrap inside the group is opened on the member's seal worker and
// installed when the tick takes it, against the group as it is then; a frame
// of the wrap's era that comes while it is opened waits for it and cuts the
// group over as it did when the wrap was installed where it landed.

#include <gtest/gtest.h>

#include <latch>

#include "group_keys_fixture.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/app/groups/era_mint.hpp"
#include "qorvat/app/groups/era_wrap_intake.hpp"
#include "qorvat/app/groups/frame_handling.hpp"
#include "qorvat/app/groups/group_actions.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using ui::QueuedGroupSend;

class EraWrapIntake : public GroupKeysTest {
 protected:
  void SetUp() override {
    GroupKeysTest::SetUp();
    publish(*m.app);
    mint_to_m();
  }
  void TearDown() override {
    if (gate) gate->count_down();
    GroupKeysTest::TearDown();
  }

  // F mints era 4 from era 3: the era it holds pending and its wrap to M.
  void mint_to_m() {
    chains_in(*app, group).pending.reset();
    app->own_pending_eras.clear();
    app->queued_group_sends.clear();
    ui::mint_molecule_era(*app, group);
    finish_jobs(*app);
    ASSERT_TRUE(chains_in(*app, group).pending);
    minted = *chains_in(*app, group).pending;
    wrap = {};
    for (const QueuedGroupSend& s : app->queued_group_sends) {
      if (s.message.group && s.message.group->wrap && s.message.group->wrap->recipient == device_of(*m.app)) wrap = s;
    }
    ASSERT_TRUE(wrap.message.group);
    logging::clear_log();
  }

  // M's seal worker waits until open_gate().
  void close_gate() {
    gate.emplace(1);
    ASSERT_TRUE(qorvat::app::post_boxed_job(m.app->seal_worker, [l = &*gate] { l->wait(); }));
  }
  void open_gate() {
    gate->count_down();
    wait_for_worker(m.app->seal_worker);
    gate.reset();
  }

  // F's wrap to M landing in M's group conversation.
  void land_wrap() {
    const auto conv = ui::find_conversation_by_token(m.app->conversations, group);
    ASSERT_TRUE(conv);
    ui::on_molecule_frame(*m.app, ui::MoleculeFrameIn{.contact = m.app->contacts.size(),
                                                      .conversation = *conv,
                                                      .kind = conversation::MoleculeFrameKind::Wrap,
                                                      .frame = &*wrap.message.group,
                                                      .era_keys = &*wrap.message.era_keys,
                                                      .row_time = 1,
                                                      .signer = device_of(*app)});
  }

  // F as M's friend, so that M's chat arm takes F's frames of the group.
  void befriend_f() {
    types::Contact f;
    f.id = filled(0x91);
    f.identity_key = f_party;
    f.identity_hash = filled(0x92);
    f.pubkey = device_of(*app);
    f.clutch_state = types::ClutchState::Complete;
    m.app->contacts.push_back(f);
    m.app->inbound.standing_member = [](ui::AppState& a, const types::Id32& g, const types::Id32& p) {
      return ui::standing_member(a, g, p);
    };
  }
  // A frame F sends the group on a lane of the era it minted.
  network::status::ChatMessage frame_of_minted_era() const {
    network::status::ChatMessage frame;
    frame.data = base::Bytes(48, 0x66);
    frame.era = minted.tag;
    frame.tok = chains_in(*m.app, group).token;
    frame.lane = filled(0x93);
    frame.time = 77;
    frame.signer = device_of(*app);
    return frame;
  }

  QueuedGroupSend wrap;
  types::PendingEra minted;
  std::optional<std::latch> gate;
};

TEST_F(EraWrapIntake, AWrapIsInstalledOnlyWhenTheTickTakesItAgainstTheGroupAsItIsThen) {
  enum class Meanwhile { nothing, left, not_held, moved_on };
  struct Case {
    const char* name;
    Meanwhile meanwhile;
    bool installed;
    const char* line;
  };
  const Case cases[] = {
      {"nothing changed", Meanwhile::nothing, true,
       "MOLECULE: era 4 for 6c6c6c6c installed as pending \u2014 cutover on the first frame tagged with it or our next "
       "send"},
      {"we left, the others remain", Meanwhile::left, false,
       "MOLECULE: wrap for era 4 in 6c6c6c6c \u2014 we left the group before it was opened; dropped"},
      {"the group no longer held", Meanwhile::not_held, false,
       "MOLECULE: wrap for era 4 in 6c6c6c6c \u2014 we left the group before it was opened; dropped"},
      {"the group moved to era 4 another way", Meanwhile::moved_on, false,
       "MOLECULE: wrap for era 4 in 6c6c6c6c while we hold 4 \u2014 not the next era; ignored (re-serve carries the "
       "one we need)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.app->molecules.clear();
    m.app->friendships.clear();
    m.app->conversations.clear();
    join_group(*m.app);
    roster_in(*app, group).bundles.erase({m_party, device_of(*m.app)});
    publish(*m.app);  // M's bundle secrets for this round, in F's roster
    mint_to_m();
    close_gate();
    land_wrap();
    ui::take_molecule_jobs(*m.app);  // a tick while the wrap is still on the worker
    EXPECT_FALSE(chains_in(*m.app, group).pending) << "nothing is installed before the tick takes the wrap";
    EXPECT_TRUE(log_lines_starting("MOLECULE:").empty());
    switch (c.meanwhile) {
      case Meanwhile::nothing: break;
      case Meanwhile::left: ASSERT_TRUE(qorvat::app::leave_molecule(*m.app, group)); break;
      case Meanwhile::not_held:
        qorvat::app::delete_molecule_chains(*m.app, group);
        std::erase_if(m.app->molecules, [&](const groups::MoleculeRoster& r) { return r.molecule_id == group; });
        break;
      case Meanwhile::moved_on: chains_in(*m.app, group).era_index = 4; break;
    }
    logging::clear_log();
    open_gate();
    ui::take_molecule_jobs(*m.app);
    EXPECT_TRUE(m.app->wrap_opens.empty());
    EXPECT_EQ(log_lines_starting("MOLECULE:"), std::vector<std::string>{c.line});
    const types::FriendshipChains* k = ui::chains_of_friendship(*m.app, group);
    ASSERT_EQ(k != nullptr && k->pending.has_value(), c.installed);
    if (c.installed) {
      // What F minted, as M derived it where the wrap landed.
      EXPECT_EQ(k->pending->index, 4u);
      EXPECT_EQ(k->pending->root, minted.root);
      EXPECT_EQ(k->pending->history_key, minted.history_key);
      EXPECT_EQ(k->pending->tag, minted.tag);
      EXPECT_EQ(k->era_index, 3u);
    }
  }
}

TEST_F(EraWrapIntake, AFrameOfTheWrapsEraWaitsWhileItIsOpenedAndThenCutsTheGroupOver) {
  befriend_f();
  struct Case {
    const char* name;
    bool wrap_on_worker;
  };
  // Dropped without a wrap, the frame changes nothing for the case after it.
  const Case cases[] = {{"no wrap on the worker", false}, {"the wrap on the worker", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    if (c.wrap_on_worker) {
      close_gate();
      land_wrap();
    }
    ui::StatusCall call;
    network::status::ChatMessage frame = frame_of_minted_era();
    ui::on_chat_message(*m.app, call, frame);
    const std::size_t dropped = log_lines_starting("CHAT: frame tagged era").size();
    if (!c.wrap_on_worker) {
      // As without the wrap ever coming: an era not known here.
      EXPECT_EQ(dropped, 1u);
      EXPECT_TRUE(m.app->frames_for_wraps.empty());
      EXPECT_EQ(chains_in(*m.app, group).era_index, 3u);
      continue;
    }
    EXPECT_EQ(dropped, 0u) << "the frame waits for the wrap";
    EXPECT_EQ(m.app->frames_for_wraps.size(), 1u);
    EXPECT_TRUE(m.app->carried_updates.empty());
    open_gate();
    ui::take_molecule_jobs(*m.app);
    EXPECT_TRUE(m.app->frames_for_wraps.empty());
    ASSERT_EQ(m.app->carried_updates.size(), 1u) << "back to the drain once the era is installed";
    network::status::ChatMessage again = std::get<network::status::ChatMessage>(m.app->carried_updates.front());
    EXPECT_EQ(again, frame_of_minted_era());
    m.app->carried_updates.clear();
    ui::on_chat_message(*m.app, call, again);
    // The frame found the era pending and cut the group over to it, as it did
    // when the wrap was installed before the frame came.
    const types::FriendshipChains& k = chains_in(*m.app, group);
    EXPECT_FALSE(k.pending);
    EXPECT_EQ(k.era_index, 4u);
    EXPECT_EQ(k.lane_root, minted.root);
    EXPECT_EQ(log_lines_starting("ERA: cut over").size(), 1u);
    EXPECT_TRUE(log_lines_starting("CHAT: frame tagged era").empty());
    EXPECT_EQ(call.era_cut_over_chains, std::vector<types::Id32>{group});
  }
}

TEST_F(EraWrapIntake, AMintOfTheGroupWaitsWhileAWrapIsOpenedAndStartsFromTheEraItBrings) {
  close_gate();
  land_wrap();
  ui::mint_molecule_era(*m.app, group);
  EXPECT_EQ(log_lines_starting("MOLECULE: next era of 6c6c6c6c held").size(), 1u);
  EXPECT_EQ(m.app->held_mints.size(), 1u);
  open_gate();
  ui::take_molecule_jobs(*m.app);  // the wrap, then the held mint starts
  finish_jobs(*m.app);
  // M cut over to F's era 4 before its own mint, which moves on to era 5.
  const types::FriendshipChains& k = chains_in(*m.app, group);
  EXPECT_EQ(k.era_index, 4u);
  EXPECT_EQ(k.lane_root, minted.root);
  ASSERT_TRUE(k.pending);
  EXPECT_EQ(k.pending->index, 5u);
  EXPECT_TRUE(m.app->held_mints.empty());
}

}  // namespace
}  // namespace qorvat::testing
