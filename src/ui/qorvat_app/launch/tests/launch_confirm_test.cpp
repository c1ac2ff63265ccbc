// The Launch screen's confirm, its reset to idle and the presses on the fork
// offered for a handle that already has a fleet.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "launch_fixture.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/zemk/phonebook_client/binding_party.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/app/lifecycle/result_drains.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

// Adds two shortcuts that write a probe's outcome straight into the app, so a test can begin at
// the confirmation or at the fork without a worker answering first.
class LaunchConfirm : public LaunchFlow {
 protected:
  // A probe of `handle` answered Fresh: the confirmation awaits the press.
  void fresh_probe_of(std::string_view handle, const network::SessionRoots& roots) {
    // The box text and probed_handle are set to the same string because a confirm compares the
    // two: equal text attests, different text probes again.
    type(handle);
    app->probed_handle = std::string(handle);
    app->probe_ready = true;
    app->probe_result = roots;
    show_launch(*app, LaunchStatus::ConfirmMint);
    app->attest_button->set_label("Yes \u2014 forever");
  }
  // Takes both hit ids from the app's own counter, so they differ from each other and from an id
  // drawn later, which the background press test relies on. Unlike fresh_probe_of it leaves
  // probed_handle alone.
  void fork_for(const network::SessionRoots& roots) {
    type("alice");
    app->probe_ready = true;
    app->probe_result = roots;
    app->thats_me_hit = app->hit_ids.next();
    app->not_me_hit = app->hit_ids.next();
    show_launch(*app, LaunchStatus::KnownHandle);
  }
};

// Walks through both meanings of a confirm. With no probe ready it sends a Probe of the box text;
// with a ready probe of the same text it sends AttestRoots carrying exactly the roots that the
// probe brought.
TEST_F(LaunchConfirm, AFirstConfirmProbesTheTypedHandleAndTheSecondWithTheSameTextAttests) {
  scripted_worker();
  type("alice");
  // Focus is given to the box first, so that its absence below shows the confirm took it away.
  app->set_focus(app->pair_words_box->hit_id());
  confirm_attestation(*app);
  auto probe = asked();
  ASSERT_TRUE(probe && std::holds_alternative<network::Probe>(*probe));
  EXPECT_EQ(std::get<network::Probe>(*probe).handle, "alice");
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Attesting));
  EXPECT_FALSE(app->focus);

  const network::SessionRoots roots = probe_roots(0x11, 0x22);
  // Writes the Fresh outcome by hand and moves the screen off Attesting, where a second confirm
  // would do nothing.
  fresh_probe_of("alice", roots);
  confirm_attestation(*app);
  auto attest = asked();
  ASSERT_TRUE(attest && std::holds_alternative<network::AttestRoots>(*attest));
  EXPECT_EQ(std::get<network::AttestRoots>(*attest).roots, roots);
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Attesting));
  // The second confirm uses the probe up: the ready flag, the probed handle and the "Yes —
  // forever" label all go, so the same probe cannot be confirmed twice.
  EXPECT_FALSE(app->probe_ready);
  EXPECT_FALSE(app->probed_handle);
  EXPECT_EQ(app->attest_button->label, "Attest");
  // A line with this prefix is logged when the text differs from the probed handle, so its absence
  // shows that the two matched.
  EXPECT_TRUE(lines_starting("attest: confirm-press").empty());
}

