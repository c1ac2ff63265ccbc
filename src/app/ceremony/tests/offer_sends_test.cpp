// Our consent knock and the re-send of our offer: when each goes out, what it
// carries and where to, and what stops it.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/network/wire/clutch_frames.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/types/ceremony_record.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/app/network_events/drain_steps.hpp"
#include "qorvat/app/network_events/status_call.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

using types::Id32;

// Each test starts with a friend whose round already has keys, so both the knock and the re-send
// could go out; the cases then remove or change one condition at a time. Requests are read from
// the receivers and their frames parsed back.
class OfferSends : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    requests.emplace(attach_network_requests());
    ours = app->services->device_keys()->ed25519_public_key();
    identity = *types::party_id(app->identity, false);
    prepare();
  }

  // Also called between cases to undo what the last one changed. It leaves the seed and the
  // network requests alone, so tests that remove those must restore them themselves.
  void prepare() {
    add_contacts();
    types::Contact& c = friend_contact();
    c.pubkey = filled(0x77);
    c.consent = false;
    // Only the second address is filled in. The knock therefore carries the placeholder as its
    // main address and this one as the alternative, while the re-send picks this one as its
    // target.
    c.devices.push_back(types::ContactDevice{std::nullopt, network::SocketAddr::v4({192, 168, 1, 9}, 4100), filled(0x77)});
    c.round.keypairs.emplace();
    c.round.keypairs->x25519_public = filled(0x44);
    for (auto& p : c.round.keypairs->pairs) p.public_key.assign(30, 0x45);
    // A fixed value far from the test clock, so an offer stamped with the present time instead of
    // the round's opening would be noticed.
    c.round.round_opened_at = 123'456'789;
    sibling().pubkey = filled(0xFF);
    sibling().online = true;
    logging::clear_log();
  }

  types::Contact& friend_contact() { return app->contacts[kFriend]; }
  types::Contact& sibling() { return app->contacts[kSibling]; }

  template <class T>
  static std::vector<T> drain(base::Receiver<T>& rx) {
    std::vector<T> out;
    while (auto r = rx.try_recv()) out.push_back(std::move(*r));
    return out;
  }

  // The party is ours as seen in that conversation, our identity with a friend and the id derived
  // from our device key with a sibling, so the caller has to pass the right one.
  Id32 token_with(const types::Contact& c, const Id32& party) {
    const Id32 parties[] = {party, c.identity_key};
    return types::conversation_token(parties);
  }

  std::optional<network::status::NetworkRequestReceivers> requests;
  Id32 ours{};
  Id32 identity{};
};

// Every case but the last lacks one condition, and then neither a request nor the knock_sent mark
// may appear. If the mark were set without a send, the knock would be lost for good, since it
// suppresses later ones.
TEST_F(OfferSends, TheKnockGoesOutOnceWhileConsentIsMissing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"consent held", [this] { friend_contact().consent = true; }, false},
      {"a sibling", [this] { friend_contact().sibling = true; }, false},
      {"no identity seed",
       [this] {
         app->identity.user_identity_seed.reset();
         app->identity.seed_key.reset();
       },
       false},
      {"no device key of theirs", [this] { friend_contact().pubkey.reset(); }, false},
      {"no network thread", [this] { app->network_requests.reset(); }, false},
      {"due", [] {}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // An earlier case removes the seed. It must be the seed from which SetUp derived identity,
    // because the token in the knock is checked against that.
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
    // Attaches new channels each time, as one case takes the app's sending side away. The
    // receivers remain readable in that case and are simply empty.
    requests.emplace(attach_network_requests());
    prepare();
    k.arrange();
    ui::send_consent_knock(*app, kFriend);
    auto sent = drain(requests->pt);
    EXPECT_EQ(friend_contact().knock_sent, k.sent);
    ASSERT_EQ(sent.size(), k.sent ? 1u : 0u);
    if (!k.sent) continue;
    EXPECT_EQ(sent[0].addr, network::SocketAddr::v4({0, 0, 0, 0}, 0)) << "no recorded address: the placeholder";
    EXPECT_EQ(sent[0].alt, network::SocketAddr::v4({192, 168, 1, 9}, 4100));
    EXPECT_EQ(sent[0].recipient_key, filled(0x77));
    EXPECT_EQ(sent[0].relay_keys, std::vector<network::Key32>{filled(0x77)});
    EXPECT_FALSE(sent[0].tag);
    auto knock = network::wire::parse_friend_knock(sent[0].frame);
    ASSERT_TRUE(knock) << knock.error().text;
    EXPECT_EQ(knock->tok, token_with(friend_contact(), identity));
    EXPECT_EQ(knock->sender, ours);
    EXPECT_EQ(log_lines_starting("CONSENT: knock sent to deadbeef \u2014 ceremony waits for their add").size(), 1u);
    // The mark set by the first knock must stop this second call, though every other condition
    // still holds.
    ui::send_consent_knock(*app, kFriend);
    EXPECT_TRUE(drain(requests->pt).empty()) << "one knock per run";
  }
  ui::send_consent_knock(*app, 9);  // past the list: nothing
}

