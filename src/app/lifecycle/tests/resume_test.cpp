// The resume from a seeded in-memory vault: rounds in flight kept across the
// reload, the census, the self-stub purge, the scrub of parked rounds, the
// fleet-refresh list and the Ready screen after a failed open.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "lookup_double.hpp"
#include "platform_testing.hpp"
#include "resume_fixture.hpp"
#include "qorvat/storage/settings_blob.hpp"
#include "qorvat/text/ui_text.hpp"
#include "text_testing.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/party.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/named_lists.hpp"
#include "qorvat/app/lifecycle/resume.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using Id32 = std::array<std::uint8_t, 32>;

constexpr std::int64_t kSecond = qxd::OrvenTime::ticks_per_second;

TEST_F(Resume, YoungRoundsSurviveTheReloadAndNeverUndoComplete) {
  const std::int64_t now = qxd::OrvenTime::now(clock);
  types::Contact young = contact(0x11, 0x21), old = contact(0x12, 0x22), done = contact(0x13, 0x23);
  done.clutch_state = types::ClutchState::Complete;
  for (auto* c : {&young, &old, &done}) stored(*c);
  auto in_flight = [&](types::Contact c, std::int64_t age, std::uint8_t mark) {
    c.round.keypairs.emplace().braid = mark;
    c.round.round_opened_at = now - age;
    c.round.slots = {types::ClutchSlot{.party = filled(mark)}};
    c.round.ceremony_id = filled(mark);
    c.clutch_state = types::ClutchState::Pending;
    return c;
  };
  app->contacts = {in_flight(young, 299 * kSecond, 1), in_flight(old, 300 * kSecond, 2),
                   in_flight(done, 10 * kSecond, 3),
                   // The same party key again: the later copy is the one kept.
                   in_flight(young, 5 * kSecond, 4)};
  resume_now();

  ASSERT_EQ(app->contacts.size(), 3u);
  ASSERT_TRUE(find(0x11)->round.keypairs);
  EXPECT_EQ(find(0x11)->round.keypairs->braid, 4);
  EXPECT_EQ(find(0x11)->round.ceremony_id, filled(4));
  EXPECT_EQ(find(0x11)->round.slots.size(), 1u);
  EXPECT_EQ(find(0x11)->clutch_state, types::ClutchState::Pending);
  EXPECT_FALSE(find(0x12)->round.keypairs) << "300 s is too old";
  // Stored as awaiting the peer's proof, with no round left to check it against: started over.
  EXPECT_EQ(find(0x12)->clutch_state, types::ClutchState::Pending);
  ASSERT_TRUE(find(0x13)->round.keypairs);
  EXPECT_EQ(find(0x13)->round.keypairs->braid, 3);
  EXPECT_EQ(find(0x13)->clutch_state, types::ClutchState::Complete);
  EXPECT_EQ(lines_starting("CLUTCH: preserved").size(), 2u);
}

// The query worker is handed the session's parts in its own order: the party
// seed, the identity seed, the handle proof.
TEST_F(Resume, AnEmptyVaultStillReportsItsContactsReachesReadyAndHandsTheRootsToTheQueryWorker) {
  testing::LookupDouble lookup;
  lookup.start(*app);
  resume_now();
  EXPECT_EQ(lines_starting("UI: loaded"), std::vector<std::string>{"UI: loaded 0 contact(s) from local vault on resume"});
  EXPECT_TRUE(lines_starting("SIBLING:").empty());
  EXPECT_TRUE(app->screen.is(ScreenTag::ready));
  EXPECT_EQ(app->storage, h.vault);
  EXPECT_EQ(lines_starting("PERF: resume load \u2014 vault ").size(), 1u);
  EXPECT_EQ(lines_starting("UI: resumed to Ready").size(), 1u);
  ASSERT_TRUE(lookup.next_answer(*app)) << "the worker never answered";
  EXPECT_EQ(app->lookup.query->handle_proof(), filled(0x03));
  EXPECT_EQ(app->lookup.query->party_seed(), filled(0x01));
  app->lookup.query.reset();
}

