// The add-device screen's beacon flag and NFC taps as the tick handles them.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/app/fleet/pairing_signals.hpp"
#include "qorvat/app/lifecycle/spawners.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/pair.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

// Puts candidates into the app state and taps or heard tags into the shared pairing slots, picks a
// screen and runs whole ticks. What a tick did is read back from the slots, the log and `added`,
// which the replaced device_add spawner fills with each candidate handed over for binding.
class PairingSignals : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    // It only records the candidate and leaves the app state alone, so device_add_busy stays as
    // the tick set it.
    app->spawners.device_add = [this](AppState&, JoinCandidate c) { added.push_back(std::move(c)); };
  }
  network::wire::PairingSlots& slots() { return app->services->pairing(); }
  // A candidate whose tag the tap secret `secret` proves.
  static JoinCandidate candidate(std::uint8_t key, const base::Secret<32>& secret, std::int64_t t = 77) {
    JoinCandidate c;
    c.dk = filled(key);
    c.t = t;
    // The tag is computed from the secret, the key and the time, so dk and t have to be set before
    // it.
    c.nh = zemk::nfc_pair_tag(secret.span(), c.dk, static_cast<std::uint64_t>(t));
    return c;
  }
  static base::Secret<32> secret(std::uint8_t v) { return base::Secret<32>(std::span<const std::uint8_t, 32>(filled(v))); }
  std::size_t lines(std::string_view prefix) { return lines_starting(prefix).size(); }

  std::vector<JoinCandidate> added;
};

TEST_F(PairingSignals, EnteringTheScreenWantsTheBeaconOnceAndEmptiesTheHeardList) {
  slots().add_heard(network::wire::BeaconTag{1});
  app->screen = Screen::add_device();
  tick();
  // A second tick on the same screen must not log again: the line belongs to entering the screen,
  // so its count stays 1.
  tick();
  EXPECT_TRUE(slots().scanning_wanted());
  EXPECT_TRUE(slots().heard().empty());
  EXPECT_EQ(lines("BEACON: no scanner on this platform yet \u2014 words carry the ceremony"), 1u);

  app->screen = Screen::ready();
  tick();
  EXPECT_FALSE(slots().scanning_wanted());
  EXPECT_FALSE(app->beacon_active);

  slots().add_heard(network::wire::BeaconTag{2});
  app->screen = Screen::add_device();
  tick();
  // One line for each of the two entries; leaving the screen in between writes none under this
  // prefix.
  EXPECT_EQ(lines("BEACON:"), 2u);
  EXPECT_TRUE(slots().heard().empty());
}

TEST_F(PairingSignals, ATapOnAnotherScreenWaitsForTheAddDeviceScreen) {
  app->join_candidates = {candidate(0xD7, secret(1))};
  slots().tap(secret(1));
  app->screen = Screen::ready();
  tick();
  EXPECT_TRUE(added.empty());
  app->screen = Screen::add_device();
  // The tick on the ready screen left the tap in its slot, so this one still finds it.
  EXPECT_TRUE(tick());
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].dk, filled(0xD7));
  EXPECT_TRUE(app->device_add_busy);
  EXPECT_EQ(lines("NFC: tap matched candidate d7d7d7d7 \u2014 binding"), 1u);
  EXPECT_FALSE(slots().take_tap()) << "consumed";
}

TEST_F(PairingSignals, ATapThatMatchesNothingIsLoggedAndConsumed) {
  app->join_candidates = {candidate(0xD7, secret(1)), JoinCandidate{}};
  app->screen = Screen::add_device();
  // The screen is already open before the tap arrives, the other order from a tap that waits for
  // the screen.
  tick();
  slots().tap(secret(2));
  tick();
  tick();
  EXPECT_TRUE(added.empty());
  EXPECT_EQ(lines("NFC: tapped secret matched no candidate (stale request or foreign tag)"), 1u);
}

TEST_F(PairingSignals, AMatchWhileADeviceIsBeingAddedIsConsumedWithoutEffect) {
  app->join_candidates = {candidate(0xD7, secret(1))};
  app->device_add_busy = true;
  app->screen = Screen::add_device();
  slots().tap(secret(1));
  tick();
  // With the flag cleared, a tap merely held back would bind on the next tick. Nothing in `added`
  // shows that the busy tick used it up.
  app->device_add_busy = false;
  tick();
  EXPECT_TRUE(added.empty());
  EXPECT_EQ(lines("NFC:"), 0u);
}

TEST_F(PairingSignals, OfTwoEqualTagsTheFirstCandidateIsBound) {
  JoinCandidate untagged = candidate(0xA0, secret(1));
  untagged.nh = {};
  JoinCandidate first = candidate(0xB0, secret(1));
  first.is = {1};
  // A full copy, with the same key, time and tag, so one secret proves both; only `is` tells which
  // was bound. The untagged entry ahead of them must be passed over.
  JoinCandidate second = first;
  second.is = {2};
  app->join_candidates = {untagged, first, second};
  app->screen = Screen::add_device();
  slots().tap(secret(1));
  tick();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].is, base::Bytes{1});
  EXPECT_EQ(app->join_candidates.size(), 3u) << "the list keeps its entries; the bound one is a copy";
}

}  // namespace
}  // namespace qorvat::ui
