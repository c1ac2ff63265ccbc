// The query worker's answers on the UI thread: every variant against the screen
// it meets, with and without the handle box.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "launch_fixture.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/app/launch/query_results.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zove/words.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

// Gives every app a live session, an add-friend secret and the typed handle "alice", so a test can
// see which of them an answer removes, and counts how often the session file is forgotten.
class QueryResults : public LaunchFlow {
 protected:
  // Tests call this again to begin each case anew. The base version runs first, since the lines
  // after it write into the app it leaves, and the counter restarts so that each case can expect
  // its own count.
  void fresh_app() override {
    LaunchFlow::fresh_app();
    forgotten = 0;
    // Loading finds no session and saving succeeds; only the third callback leaves a trace, in
    // forgotten.
    app->session_file = {[] { return std::optional<SessionRoots>(); },
                         [](const SessionRoots&) { return std::expected<void, std::string>(); },
                         [this] { ++forgotten; }};
    SessionRoots live;
    live.parts[2] = base::Secret<32>(filled(0x03));
    app->live_session = live;
    app->add_secret_slot = base::Secret<32>(filled(0x5A));
    type("alice");
  }
  void on(Screen screen) { app->screen = std::move(screen); }
  vimra::host::HitId box_id() const { return app->pair_words_box->hit_id(); }
  // True when the box has focus and the selection runs from 0 to the end of its text, so that
  // typing would replace the handle. It dereferences the box and so needs one to exist.
  bool whole_box_selected() const {
    const auto& box = *app->pair_words_box;
    return app->focus == std::optional(box.hit_id()) && box.anchor == std::optional<std::size_t>(0) &&
           box.caret == box.chars.size();
  }

  int forgotten = 0;
};

// The key is shown as words of its bytes in reverse order.
std::string claimed_text(const network::Key32& key) {
  network::Key32 reversed = key;
  std::reverse(reversed.begin(), reversed.end());
  return "handle already attested by another device (pubkey " + zove::words_from_bytes(reversed) + ")";
}

// A key of equal bytes would read the same in both directions. With the first byte set to 0x01,
// claimed_by(0xA7) holds 01 A7 … A7 and is shown as the words of A7 … A7 01, so a missing reversal
// fails the comparison.
network::QueryResult claimed_by(std::uint8_t key_byte) {
  network::Claimed c;
  c.record.device_key = filled(key_byte);
  c.record.device_key[0] = 0x01;  // the reversal shows
  return c;
}

// A fleet lock is the one answer here that acts alike on and off the launch screen and also wipes
// the add-friend secret. Each pass needs a new app because the previous one has lost its session
// and secret.
TEST_F(QueryResults, FleetLockedWhateverTheScreenForgetsTheSessionWipesTheSecretAndEmptiesTheBox) {
  for (Screen at_entry : {Screen::launch(LaunchStatus::Attesting), Screen::ready(), Screen::settings(3)}) {
    fresh_app();
    on(at_entry);
    on_query_result(*app, network::DeviceLocked{});
    EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Revoked));
    EXPECT_EQ(forgotten, 1);
    EXPECT_FALSE(app->live_session);
    EXPECT_FALSE(app->add_secret_slot);
    EXPECT_EQ(box_text(), "");
    EXPECT_EQ(app->focus, std::optional(box_id()));
    EXPECT_EQ(lines_starting("attestation refused"),
              std::vector<std::string>{"attestation refused: this device is fleet-locked"});
    // Cleared so that the next pass finds exactly one refusal line of its own.
    logging::clear_log();
  }
}

// Unlike a fleet lock, a claimed handle leaves the text in the box, selected for correction, and
// keeps the secret. The session is still forgotten, even when the answer arrives on the ready
// screen.
TEST_F(QueryResults, HandleTakenKeepsTheTypedHandleSelectedAndShowsTheReversedKeysWords) {
  for (Screen at_entry : {Screen::launch(LaunchStatus::Attesting), Screen::ready()}) {
    fresh_app();
    on(at_entry);
    network::QueryResult result = claimed_by(0xA7);
    // The expected text is built before the result is moved into the handler.
    const std::string expected = claimed_text(std::get<network::Claimed>(result).record.device_key);
    on_query_result(*app, std::move(result));
    EXPECT_EQ(app->screen, Screen::launch(LaunchStatus::Message, expected));
    EXPECT_EQ(box_text(), "alice");
    EXPECT_TRUE(whole_box_selected());
    EXPECT_EQ(forgotten, 1);
    EXPECT_FALSE(app->live_session);
    EXPECT_TRUE(app->add_secret_slot) << "only a fleet lock wipes the add-friend secret";
    EXPECT_EQ(lines_starting("attestation rejected"), std::vector<std::string>{"attestation rejected: " + expected});
    logging::clear_log();
  }
}

