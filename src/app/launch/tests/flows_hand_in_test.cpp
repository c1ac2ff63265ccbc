// The launch and add-friend flows on the text the screen hands in: no widget
// exists, and what the flows ask of the screens arrives through their signals.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "add_friend_fixture.hpp"
#include "launch_fixture.hpp"
#include "qorvat/app/launch/launch_actions.hpp"
#include "qorvat/app/launch/query_results.hpp"
#include "qorvat/app/lifecycle/result_drains.hpp"
#include "qorvat/app/protocol/pump_run.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

// Records every signal a flow sends the screens, as a line each.
void record_signals(AppState& state, std::vector<std::string>& asks) {
  // The closures append to asks by reference, so the vector must outlive their use. Order is kept,
  // which lets the tests check the sequence of signals too.
  ScreenSignals& s = state.screen_signals;
  s.text_field = [&asks](TextField field, FieldAsk ask) {
    asks.push_back(std::string(field == TextField::handle ? "handle " : "search ") +
                   (ask == FieldAsk::empty ? "empty" : "select"));
  };
  s.focus_dropped = [&asks] { asks.push_back("no focus"); };
  s.attest_label = [&asks](bool confirm) { asks.push_back(confirm ? "label confirm" : "label attest"); };
}

// The launch fixture with its widgets removed. The flows get the handle as an argument, and what
// they ask of the screen can be seen in asks alone.
class LaunchHandIn : public LaunchFlow {
 protected:
  void fresh_app() override {
    LaunchFlow::fresh_app();
    // The base builds the application first; the widgets are then taken away, so a flow that still
    // reached for one would find nothing.
    app->pair_words_box.reset();
    app->attest_button.reset();
    record_signals(*app, asks);
  }
  // Hands the application over as plain AppState, so the calls use the flows that take the field's
  // text rather than read a widget.
  AppState& state() { return *app; }
  std::vector<std::string> asks;
};

TEST_F(LaunchHandIn, TheProbedHandleIsTheTextHandedInAndASecondConfirmOfItAttests) {
  scripted_worker();
  // The first confirm sends a probe and no attestation, since no probed handle is on record yet.
  confirm_attestation(state(), std::string("alice"));
  auto probe = asked();
  ASSERT_TRUE(probe && std::holds_alternative<network::Probe>(*probe));
  EXPECT_EQ(std::get<network::Probe>(*probe).handle, "alice");
  EXPECT_EQ(asks, std::vector<std::string>{"no focus"});

  asks.clear();
  const network::SessionRoots roots = probe_roots(0x11, 0x22);
  // The text passed along with the answer becomes the probed handle, against which the next
  // confirm is compared.
  on_query_result(state(), network::Probed{network::ProbeVerdict::Fresh, roots}, std::string("alice"));
  EXPECT_EQ(app->probed_handle, std::optional<std::string>("alice"));
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::ConfirmMint));
  EXPECT_EQ(asks, std::vector<std::string>{"label confirm"});

  asks.clear();
  // The text equals the probed handle and the probe is ready, so the roots from the probe are sent
  // for attestation instead of a second probe. With "alice" both times, the requests are Probe and
  // then AttestRoots.
  confirm_attestation(state(), std::string("alice"));
  auto attest = asked();
  ASSERT_TRUE(attest && std::holds_alternative<network::AttestRoots>(*attest));
  EXPECT_EQ(std::get<network::AttestRoots>(*attest).roots, roots);
  // The label goes back to attest before the focus is dropped.
  EXPECT_EQ(asks, (std::vector<std::string>{"label attest", "no focus"}));
}

TEST_F(LaunchHandIn, WithoutAFieldOrWithAnEmptyOneNothingIsSentOrAsked) {
  scripted_worker();
  // Covers a missing field and an empty one. The first pass leaves a ready probe behind, so the
  // second also shows that an empty confirm sends nothing even then.
  for (const std::optional<std::string>& field : {std::optional<std::string>(), std::optional<std::string>("")}) {
    confirm_attestation(state(), field);
    start_join_by_pairing(state(), field, std::nullopt);
    on_query_result(state(), network::Probed{network::ProbeVerdict::Fresh, probe_roots(1, 2)}, field);
  }
  EXPECT_FALSE(asked());
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(app->join_results);
  // The Fresh verdict is still recorded without a usable handle: the last pass stores its empty
  // text as it was handed in.
  EXPECT_EQ(app->probed_handle, std::optional<std::string>(""));
}

TEST_F(LaunchHandIn, AFailedAttestationOutsideTheFleetJoinsWithTheHandedInHandle) {
  scripted_worker();
  // The failure has to arrive on the launch screen; elsewhere it would just be logged and no join
  // would start.
  show_launch(*app, LaunchStatus::Attesting);
  on_query_result(state(), network::Failed{"handle not in the fleet", network::FailedKind::not_in_fleet}, std::string("alice"));
  EXPECT_EQ(started, std::vector<std::string>{"join alice"});
  // The failure handler clears the pending handle and the join then sets it, so finding "alice"
  // here shows that the order held.
  EXPECT_EQ(app->pending_handle, std::optional<std::string>("alice"));
  EXPECT_EQ(asks, (std::vector<std::string>{"no focus", "handle empty"}));
}