// Each request to the query worker awaits its answer, and taking the answer
// ends the wait; a Member verdict's attest request awaits the next answer.
TEST_F(LaunchConfirm, ARequestAwaitsItsReplyUntilTheAnswerIsTaken) {
  scripted_worker();
  type("alice");
  EXPECT_FALSE(app->handle_reply_awaited);
  confirm_attestation(*app);
  ASSERT_TRUE(asked());
  EXPECT_TRUE(app->handle_reply_awaited) << "the probe went out";

  // A Member verdict needs no press. Taking it ends the probe's wait and sends the attest request
  // at once, so the flag seen below belongs to the second request.
  ASSERT_TRUE(worker->answers.send(network::Probed{network::ProbeVerdict::Member, probe_roots(0x11, 0x22)}));
  EXPECT_TRUE(take_query_results(*app));
  auto attest = asked();
  ASSERT_TRUE(attest && std::holds_alternative<network::AttestRoots>(*attest));
  EXPECT_TRUE(app->handle_reply_awaited) << "the verdict's attest request awaits its own answer";

  // A failure leads to no further request here, so nothing raises the flag again.
  ASSERT_TRUE(worker->answers.send(network::Failed{"timed out"}));
  EXPECT_TRUE(take_query_results(*app));
  EXPECT_FALSE(app->handle_reply_awaited);
}

// A join and a handle request keep separate wait flags although their answers come through the
// same channel. A probe's verdict must leave the join's flag standing, while DeviceLocked ends the
// wait.
TEST_F(LaunchConfirm, AStartedJoinAwaitsItsAnswerUntilAnAttestationEndsIt) {
  scripted_worker();
  type("alice");
  start_join_by_pairing(*app, std::nullopt);
  ASSERT_EQ(started, std::vector<std::string>{"join alice"});
  EXPECT_TRUE(app->join_reply_awaited);
  EXPECT_FALSE(app->handle_reply_awaited);
  ASSERT_TRUE(worker->answers.send(network::Probed{network::ProbeVerdict::Taken, probe_roots(1, 2)}));
  take_query_results(*app);
  EXPECT_TRUE(app->join_reply_awaited) << "a probe's verdict is not the join's end";
  ASSERT_TRUE(worker->answers.send(network::DeviceLocked{}));
  take_query_results(*app);
  EXPECT_FALSE(app->join_reply_awaited);

  // With no starter set the join cannot begin, and a raised flag would then wait for an answer
  // that nobody sends. The handle is typed again because the lock emptied the box.
  app->launch_starters.join_by_pairing = nullptr;
  type("alice");
  start_join_by_pairing(*app, std::nullopt);
  EXPECT_FALSE(app->join_reply_awaited) << "no join started, no answer to await";
}

// An edit after the probe makes its roots belong to another name. The confirm must drop them and
// probe "alicf" instead of attesting "alice", and must send just that one request.
TEST_F(LaunchConfirm, OneChangedCharacterProbesAgainWithItsLine) {
  scripted_worker();
  fresh_probe_of("alice", probe_roots(0x11, 0x22));
  type("alicf");
  confirm_attestation(*app);
  auto probe = asked();
  ASSERT_TRUE(probe && std::holds_alternative<network::Probe>(*probe));
  EXPECT_EQ(std::get<network::Probe>(*probe).handle, "alicf");
  EXPECT_FALSE(asked());
  EXPECT_EQ(lines_starting("attest: confirm-press"),
            std::vector<std::string>{
                "attest: confirm-press text no longer matches the probed handle \u2014 re-probing"});
  EXPECT_FALSE(app->probe_ready);
  EXPECT_EQ(app->attest_button->label, "Attest");
}

// Covers three presses that must be ignored: one during a running attestation, one on a revoked
// device and one with no text. The single check for a request at the end covers all three.
TEST_F(LaunchConfirm, NothingHappensWhileAttestingOrRevokedOrWithAnEmptyBox) {
  scripted_worker();
  type("alice");
  for (LaunchStatus s : {LaunchStatus::Attesting, LaunchStatus::Revoked}) {
    show_launch(*app, s);
    confirm_attestation(*app);
    EXPECT_TRUE(app->screen.is_launch(s));
  }
  show_launch(*app, LaunchStatus::Idle);
  type("");
  confirm_attestation(*app);
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Idle));
  EXPECT_FALSE(asked());
}

// No worker is attached, so there is nobody to ask. The screen must not move to Attesting, because
// confirms are ignored there and no answer would come to leave it.
TEST_F(LaunchConfirm, WithoutTheWorkerAConfirmStaysIdle) {
  type("alice");
  confirm_attestation(*app);
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Idle));
}