TEST_F(Resume, WithoutAHandleQueryTheResumeStillReachesReady) {
  resume_now();
  EXPECT_TRUE(app->screen.is(ScreenTag::ready));
  EXPECT_TRUE(lines_starting("UI: resumed to Ready").empty());
}

TEST_F(Resume, AFailedOpenTouchesNoTableAndStillShowsReady) {
  testing::LookupDouble lookup;
  lookup.start(*app);
  stored(contact(0x11, 0x21));
  app->contacts = {contact(0x55, 0x56)};
  resume_now(false);
  ASSERT_TRUE(lookup.next_answer(*app)) << "the query worker still got the session roots";
  EXPECT_EQ(app->lookup.query->handle_proof(), filled(0x03));
  app->lookup.query.reset();
  EXPECT_EQ(lines_starting("STORAGE: init failed"),
            std::vector<std::string>{"STORAGE: init failed on resume: Vault: device vault unavailable"});
  EXPECT_TRUE(app->storage_lost_data);
  EXPECT_FALSE(app->storage);
  ASSERT_EQ(app->contacts.size(), 1u);
  EXPECT_EQ(app->contacts[0].identity_key, filled(0x55));
  EXPECT_TRUE(app->screen.is(ScreenTag::ready));
  EXPECT_TRUE(lines_starting("PERF:").empty());
}

// A sibling carries our own handle hash and has no rows: it is still no stub.
TEST_F(Resume, StoredSiblingsFollowTheContactsAndAreNeverPurgedAsStubs) {
  const types::Contact friend_contact = contact(0x11, 0x21);
  stored(friend_contact);
  types::Contact laptop;
  laptop.sibling = true;
  laptop.pubkey = filled(0xD1);
  laptop.id = types::sibling_party_id(filled(0xD1));
  laptop.identity_key = laptop.id;
  laptop.identity_hash = filled(0x03);
  laptop.published_name = "laptop";
  stored(laptop);
  resume_now();
  EXPECT_EQ(lines_starting("SIBLING:"), std::vector<std::string>{"SIBLING: loaded 1 sibling(s) from local vault on resume"});
  ASSERT_EQ(app->contacts.size(), 2u);
  EXPECT_EQ(app->contacts[0].identity_key, filled(0x11));
  EXPECT_TRUE(app->contacts[1].sibling);
  EXPECT_EQ(app->contacts[1].published_name, "laptop");
  EXPECT_EQ(lines_starting("UI: loaded"), std::vector<std::string>{"UI: loaded 2 contact(s) from local vault on resume"});
  EXPECT_TRUE(lines_starting("STORAGE: census \u2014 PURGING").empty());
  auto siblings = yelb::load_sibling_list(*h.vault);
  ASSERT_TRUE(siblings);
  EXPECT_EQ(siblings->size(), 1u);
}

// A sibling's conversation is keyed with our sibling party id, a friend's with
// our identity party id; without a fleet party id a sibling has none yet.
TEST_F(Resume, EachConversationIsKeyedWithOurPartyIdForItsKind) {
  const types::Contact friend_contact = contact(0x11, 0x21);
  stored(friend_contact);
  types::Contact laptop;
  laptop.sibling = true;
  laptop.pubkey = filled(0xD1);
  laptop.id = types::sibling_party_id(filled(0xD1));
  laptop.identity_key = laptop.id;
  laptop.identity_hash = filled(0x03);
  stored(laptop);
  auto token = [](Id32 a, Id32 b) {
    std::vector<Id32> ids{a, b};
    std::sort(ids.begin(), ids.end());
    return types::compute_friendship_id(ids);
  };
  auto has = [&](const Id32& t) {
    return std::ranges::find(app->conversations, t, &conversation::Conversation::token) != app->conversations.end();
  };

  resume_now();
  EXPECT_EQ(app->conversations.size(), 1u) << "no fleet party id: the sibling has no conversation yet";
  EXPECT_TRUE(has(token(filled(0x11), own)));
  EXPECT_FALSE(has(token(laptop.identity_key, own)));

  app->identity.fleet_party_id = filled(0xF1);
  resume_now();
  const Id32 sibling_token = token(laptop.identity_key, types::sibling_party_id(filled(0xF1)));
  EXPECT_TRUE(has(sibling_token));
  EXPECT_FALSE(has(token(laptop.identity_key, own)));
  EXPECT_EQ(lines_starting("STORAGE: census \u2014 03030303 table " + base::to_hex(base::ByteView(sibling_token).first(4)))
                .size(),
            1u);
}