TEST_F(OfferSends, TheDrainKnocksTheContactsItCollected) {
  ui::StatusCall call;
  // The first id matches no contact and must be skipped without stopping the second; hence exactly
  // one knock below.
  call.consent_knocks = {filled(0x99), friend_contact().id};
  // Without this flag, a renamed or missing step would show only as a missing knock and not as a
  // step that was never found.
  bool ran = false;
  for (const ui::DrainStep& step : ui::program_drain_steps().deferred) {
    if (step.label != "consent_knocks") continue;
    ASSERT_TRUE(step.run);
    step.run(*app, call);
    ran = true;
  }
  EXPECT_TRUE(ran);
  EXPECT_EQ(drain(requests->pt).size(), 1u);
  EXPECT_TRUE(friend_contact().knock_sent);
}

TEST_F(OfferSends, TheResendCarriesTheRoundsOfferOrStops) {
  struct Case {
    const char* name;
    // Selects the contact, because siblings follow a different rule: the friend's re-send stops
    // when another device owns the ceremony, the sibling's goes ahead.
    std::size_t contact;
    std::function<void()> arrange;
    bool sent;
    const char* line;  // empty: no line
  };
  const std::vector<Case> cases = {
      {"parked: our sibling owns the ceremony", kFriend, [this] { friend_contact().ceremony_owner = filled(0xFF); },
       false, "CLUTCH: not re-sending offer to deadbeef \u2014 ceremony is parked (owner drives)"},
      {"no key pairs", kFriend, [this] { friend_contact().round.keypairs.reset(); }, false, ""},
      {"no device key of theirs", kFriend, [this] { friend_contact().pubkey.reset(); }, false, ""},
      {"no network thread", kFriend, [this] { app->network_requests.reset(); }, false, ""},
      {"due", kFriend, [] {}, true, "CLUTCH: re-sending full offer to deadbeef (prov="},
      {"a sibling never asks who owns it", kSibling,
       [this] {
         sibling().ceremony_owner = filled(0xFF);
         // The sibling has no round of its own here, so it borrows the friend's; without keys the
         // re-send would stop for that reason and prove nothing about ownership.
         sibling().round = friend_contact().round;
       },
       true, "CLUTCH: re-sending full offer to "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    requests.emplace(attach_network_requests());
    prepare();
    k.arrange();
    // A full copy taken after arrange, so a refused re-send can be checked for a change in any
    // compared field, not just offer_sent.
    const types::Contact before = app->contacts[k.contact];
    ui::resend_clutch_offer(*app, k.contact);
    auto sent = drain(requests->ceremonies.offers);
    const types::Contact& c = app->contacts[k.contact];
    if (*k.line != '\0') {
      EXPECT_EQ(log_lines_starting(k.line).size(), 1u);
    }
    if (!k.sent) {
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(c, before) << "nothing changes";
      // A case with an empty line must stay silent: no CLUTCH line at all is allowed, not merely
      // no re-send line.
      if (*k.line == '\0') {
        EXPECT_TRUE(log_lines_starting("CLUTCH:").empty());
      }
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(c.round.offer_sent);
    auto offer = network::wire::parse_clutch_offer(sent[0].offer);
    ASSERT_TRUE(offer) << offer.error().text;
    EXPECT_EQ(offer->timestamp, 123'456'789) << "stamped with the round's opening";
    EXPECT_EQ(c.round.our_offer_provenance, offer->provenance);
    const Id32 party = c.sibling ? types::sibling_party_id(ours) : identity;
    EXPECT_EQ(offer->tok, token_with(c, party));
    // The fixture records an address only for the friend, so the target is checked for that
    // contact alone.
    if (k.contact == kFriend) {
      EXPECT_EQ(sent[0].addr, network::SocketAddr::v4({192, 168, 1, 9}, 4100)) << "the best address heard";
    }
  }
}

TEST_F(OfferSends, AResendWithoutARecordedAddressGoesToThePlaceholderAndTheRoundsTime) {
  friend_contact().devices.clear();
  friend_contact().round.round_opened_at.reset();
  // Moves the clock after the opening time is removed, so the stamp must come from the time of the
  // re-send and not from the clock's starting value.
  clock.advance(std::chrono::seconds(9));
  ui::resend_clutch_offer(*app, kFriend);
  auto sent = drain(requests->ceremonies.offers);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].addr, network::SocketAddr::v4({0, 0, 0, 0}, 0));
  EXPECT_FALSE(sent[0].alt_addr);
  auto offer = network::wire::parse_clutch_offer(sent[0].offer);
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->timestamp, qxd::OrvenTime::now(clock)) << "no opening time: now";
}

}  // namespace
}  // namespace qorvat::testing