// Once handle_claimed is set, a confirm skips the probe and starts the join. The typed handle
// moves from the box into pending_handle, which leaves the box empty.
TEST_F(LaunchConfirm, AClaimedFleetsConfirmGoesOnWithTheJoin) {
  scripted_worker();
  app->handle_claimed = true;
  type("alice");
  confirm_attestation(*app);
  EXPECT_EQ(started, std::vector<std::string>{"join alice"});
  EXPECT_FALSE(asked());
  EXPECT_EQ(box_text(), "");
  EXPECT_EQ(app->pending_handle, std::optional<std::string>("alice"));
  EXPECT_EQ(app->join_status, std::optional<std::string>("Preparing\u2026"));
}

// Every case starts with a ready probe and the changed label, so the cases that do not reset also
// show that neither was touched.
TEST_F(LaunchConfirm, ResetReachesOnlyTheConfirmationTheForkAndMessages) {
  struct Case {
    Screen screen;
    bool resets;
  };
  const Case cases[] = {
      {Screen::launch(LaunchStatus::ConfirmMint), true}, {Screen::launch(LaunchStatus::KnownHandle), true},
      {Screen::launch(LaunchStatus::Message, "why"), true}, {Screen::launch(LaunchStatus::Attesting), false},
      {Screen::launch(LaunchStatus::Revoked), false},      {Screen::ready(), false},
  };
  for (const Case& c : cases) {
    app->screen = c.screen;
    app->probe_ready = true;
    app->probed_handle = "alice";
    app->attest_button->set_label("Yes \u2014 forever");
    reset_attest_to_idle(*app);
    EXPECT_EQ(app->screen == Screen::launch(LaunchStatus::Idle), c.resets) << int(c.screen.value);
    EXPECT_EQ(app->probe_ready, !c.resets);
    EXPECT_EQ(app->attest_button->label == "Attest", c.resets);
    if (c.resets) {
      EXPECT_TRUE(app->screen.text.empty());
    }
  }
}

// A newly drawn id belongs to neither fork button, so it counts as background. The result goes_on
// leaves the press to further handling after the reset.
TEST_F(LaunchConfirm, APressOnTheForkBackgroundResetsAndGoesOn) {
  fork_for(probe_roots(0x11, 0x22));
  EXPECT_EQ(launch_press(*app, app->hit_ids.next()), LaunchPress::goes_on);
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Idle));
  EXPECT_FALSE(app->probe_ready);
  EXPECT_TRUE(app->needs_redraw);
}

// The attest button's press must pass through without a reset: losing the probe here would turn
// the following confirm into a new probe. A press that hits nothing gives the confirmation up.
TEST_F(LaunchConfirm, OnTheConfirmationOnlyTheAttestButtonKeepsIt) {
  fresh_probe_of("alice", probe_roots(0x11, 0x22));
  EXPECT_EQ(launch_press(*app, app->attest_button->hit_id()), LaunchPress::goes_on);
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::ConfirmMint));
  EXPECT_EQ(launch_press(*app, vimra::host::kNoHit), LaunchPress::goes_on);
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Idle));
}

// The probe's roots go along as the join's hint, recorded as "with hint" in contrast to the plain
// "join alice" of a claimed fleet's confirm.
TEST_F(LaunchConfirm, ThatsMeStartsTheJoinWithTheProbeAsItsHint) {
  fork_for(probe_roots(0x11, 0x22));
  EXPECT_EQ(launch_press(*app, app->thats_me_hit), LaunchPress::taken);
  EXPECT_EQ(started, std::vector<std::string>{"join alice with hint"});
  EXPECT_TRUE(app->handle_claimed);
  EXPECT_FALSE(app->probe_ready);
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Idle));
  EXPECT_EQ(lines_starting("KnownHandle:"),
            std::vector<std::string>{"KnownHandle: it's-mine \u2192 pairing words (the ceremony posts NOW)"});
}