// The kind is not_in_fleet on purpose: on the launch screen it would start a join, while here it
// must leave the session, handle_claimed and the screen as they are.
TEST_F(QueryResults, AnErrorOffLaunchOnlyLogsTheBackgroundLine) {
  on(Screen::ready());
  on_query_result(*app, network::Failed{"zemk down; not in the fleet", network::FailedKind::not_in_fleet});
  EXPECT_TRUE(app->screen.is(ScreenTag::ready));
  EXPECT_EQ(forgotten, 0);
  EXPECT_TRUE(app->live_session);
  EXPECT_FALSE(app->handle_claimed);
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(lines_starting("UI: background refresh failed"),
            std::vector<std::string>{"UI: background refresh failed (network); staying on local session"});
  EXPECT_EQ(lines_starting("attestation error"),
            std::vector<std::string>{"attestation error: zemk down; not in the fleet"});
}

// handle_claimed tells the two failures apart. The first finds it unset, sets it and starts a
// join; the second finds it set and shows the message, so a device that stays outside the fleet
// does not start joins over and over.
TEST_F(QueryResults, TheFirstNotInTheFleetJoinsByPairingWordsAndTheSecondIsShown) {
  on(Screen::launch(LaunchStatus::Attesting));
  // An earlier pending handle must give way to the one in the box.
  app->pending_handle = "older";
  on_query_result(*app, network::Failed{"device not in the fleet", network::FailedKind::not_in_fleet});
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Idle));
  EXPECT_TRUE(app->handle_claimed);
  EXPECT_EQ(started, std::vector<std::string>{"join alice"});
  EXPECT_EQ(app->pending_handle, std::optional<std::string>("alice"));

  // Typed again so that the selection checked below covers real text.
  type("alice");
  on_query_result(*app, network::Failed{"device not in the fleet", network::FailedKind::not_in_fleet});
  EXPECT_EQ(app->screen, Screen::launch(LaunchStatus::Message, "device not in the fleet"));
  EXPECT_EQ(started.size(), 1u);
  EXPECT_TRUE(whole_box_selected());
}

// The kind alone picks the message. device_owned shows the branded text whether or not
// handle_claimed is set, and other shows the worker's text unchanged, even where it contains
// "device_owned".
TEST_F(QueryResults, ErrorTextsOnLaunchPickTheirMessage) {
  const std::string branded = "This hardware is still branded to its previous owner. They can free it from their "
                              "Fleet page (Release), or by signing it out as \u201cnew owner\u201d.";
  struct Case {
    std::string text;
    network::FailedKind kind;
    bool join_set;
    std::string shown;
    bool branded_line;
  };
  const Case cases[] = {
      {"held by another identity's fleet", network::FailedKind::device_owned, true, branded, true},
      {"ZEMK rejected announce (device_owned)", network::FailedKind::device_owned, false, branded, true},
      {"zemk 503", network::FailedKind::other, false, "zemk 503", false},
      // Only the kind decides: texts that merely name a refusal are shown as they are.
      {"ZEMK: device_owned", network::FailedKind::other, false, "ZEMK: device_owned", false},
      {"device not in the fleet", network::FailedKind::other, false, "device not in the fleet", false},
  };
  for (const Case& c : cases) {
    logging::clear_log();
    on(Screen::launch(LaunchStatus::Attesting));
    app->handle_claimed = c.join_set;
    on_query_result(*app, network::Failed{c.text, c.kind});
    EXPECT_EQ(app->screen, Screen::launch(LaunchStatus::Message, c.shown)) << c.text;
    EXPECT_TRUE(whole_box_selected()) << c.text;
    EXPECT_EQ(lines_starting("attest: refused").size(), c.branded_line ? 1u : 0u) << c.text;
  }
  // The last case carries the wording of a not-in-fleet failure with the kind other and
  // handle_claimed unset, so a join started from the text would show up here.
  EXPECT_TRUE(started.empty());
}

