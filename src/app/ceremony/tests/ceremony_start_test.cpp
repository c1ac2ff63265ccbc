// Starting a contact's completion: the refusals, the flag a refusal after it
// was raised leaves clear, and the era decision (a weave of the held era, or
// a fresh channel with the claims shown).

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/app/network_events/drain_steps.hpp"
#include "qorvat/app/network_events/status_call.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using types::Id32;

// Exercises the decision to start a completion without running the thread behind it: the thread
// starter is replaced by one that records the name and drops the body. Tests bend a ready contact,
// start it directly or through the drain step, and read the recorded names, the completion_running
// flag and the log. prepare rebuilds both contacts and the identity seed, so many refusals can
// share one app. As no thread ever finishes, the flag stays up after an accepted start and must be
// cleared before the same contact can start again.
class CeremonyStart : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->worker_channels.emplace();
    app->thread_starter = [this](std::string name, std::function<void()>) {
      started.push_back(std::move(name));
      // Reports a successful start, so the caller goes on as if the thread were running.
      return true;
    };
    prepare();
  }

  // A friend whose identity key is a real point and a sibling, each with a
  // round ready to complete; our identity seed set; nothing started.
  void prepare() {
    started.clear();
    // Has to be set before the friend's round is built, because the party id dereferenced below is
    // absent without the seed.
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
    add_contacts();
    types::Contact& c = app->contacts[kFriend];
    // The start computes a shared secret with this key, so arbitrary filler could be refused as no
    // curve point.
    c.identity_key = primitives::Ed25519KeyPair::from_seed(filled(0x21)).public_key();
    ready_round(c, *types::party_id(app->identity, false));
    types::Contact& s = app->contacts[kSibling];
    s.pubkey = filled(0x78);
    // This party does not depend on the user's identity seed. With the seed reset, a sibling
    // therefore still gets past the party check and is refused later, for want of a session.
    ready_round(s, *ui::round_party_key(*app, s));  // our sibling party: of this device's key
  }

  static void ready_round(types::Contact& c, const Id32& ours) {
    // Clears slots and flag from an earlier call; otherwise a second call would leave four slots
    // in the round.
    c.round = {};
    // Keeps a device key that is already set, such as the sibling's 0x78, and fills in 0x77 where
    // there is none.
    c.pubkey = c.pubkey.value_or(filled(0x77));
    c.ip = network::SocketAddr::v4({10, 0, 0, 2}, 5000);
    c.round.ceremony_id = filled(0xCE);
    c.round.keypairs.emplace();
    types::ClutchSlot mine{.party = ours};
    mine.offer.emplace();
    // A completion needs both halves: our encapsulation in our slot and our decapsulation in
    // theirs. The refusal table removes them one at a time.
    mine.encap_secrets = clutch_secrets_of(1);
    // Copies the identity key, so the contact's key must be final before this runs.
    types::ClutchSlot theirs{.party = c.identity_key};
    theirs.offer.emplace();
    theirs.decap_secrets = clutch_secrets_of(2);
    c.round.slots.push_back(std::move(mine));
    c.round.slots.push_back(std::move(theirs));
  }

  types::Contact& friend_contact() { return app->contacts[kFriend]; }
  // Expects a round with two slots: if the first is not the peer's, the second is returned
  // unchecked.
  types::ClutchSlot& their_slot(types::Contact& c) {
    return c.round.slots[0].party == c.identity_key ? c.round.slots[0] : c.round.slots[1];
  }

  std::vector<std::string> started;
};

