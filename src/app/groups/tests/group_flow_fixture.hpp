#pragma once
// Three applications in one process, each over its own memory vault with its
// own device key and identity: A is friends with B and with C, B and C are not
// friends. What each hands its friendship sender is kept, and a test carries
// those frames to the friend's frame handling as the chat layer hands them
// over; the group rows each queues are taken as the pump posts them and
// carried to the other members' group conversations, where a test may drop,
// repeat or reorder them.

#include <gtest/gtest.h>

#include <algorithm>

#include "app_testing.hpp"
#include "base/encoding.hpp"
#include "group_keys_fixture.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/app/messaging/inbound_frame.hpp"
#include "qorvat/app/groups/frame_handling.hpp"
#include "qorvat/app/groups/group_actions.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {

struct FlowApp {
  std::uint8_t tag = 0;
  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
  std::unique_ptr<ui::QorvatApp> app;
  types::Id32 party{}, device{};
  // What the application handed its friendship sender: (contact, frame).
  std::vector<std::pair<std::size_t, ui::ChatMessage>> sent;
  bool send_ok = true;
};

// A group row as the pump posts it: who queued it and the frame it carries.
struct PostedRow {
  FlowApp* from = nullptr;
  types::Id32 group{};
  conversation::MoleculeFrameKind kind{};
  conversation::GroupBlock frame;
  std::optional<conversation::EraKeyMaterial> era_keys;
};

class GroupFlowTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    for (auto [p, tag] : {std::pair{&a, 0x81}, std::pair{&b, 0x82}, std::pair{&c, 0x83}}) make(*p, static_cast<std::uint8_t>(tag));
    befriend(a, b);
    befriend(a, c);
  }
  void TearDown() override {
    for (FlowApp* p : {&a, &b, &c}) p->app.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  void make(FlowApp& p, std::uint8_t tag) {
    p.tag = tag;
    yelb::DeviceVaultOptions options;
    options.device_id = filled(tag);
    p.h = yelb::open_memory_vault(p.store, options);
    ASSERT_TRUE(p.h.vault->set_identity(filled(static_cast<std::uint8_t>(tag + 0x10))));
    auto services = std::make_shared<services::Services>(p.h.vault, clock);
    services->install_device_keys(zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(tag))));
    p.app = make_test_app(std::move(services));
    p.app->storage = p.h.vault;
    p.app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(static_cast<std::uint8_t>(tag + 0x20))));
    p.app->search_box.emplace();
    p.party = *types::party_id(p.app->identity, false);
    p.device = p.app->services->device_keys()->ed25519_public_key();
    p.app->messaging.send = [&p](ui::AppState&, std::size_t contact, const ui::ChatMessage& m) {
      p.sent.emplace_back(contact, m);
      return p.send_ok;
    };
    p.app->messaging.persist_rows = [](ui::AppState&, std::size_t, std::span<const conversation::MessageRow>,
                                       std::vector<std::uint64_t>) {};
  }

  static types::Contact contact_of(const FlowApp& p) {
    types::Contact k;
    k.id = filled(static_cast<std::uint8_t>(p.tag + 0x10));
    k.identity_key = p.party;
    k.identity_hash = filled(static_cast<std::uint8_t>(p.tag + 0x30));
    k.pubkey = p.device;
    k.clutch_state = types::ClutchState::Complete;
    return k;
  }
  static void befriend(FlowApp& x, FlowApp& y) {
    x.app->contacts.push_back(contact_of(y));
    y.app->contacts.push_back(contact_of(x));
  }
  static std::size_t contact_in(const FlowApp& at, const FlowApp& of) {
    for (std::size_t i = 0; i < at.app->contacts.size(); ++i) {
      if (at.app->contacts[i].pubkey == of.device) return i;
    }
    return at.app->contacts.size();
  }
  FlowApp* app_of_device(const types::Id32& device) {
    for (FlowApp* p : {&a, &b, &c}) {
      if (p->device == device) return p;
    }
    return nullptr;
  }

  // `p`'s user founds a group of the typed name, its bundle made on the seal
  // worker: its id (none when nothing was founded).
  std::optional<types::Id32> found(FlowApp& p, std::string_view typed) {
    p.app->new_atom_mode = true;
    p.app->search_box->replace_text(typed);
    const std::size_t before = p.app->molecules.size();
    ui::found_molecule(*p.app, p.app->search_box->text());
    finish_jobs(*p.app);
    if (p.app->molecules.size() == before) return std::nullopt;
    return p.app->molecules.back().molecule_id;
  }
  // `p`'s user presses "Bind" on the group's offer; the bind is made once its
  // bundle comes back from the seal worker.
  static void press_bind(FlowApp& p, const types::Id32& group) {
    ui::join_molecule(*p.app, group);
    finish_jobs(*p.app);
  }

  // Hands `to` one frame as its chat layer would: from the friend `from`, in
  // the conversation of that friendship; `taken`: the next tick takes what
  // the seal worker made of it.
  static void hand_friend_frame(FlowApp& from, FlowApp& to, const ui::ChatMessage& m, bool taken = true) {
    const std::size_t contact = contact_in(to, from);
    conversation::Conversation* conv = ui::materialize_conversation(*to.app, contact);
    ASSERT_NE(conv, nullptr);
    const std::size_t index = static_cast<std::size_t>(conv - to.app->conversations.data());
    ASSERT_TRUE(m.control && m.group);
    ui::on_molecule_frame(*to.app, ui::MoleculeFrameIn{.contact = contact,
                                                       .conversation = index,
                                                       .kind = *conversation::molecule_frame_kind(*m.control),
                                                       .frame = &*m.group,
                                                       .era_keys = m.era_keys ? &*m.era_keys : nullptr,
                                                       .row_time = m.timestamp});
    // A join wrap is opened on the seal worker and taken by the next tick.
    if (taken && *conversation::molecule_frame_kind(*m.control) == conversation::MoleculeFrameKind::Wrap) {
      finish_jobs(*to.app);
    }
  }
  // Every frame `from` sent to its friends, delivered once; what was delivered.
  std::vector<ui::ChatMessage> deliver_sent(FlowApp& from) {
    std::vector<std::pair<std::size_t, ui::ChatMessage>> taken = std::move(from.sent);
    from.sent.clear();
    std::vector<ui::ChatMessage> out;
    for (auto& [contact, m] : taken) {
      if (!m.group) continue;
      FlowApp* to = app_of_device(*from.app->contacts.at(contact).pubkey);
      if (to == nullptr) continue;
      hand_friend_frame(from, *to, m);
      out.push_back(std::move(m));
    }
    return out;
  }

  // The group rows `from` queued, taken as the pump posts them.
  std::vector<PostedRow> take_rows(FlowApp& from) {
    std::vector<ui::QueuedGroupSend> taken = std::move(from.app->queued_group_sends);
    from.app->queued_group_sends.clear();
    std::vector<PostedRow> out;
    for (ui::QueuedGroupSend& s : taken) {
      if (!s.message.group) continue;
      PostedRow r{&from, s.group_token, static_cast<conversation::MoleculeFrameKind>(s.control_kind), *s.message.group,
                  s.message.era_keys};
      r.frame.sender = from.party;
      out.push_back(std::move(r));
    }
    return out;
  }
  // One posted row landing in `to`'s group conversation (nothing without one).
  static void land(const PostedRow& r, FlowApp& to) {
    const auto conv = ui::find_conversation_by_token(to.app->conversations, r.group);
    if (!conv) return;
    ui::on_molecule_frame(*to.app, ui::MoleculeFrameIn{.contact = contact_in(to, *r.from),
                                                       .conversation = *conv,
                                                       .kind = r.kind,
                                                       .frame = &r.frame,
                                                       .era_keys = r.era_keys ? &*r.era_keys : nullptr,
                                                       .row_time = 1});
    // An era wrap is opened on the seal worker and taken by the next tick.
    if (r.kind == conversation::MoleculeFrameKind::Wrap) finish_jobs(*to.app);
  }
  // Every row `from` queued, to every other member app.
  void post_rows(FlowApp& from) {
    for (const PostedRow& r : take_rows(from)) {
      for (FlowApp* to : {&a, &b, &c}) {
        if (to != &from) land(r, *to);
      }
    }
  }
  // The seal worker's results taken in by each.
  void finish_all() {
    for (FlowApp* p : {&a, &b, &c}) finish_jobs(*p->app);
  }

  // The whole bind of `joiner` into A's group: A offers, the joiner binds, A
  // answers, and every row and frame this made reaches its members.
  void bind(FlowApp& joiner, const types::Id32& group) {
    ui::offer_molecule(*a.app, group, contact_in(a, joiner));
    ASSERT_EQ(deliver_sent(a).size(), 1u);
    press_bind(joiner, group);
    ASSERT_EQ(deliver_sent(joiner).size(), 1u);
    finish_all();
    deliver_sent(a);  // the wraps
    settle();
  }
  // Rows, mints and wraps until nothing is left to carry.
  void settle() {
    for (int round = 0; round < 6; ++round) {
      finish_all();
      for (FlowApp* p : {&a, &b, &c}) {
        deliver_sent(*p);
        post_rows(*p);
      }
    }
  }

  static groups::RosterRecords& roster(FlowApp& p, const types::Id32& g) {
    return groups::find_roster(std::span<groups::MoleculeRoster>(p.app->molecules), g)->records;
  }
  static bool holds_roster(FlowApp& p, const types::Id32& g) {
    return groups::find_roster(std::span<groups::MoleculeRoster>(p.app->molecules), g) != nullptr;
  }
  static types::FriendshipChains* chains(FlowApp& p, const types::Id32& g) { return ui::chains_of_friendship(*p.app, g); }

  // The era owner and the other of two standing members.
  std::pair<FlowApp*, FlowApp*> owner_of(FlowApp& x, FlowApp& y) { return x.party < y.party ? std::pair{&x, &y} : std::pair{&y, &x}; }

  // Where two record sets differ, for a failure's message.
  static std::string roster_diff(const groups::RosterRecords& x, const groups::RosterRecords& y) {
    std::string out;
    const auto h = [](const types::Id32& id) { return base::to_hex(base::ByteView(id).first(4)); };
    if (x.genesis != y.genesis) out += " genesis;";
    if (x.title != y.title) out += " title;";
    for (const auto& [p, m] : x.members) {
      if (!y.members.contains(p) || y.members.at(p) != m) out += " member " + h(p) + ";";
    }
    for (const auto& [p, l] : x.leaves) {
      if (!y.leaves.contains(p) || y.leaves.at(p) != l) out += " leave " + h(p) + ";";
    }
    for (const auto& [k, v] : x.bundles) {
      if (!y.bundles.contains(k) || y.bundles.at(k) != v) out += " bundle " + h(k.first) + ";";
    }
    for (const auto& [k, v] : x.vouches) {
      if (!y.vouches.contains(k) || y.vouches.at(k) != v) out += " vouches " + h(k.voucher) + "->" + h(k.subject) + ";";
    }
    out += " sizes " + std::to_string(x.members.size()) + "/" + std::to_string(y.members.size()) + " " +
           std::to_string(x.vouches.size()) + "/" + std::to_string(y.vouches.size()) + " " +
           std::to_string(x.bundles.size()) + "/" + std::to_string(y.bundles.size());
    return out;
  }
  void expect_same_roster(FlowApp& x, FlowApp& y, const types::Id32& g) {
    EXPECT_EQ(roster(x, g), roster(y, g)) << int(x.tag) << " vs " << int(y.tag) << ":" << roster_diff(roster(x, g), roster(y, g))
                                          << " | " << roster_diff(roster(y, g), roster(x, g));
  }

  static std::vector<std::string> lines_starting(std::string_view prefix) { return log_lines_starting(prefix); }

  base::ManualClock clock;
  FlowApp a, b, c;
};

}  // namespace qorvat::testing