// The marker of the probed identity itself is no obstacle; one of another
// identity (either form) refuses the join.
TEST_F(LaunchConfirm, ThatsMeOnADeviceBoundToAnotherIdentityRefusesTheJoin) {
  const network::SessionRoots probed = probe_roots(0x11, 0x22);
  struct Case {
    base::Bytes marker;
    bool refused;
  };
  const Case cases[] = {
      {network::binding_marker(probed.handle_proof), false},
      {network::binding_marker(filled(0x99)), true},
      {base::Bytes(32, 0x44), true},  // the bare party of someone else
  };
  for (const Case& c : cases) {
    // The cases share one app, and an accepted join leaves an entry in started and sets
    // handle_claimed. Both are cleared so that a refused case is judged by its own press.
    started.clear();
    app->handle_claimed = false;
    ASSERT_TRUE(h.vault->put_device(network::kBindingPartyEntry, c.marker));
    fork_for(probed);
    EXPECT_EQ(launch_press(*app, app->thats_me_hit), LaunchPress::taken);
    if (c.refused) {
      EXPECT_EQ(app->screen, Screen::launch(LaunchStatus::Message, "this device already carries an identity"));
      EXPECT_TRUE(started.empty());
      EXPECT_FALSE(app->handle_claimed);
      EXPECT_EQ(app->focus, std::optional(app->pair_words_box->hit_id()));
      // The caret stands after the five letters of "alice" and the anchor at 0, so the whole
      // handle is selected.
      EXPECT_EQ(app->pair_words_box->caret, 5u);
      EXPECT_EQ(app->pair_words_box->anchor, std::optional<std::size_t>(0));
    } else {
      EXPECT_EQ(started.size(), 1u);
    }
  }
  // Two of the three markers are refused, and each refusal logs one line.
  EXPECT_EQ(lines_starting("KnownHandle: DEVICE BUSY").size(), 2u);
}

// The older bare form names the party by its key: the probed identity's own
// key is no obstacle.
TEST_F(LaunchConfirm, ThatsMeOnADeviceBoundBareToTheProbedIdentityJoins) {
  const network::SessionRoots probed = probe_roots(0x11, 0x22);
  // The probe holds a seed, not the public key, so the key is derived here. It has 32 bytes like
  // the refused bare marker above; only the content decides.
  const auto party = primitives::Ed25519KeyPair::from_seed(probed.party_seed).public_key();
  ASSERT_TRUE(h.vault->put_device(network::kBindingPartyEntry, base::Bytes(party.begin(), party.end())));
  fork_for(probed);
  EXPECT_EQ(launch_press(*app, app->thats_me_hit), LaunchPress::taken);
  EXPECT_EQ(started.size(), 1u);
  EXPECT_TRUE(app->handle_claimed);
  EXPECT_TRUE(lines_starting("KnownHandle: DEVICE BUSY").empty());
}

// Without a ready probe there are no roots to hand over, so the press is taken but the fork stays.
// needs_redraw is cleared beforehand so that only the press can set it.
TEST_F(LaunchConfirm, ThatsMeWithoutAReadyProbeOnlyRedraws) {
  fork_for(probe_roots(0x11, 0x22));
  app->probe_ready = false;
  app->needs_redraw = false;
  EXPECT_EQ(launch_press(*app, app->thats_me_hit), LaunchPress::taken);
  EXPECT_TRUE(app->needs_redraw);
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::KnownHandle));
}

// Declining starts no join. The press is taken, so it goes no further, and focus returns to the
// box for another handle.
TEST_F(LaunchConfirm, NotMeGoesBackToTheField) {
  fork_for(probe_roots(0x11, 0x22));
  EXPECT_EQ(launch_press(*app, app->not_me_hit), LaunchPress::taken);
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Idle));
  EXPECT_EQ(app->focus, std::optional(app->pair_words_box->hit_id()));
  EXPECT_EQ(lines_starting("KnownHandle:"), std::vector<std::string>{"KnownHandle: pick-another \u2014 back to the field"});
}

}  // namespace
}  // namespace qorvat::ui