TEST_F(CeremonyStart, EachRefusalStartsNothing) {
  struct Case {
    const char* name;
    std::size_t contact;
    std::function<void()> arrange;
    const char* line;  // empty: refused without a line
    // True for the row that raises the flag itself; a refusal must not clear the flag of a
    // completion already under way.
    bool flag_after;
  };
  // The first row's index 7 lies past the contacts, and it shares its log line with the missing
  // party id.
  const std::vector<Case> cases = {
      {"an index past the list", 7, [] {}, "CLUTCH: No party id available for ceremony completion",
       false},
      {"no party id", kFriend, [this] { app->identity.user_identity_seed.reset(); },
       "CLUTCH: No party id available for ceremony completion", false},
      {"already running", kFriend, [this] { friend_contact().round.completion_running = true; },
       "CLUTCH: Ceremony already in progress for deadbeef", true},
      {"no device key", kFriend, [this] { friend_contact().pubkey.reset(); },
       "CLUTCH: no device key for deadbeef \u2014 ceremony round refused (eggs need a real device pair)", false},
      {"our encapsulation missing", kFriend,
       [this] {
         // Clears both slots, which saves finding ours: ready_round sets encapsulation secrets in
         // our slot alone.
         for (auto& s : friend_contact().round.slots) s.encap_secrets.reset();
       },
       "", false},
      {"their decapsulation missing", kFriend,
       [this] { their_slot(friend_contact()).decap_secrets.reset(); }, "", false},
      {"one slot", kFriend, [this] { friend_contact().round.slots.pop_back(); }, "", false},
      {"no round id", kFriend, [this] { friend_contact().round.ceremony_id.reset(); }, "", false},
      // Refused after the flag was raised: it must not stay raised.
      {"a sibling without a session", kSibling, [this] { app->identity.user_identity_seed.reset(); },
       "CLUTCH: no session \u2014 cannot derive friendship secret", false},
      {"a friend key that is no point", kFriend,
       [this] {
         Id32 bad{};
         bad[0] = 1;  // the neutral point: its shared secret would be all zeros
         friend_contact().identity_key = bad;
         // Rebuilds the round because the peer's slot still names the old key. Left alone, the
         // mismatch could cause a refusal before the key itself is tried.
         ready_round(friend_contact(), *types::party_id(app->identity, false));
       },
       "CLUTCH: pinned identity for deadbeef is not a curve point (old-format contact row) \u2014 re-add this friend",
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    prepare();
    // Comes after prepare and before the change under test, so the counts cover this case alone.
    logging::clear_log();
    k.arrange();
    ui::start_ceremony_completion(*app, k.contact);
    EXPECT_TRUE(started.empty());
    // An empty text asks for more than a missing line: no line starting with CLUTCH: may appear at
    // all.
    if (*k.line != '\0') {
      EXPECT_EQ(lines_starting(k.line).size(), 1u);
    } else {
      EXPECT_TRUE(lines_starting("CLUTCH:").empty());
    }
    // The row with index 7 has no contact whose flag could be read.
    if (k.contact < app->contacts.size()) {
      EXPECT_EQ(app->contacts[k.contact].round.completion_running, k.flag_after);
    }
  }
}

TEST_F(CeremonyStart, AFriendReachedOnlyThroughTheRelayCompletesAndThePlainRoundIsFresh) {
  // A missing address must not count as a refusal; the rest of the round is left ready.
  friend_contact().ip.reset();
  ui::start_ceremony_completion(*app, kFriend);
  EXPECT_EQ(started, std::vector<std::string>{"clutch-ceremony"});
  EXPECT_TRUE(friend_contact().round.completion_running);
  EXPECT_EQ(lines_starting("CLUTCH: Spawning ceremony completion for deadbeef").size(), 1u);
  // ready_round sets no braid on either side, and the result is v1.
  EXPECT_EQ(lines_starting("BRAID: ceremony for deadbeef weaves braid v1").size(), 1u);
  EXPECT_TRUE(lines_starting("ERA:").empty()) << "no claims on either side: nothing to say";
}

TEST_F(CeremonyStart, TheDrainStartsEachCompletionItsPassRecorded) {
  ui::StatusCall call;
  call.ceremony_completions = {kSibling, kFriend};
  // Looked up by label, so the test does not depend on the step's position in the list. The two
  // assertions below guard the iterator and the callback before the call.
  auto step = std::find_if(app->drain_steps.deferred.begin(), app->drain_steps.deferred.end(),
                           [](const ui::DrainStep& s) { return s.label == "ceremony_completions"; });
  ASSERT_NE(step, app->drain_steps.deferred.end());
  ASSERT_TRUE(step->run);
  step->run(*app, call);
  // Two entries for two recorded contacts: one start does not hold back the other.
  EXPECT_EQ(started, (std::vector<std::string>{"clutch-ceremony", "clutch-ceremony"}));
  EXPECT_TRUE(app->contacts[kSibling].round.completion_running);
  EXPECT_TRUE(friend_contact().round.completion_running);
}

TEST_F(CeremonyStart, ASiblingCompletesWithoutTheFriendshipExchange) {
  // prepare gives a key from a real key pair to the friend but not to the sibling, whose start
  // must go through all the same.
  ui::start_ceremony_completion(*app, kSibling);
  EXPECT_EQ(started, std::vector<std::string>{"clutch-ceremony"});
}

TEST_F(CeremonyStart, ClaimsThatDoNotNameTheHeldEraGiveAFreshChannel) {
  struct Case {
    const char* name;
    std::optional<types::EraPrior> ours, theirs;
    const char* claims;
  };
  // In the expected text a claim is the tag as eight hex digits, then # and the index: {0x2a, 3}
  // prints as 0000002a#3.
  const std::vector<Case> cases = {
      {"only ours", types::EraPrior{0x2a, 3}, std::nullopt, "claims ours 0000002a#3 theirs none"},
      {"only theirs", std::nullopt, types::EraPrior{0x2a, 3}, "claims ours none theirs 0000002a#3"},
      {"both, no chains", types::EraPrior{0x2a, 3}, types::EraPrior{0x2a, 3}, "claims ours 0000002a#3 theirs 0000002a#3"},
      {"different", types::EraPrior{0x2a, 3}, types::EraPrior{0x2b, 3}, "claims ours 0000002a#3 theirs 0000002b#3"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    logging::clear_log();
    types::Contact& c = friend_contact();
    // The previous case left the flag up, and the start would be refused as already in progress.
    c.round.completion_running = false;
    // Names a friendship for which the app holds no chains, so even the row with two equal claims
    // matches no held era.
    c.friendship_id = filled(0xF1);
    // Our claim is read from our keypairs, theirs from the offer in their slot.
    c.round.keypairs->prior = k.ours;
    their_slot(c).offer->prior = k.theirs;
    ui::start_ceremony_completion(*app, kFriend);
    const std::string want = std::string("ERA: ceremony for deadbeef completes as a FRESH channel \u2014 ") + k.claims +
                             " do not both name the era we hold";
    EXPECT_EQ(lines_starting(want).size(), 1u);
  }
}

TEST_F(CeremonyStart, ClaimsOfTheHeldEraWeaveIt) {
  types::FriendshipChains held;
  held.lane_root = base::Secret<32>(filled(0x30));
  held.era_index = 3;
  // Taken before held is moved into the list. The tag is computed from these chains, so both
  // claims below name exactly this era.
  const std::uint32_t tag = *types::era_tag(held);
  app->friendships.emplace_back(filled(0xF1), std::move(held));
  types::Contact& c = friend_contact();
  c.friendship_id = filled(0xF1);
  c.round.keypairs->prior = types::EraPrior{tag, 3};
  // Both sides carry 2, and the log must then report braid v2 instead of the v1 seen in the plain
  // round.
  c.round.keypairs->braid = 2;
  their_slot(c).offer->prior = types::EraPrior{tag, 3};
  their_slot(c).offer->braid = 2;
  ui::start_ceremony_completion(*app, kFriend);
  // Room for the eight digits of a 32-bit tag and the terminator.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", tag);
  // The held era has index 3, so the woven result is numbered 4.
  EXPECT_EQ(lines_starting(std::string("ERA: weaving era#3 (") + hex +
                           ") into this ceremony for deadbeef \u2014 the result is era#4 of the same lineage")
                .size(),
            1u);
  EXPECT_EQ(lines_starting("BRAID: ceremony for deadbeef weaves braid v2").size(), 1u);
  EXPECT_EQ(started.size(), 1u);
}

}  // namespace
}  // namespace qorvat::testing