// The worker is attached so that an attest request wrongly sent for Member would be seen. A late
// verdict must neither store roots nor change the button.
TEST_F(QueryResults, AProbeAnsweredOffLaunchChangesNothing) {
  scripted_worker();
  on(Screen::ready());
  for (auto v : {network::ProbeVerdict::Fresh, network::ProbeVerdict::Member, network::ProbeVerdict::JoinOurs,
                 network::ProbeVerdict::Taken, network::ProbeVerdict::DeviceBusy}) {
    on_query_result(*app, network::Probed{v, probe_roots(0x11, 0x22)});
    EXPECT_TRUE(app->screen.is(ScreenTag::ready));
  }
  EXPECT_FALSE(app->probe_ready);
  EXPECT_FALSE(app->probed_handle);
  EXPECT_FALSE(asked());
  EXPECT_EQ(app->attest_button->label, "Attest");
}

TEST_F(QueryResults, EveryVerdictOnLaunch) {
  scripted_worker();
  const network::SessionRoots roots = probe_roots(0x11, 0x22);
  struct Case {
    network::ProbeVerdict verdict;
    Screen shown;
    bool probe_kept;
    bool box_focused;
  };
  // Fresh and JoinOurs keep the probe because the user's next press needs its roots. Member spends
  // them at once on the attest request, and the two refusals drop them and select the handle for
  // another try.
  const Case cases[] = {
      {network::ProbeVerdict::Fresh, Screen::launch(LaunchStatus::ConfirmMint), true, false},
      {network::ProbeVerdict::Member, Screen::launch(LaunchStatus::Attesting), false, false},
      {network::ProbeVerdict::JoinOurs, Screen::launch(LaunchStatus::KnownHandle), true, false},
      {network::ProbeVerdict::Taken,
       Screen::launch(LaunchStatus::Message, "someone already answers to this name \u2014 pick another"), false, true},
      {network::ProbeVerdict::DeviceBusy,
       Screen::launch(LaunchStatus::Message, "this device already carries an identity"), false, true},
  };
  for (const Case& c : cases) {
    fresh_app();
    // The new app starts without a worker, so one is attached in every pass; otherwise Member
    // would have nobody to ask.
    scripted_worker();
    on(Screen::launch(LaunchStatus::Attesting));
    on_query_result(*app, network::Probed{c.verdict, roots});
    const char* name = network::probe_verdict_name(c.verdict);
    EXPECT_EQ(app->screen, c.shown) << name;
    EXPECT_EQ(app->probe_ready, c.probe_kept) << name;
    if (c.probe_kept) {
      EXPECT_EQ(app->probe_result, roots) << name;
    }
    EXPECT_EQ(whole_box_selected(), c.box_focused) << name;
    // A probe's verdict is no verdict on the stored session, so none of them may forget it.
    EXPECT_EQ(forgotten, 0) << name;
    auto request = asked();
    EXPECT_EQ(request.has_value(), c.verdict == network::ProbeVerdict::Member) << name;
    if (request) {
      EXPECT_EQ(std::get<network::AttestRoots>(*request).roots, roots);
    }
    // Fresh also records the box text, which the next confirm compares with what is typed by then.
    if (c.verdict == network::ProbeVerdict::Fresh) {
      EXPECT_EQ(app->probed_handle, std::optional<std::string>("alice"));
      EXPECT_EQ(app->attest_button->label, "Yes \u2014 forever");
    }
    EXPECT_EQ(lines_starting("attest: handle already has a fleet").size(),
              c.verdict == network::ProbeVerdict::JoinOurs ? 1u : 0u)
        << name;
    app->lookup.query.reset();
    logging::clear_log();
  }
}

// The box and the button may both be absent, and every answer must then skip them yet still change
// the screen and log.
TEST_F(QueryResults, WithoutTheHandleBoxScreensAndLogsStillMove) {
  app->pair_words_box.reset();
  app->attest_button.reset();
  on(Screen::launch(LaunchStatus::Attesting));
  on_query_result(*app, network::Probed{network::ProbeVerdict::Fresh, probe_roots(0x11, 0x22)});
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::ConfirmMint));
  // With no box there is no text to record as the probed handle.
  EXPECT_FALSE(app->probed_handle);
  on_query_result(*app, network::Failed{"zemk 503"});
  EXPECT_EQ(app->screen, Screen::launch(LaunchStatus::Message, "zemk 503"));
  on_query_result(*app, claimed_by(0x42));
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Message));
  on_query_result(*app, network::DeviceLocked{});
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Revoked));
  EXPECT_FALSE(app->focus);
  // The failure, the claimed handle and the lock log one line each with this prefix; the Fresh
  // verdict logs none.
  EXPECT_EQ(lines_starting("attestation ").size(), 3u);
}

}  // namespace
}  // namespace qorvat::ui