TEST_F(Resume, TheSettingsStoreIsLoadedAndAppliedOnlyWhenNoneIsLoaded) {
  testing::LanguageScope language(0);
  ASSERT_TRUE(storage::save_settings_blob(*h.vault, {zemk::GlobalsRow{"display.lang", qxd::QxdType::x("uk"), 1, false}},
                                          {}, clock));
  resume_now();
  ASSERT_TRUE(app->settings);
  EXPECT_EQ(text::interface_language(), 12);
  text::set_interface_language(0);
  resume_now();
  EXPECT_EQ(text::interface_language(), 0) << "the store already loaded is kept";
}

// Our stored avatar is opened on a thread of its own and reported to the drain
// (a document that is no avatar reports its failure, for the drain to drop it);
// without one the avatar-pin publish waits with the identity seed.
TEST_F(Resume, AStoredAvatarIsOpenedOffTheUiThreadAndReported) {
  auto proxy = std::make_shared<testing::RecordingProxy>();
  app->set_event_proxy(proxy);
  app->worker_channels.emplace();
  std::vector<std::string> names;
  std::vector<std::function<void()>> held;
  bool thread_starts = true;
  app->thread_starter = [&](std::string name, std::function<void()> body) {
    names.push_back(std::move(name));
    if (thread_starts) held.push_back(std::move(body));
    return thread_starts;
  };
  auto report = [&]() { return app->worker_channels->avatars.rx.try_recv(); };

  resume_now();
  EXPECT_TRUE(app->pending_avatar_pin_seed) << "nothing stored: the pin publish waits";
  EXPECT_TRUE(held.empty());

  app->pending_avatar_pin_seed.reset();
  ASSERT_TRUE(h.vault->put(storage::entry_key(storage::entry_names::avatar, filled(0x01)), base::Bytes{1, 2, 3}));
  resume_now();
  EXPECT_FALSE(app->pending_avatar_pin_seed);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_FALSE(report()) << "nothing is opened on the UI thread";
  held[0]();
  auto opened = report();
  ASSERT_TRUE(opened);
  ASSERT_FALSE(opened->pixels);
  EXPECT_EQ(opened->pixels.error().kind, avatar::DecodeFailure::Kind::bad_data);
  EXPECT_EQ(proxy->wait_for(1), std::vector<vimra::UserEvent>{4}) << "the loop is woken for the report";

  // A thread that cannot be started: opened at once instead.
  thread_starts = false;
  resume_now();
  EXPECT_TRUE(report());
  EXPECT_EQ(names, (std::vector<std::string>{"avatar-decode", "avatar-decode"}));
}

TEST_F(Resume, DuplicatesAreReportedAndKept) {
  const types::Contact a = contact(0x11, 0x21), b = contact(0x12, 0x21);
  stored(a);
  stored(b);
  listed({&a, &b});
  resume_now();
  EXPECT_EQ(lines_starting("STORAGE: census \u2014 DUPLICATE"),
            std::vector<std::string>{"STORAGE: census \u2014 DUPLICATE CONTACT for 21212121: two rows with different "
                                     "conversation keys (11111111\u2026 vs 12121212\u2026) \u2014 conversations are "
                                     "SPLIT across them"});
  EXPECT_EQ(app->contacts.size(), 2u);
  EXPECT_EQ(lines_starting("STORAGE: census \u2014 21212121 table ").size(), 2u);
  EXPECT_EQ(lines_starting("STORAGE: census \u2014 OUR ids: identity pid ").size(), 1u);
}