TEST_F(LaunchHandIn, TheQueryDrainReadsTheFieldJustBeforeEachAnswer) {
  scripted_worker();
  // With no answer waiting the drain reports false and records nothing: the first read below still
  // sees an empty probed handle.
  EXPECT_FALSE(app::take_query_results(state(), [] { return std::optional<std::string>("nobody"); }));

  show_launch(*app, LaunchStatus::Attesting);
  // Two answers are queued before one drain, so a drain that read the field a single time would
  // give both the same text.
  ASSERT_TRUE(worker->answers.send(network::Probed{network::ProbeVerdict::Fresh, probe_roots(0x11, 0x22)}));
  ASSERT_TRUE(worker->answers.send(network::Probed{network::ProbeVerdict::Fresh, probe_roots(0x33, 0x44)}));
  app->handle_reply_awaited = true;
  // Taken from the back: the first answer gets "alice", the second "bob".
  std::vector<std::string> texts{"bob", "alice"};
  std::vector<std::optional<std::string>> probed;
  ASSERT_TRUE(app::take_query_results(state(), [&] {
    // What the previous answer recorded, then the text the field holds now.
    probed.push_back(app->probed_handle);
    std::string text = texts.back();
    texts.pop_back();
    return std::optional<std::string>(std::move(text));
  }));
  // The first read sees nothing recorded and the second sees "alice", so the first answer was
  // applied before the field was read again.
  EXPECT_EQ(probed, (std::vector<std::optional<std::string>>{std::nullopt, "alice"}));
  EXPECT_EQ(app->probed_handle, std::optional<std::string>("bob"));
  // The second answer replaces the roots of the first, 0x11 and 0x22.
  EXPECT_EQ(app->probe_result, probe_roots(0x33, 0x44));
  EXPECT_FALSE(app->handle_reply_awaited);
}

TEST_F(LaunchHandIn, ThePumpsDrainsAnswerWithWhatTheScreensReportOfTheField) {
  struct Case {
    const char* name;
    bool reader;
    std::optional<std::string> probed;
  };
  for (const Case& c : {Case{"a screen reports the field", true, "carol"}, Case{"no screen reports it", false, {}}}) {
    SCOPED_TRACE(c.name);
    // Each case gets an application of its own, so a handle probed in the first can't show up in
    // the second.
    fresh_app();
    scripted_worker();
    // Cleared first, so that the case without a reader really has none.
    app->pump_screen_steps.handle_field = nullptr;
    if (c.reader) app->pump_screen_steps.handle_field = [](const AppState&) { return std::optional<std::string>("carol"); };
    show_launch(*app, LaunchStatus::Attesting);
    ASSERT_TRUE(worker->answers.send(network::Probed{network::ProbeVerdict::Fresh, probe_roots(0x55, 0x66)}));
    EXPECT_TRUE(app::pump_drains(state()));
    // Without a reader the answer is still applied and the screen still moves on, but no handle is
    // recorded.
    EXPECT_EQ(app->probed_handle, c.probed);
    EXPECT_TRUE(app->screen.is_launch(LaunchStatus::ConfirmMint));
  }
}

TEST_F(LaunchHandIn, AChoiceOnTheForkIsTakenByItsTarget) {
  scripted_worker();
  // Sets up by hand what a JoinOurs verdict leaves behind: ready roots and the KnownHandle screen.
  app->probe_ready = true;
  app->probe_result = probe_roots(0x11, 0x22);
  show_launch(*app, LaunchStatus::KnownHandle);
  EXPECT_EQ(launch_press(state(), LaunchTarget::not_me, std::string("alice")), LaunchPress::taken);
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Idle));
  // Refusing the handle returns to the idle screen with the text selected, ready to be replaced.
  EXPECT_EQ(asks, (std::vector<std::string>{"label attest", "handle select"}));

  asks.clear();
  // The first choice left the fork, so the ready mark and the screen are set up again for the
  // second.
  app->probe_ready = true;
  show_launch(*app, LaunchStatus::KnownHandle);
  EXPECT_EQ(launch_press(state(), LaunchTarget::thats_me, std::string("alice")), LaunchPress::taken);
  // With this mark set, a later not_in_fleet failure shows a message instead of starting another
  // join.
  EXPECT_TRUE(app->handle_claimed);
  EXPECT_EQ(started, std::vector<std::string>{"join alice with hint"});
}

// The add-friend counterpart of the fixture above: the search box is removed after the base setup
// and the signals are recorded.
class SearchHandIn : public AddFriendFixture {
 protected:
  void SetUp() override {
    AddFriendFixture::SetUp();
    app->search_box.reset();
    record_signals(*app, asks);
  }
  AppState& state() { return *app; }
  std::vector<std::string> asks;
};

TEST_F(SearchHandIn, TheHandedInHandleIsSearchedAndAFailedSearchSelectsTheField) {
  app::peers::add_friend(state(), "bluecrane");
  EXPECT_EQ(searched(), std::vector<std::string>{"bluecrane"});
  EXPECT_TRUE(app->add_friend_busy);
  // The focus is dropped when the search starts, before an answer exists.
  EXPECT_EQ(asks, std::vector<std::string>{"no focus"});

  asks.clear();
  // A miss ends the busy state, so another search can start, and selects the text so that typing
  // replaces it.
  peers::apply_search_result(state(), network::SearchNotFound{});
  EXPECT_FALSE(app->add_friend_busy);
  EXPECT_EQ(asks, std::vector<std::string>{"search select"});
}

TEST_F(SearchHandIn, AnAddThatStandsEmptiesTheField) {
  app::peers::add_friend(state(), "bluecrane");
  ASSERT_EQ(searched().size(), 1u);
  // Drops the signal sent when the search began, leaving what the result alone asks for.
  asks.clear();
  peers::apply_search_result(state(), hit("bluecrane", 0x41, 0x42));
  ASSERT_EQ(app->contacts.size(), 1u);
  // A successful add empties the field, where a failed search selects it.
  EXPECT_EQ(asks, std::vector<std::string>{"search empty"});
}

}  // namespace
}  // namespace qorvat::ui