TEST_F(Resume, EmptySelfStubsArePurgedOurOwnKeyAndStubsWithRowsStay) {
  types::Contact stub = contact(0x31, 0x03);  // our handle hash under another key
  types::Contact with_rows = contact(0x32, 0x03);
  types::Contact self = contact(0, 0x03);
  self.identity_key = own;
  for (auto* c : {&stub, &with_rows, &self}) stored(*c);
  listed({&stub, &with_rows, &self});
  // Loaded conversations: the stub's holds nothing, the other's one row.
  auto loaded = [&](const types::Contact& c, std::size_t rows) {
    conversation::Conversation conv;
    conv.participants = {c.identity_key, own};
    std::sort(conv.participants.begin(), conv.participants.end());
    conv.token = types::compute_friendship_id(conv.participants);
    conv.hydrated = true;
    conv.rows.resize(rows);
    app->conversations.push_back(std::move(conv));
  };
  loaded(stub, 0);
  loaded(with_rows, 1);
  ASSERT_TRUE(h.vault->put(storage::entry_key("keypairs", stub.identity_key), base::Bytes{1}));
  resume_now();

  EXPECT_EQ(lines_starting("STORAGE: census \u2014 PURGING"),
            std::vector<std::string>{"STORAGE: census \u2014 PURGING empty self-contact stub (key 31313131\u2026) "
                                     "\u2014 its ceremony queue dies with it"});
  EXPECT_FALSE(find(0x31));
  EXPECT_TRUE(find(0x32));
  ASSERT_EQ(app->contacts.size(), 2u);
  EXPECT_EQ(*h.vault->get(storage::entry_key("keypairs", stub.identity_key)), std::nullopt);
  EXPECT_EQ(*h.vault->get(storage::entry_key(storage::entry_names::state, stub.identity_key)), std::nullopt);
  auto list = yelb::load_contact_list(*h.vault);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 2u);
}

TEST_F(Resume, WithoutALiveSessionNothingIsPurgedAndOurIdsAreNotLogged) {
  stored(contact(0x31, 0x03));
  resume(*app, roots, h.vault, clock.monotonic_now());
  EXPECT_TRUE(lines_starting("STORAGE: census \u2014 PURGING").empty());
  EXPECT_TRUE(lines_starting("STORAGE: census \u2014 OUR ids").empty());
  EXPECT_TRUE(find(0x31));
}

TEST_F(Resume, ParkedRoundsOnZeroRemoteConversationsAreScrubbed) {
  types::Contact self = contact(0, 0x03);
  self.identity_key = own;  // a conversation with nobody else in it
  types::Contact remote = contact(0x45, 0x46);  // a friend: left alone
  remote.clutch_state = types::ClutchState::Complete;
  for (auto* c : {&self, &remote}) stored(*c);
  resume_now();
  EXPECT_EQ(lines_starting("CLUTCH: scrubbed"),
            std::vector<std::string>{"CLUTCH: scrubbed a parked round off zero-remote conversation 03030303 \u2014 "
                                     "settled Complete"});
  const types::Contact* s = nullptr;
  for (const auto& c : app->contacts) {
    if (c.identity_hash == filled(0x03)) s = &c;
  }
  ASSERT_TRUE(s);
  EXPECT_EQ(s->clutch_state, types::ClutchState::Complete);
  EXPECT_EQ(find(0x45)->clutch_state, types::ClutchState::Complete);
  // Saved: the next resume loads it settled, with nothing left to scrub.
  logging::clear_log();
  resume_now();
  EXPECT_TRUE(lines_starting("CLUTCH: scrubbed").empty());
  for (const auto& c : app->contacts) {
    if (c.identity_hash == filled(0x03)) {
      EXPECT_EQ(c.clutch_state, types::ClutchState::Complete);
    }
  }
}

TEST_F(Resume, TheFleetRefreshListIsSortedUniqueAndHoldsOurOwnHash) {
  stored(contact(0x11, 0x29));
  stored(contact(0x12, 0x03));
  stored(contact(0x13, 0x29));
  std::vector<std::vector<Id32>> asked;
  app->fleet_refresh = [&](std::vector<Id32> hashes) { asked.push_back(std::move(hashes)); };
  resume_now();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (std::vector<Id32>{filled(0x03), filled(0x29)}));
}

}  // namespace
}  // namespace qorvat::ui
