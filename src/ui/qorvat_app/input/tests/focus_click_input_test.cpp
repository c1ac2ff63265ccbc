// The keyboard focus and click routing: re-focusing, clearing, the profile
// commit on leaving a row, the window's focus and the caret blink, disabled
// buttons, the caret placed by a click, and the compose box's send.

#include "base/testing/bytes.hpp"
#include "input_fixture.hpp"
#include "qorvat/ui/qorvat_app/input/clicks.hpp"
#include "qorvat/ui/qorvat_app/input/keys.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/protocol/deferred_sends.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using host::NamedKey;

class FocusInput : public InputTest {
 protected:
  void bind_storage() {
    ASSERT_TRUE(vault.vault->set_identity(base::testing::filled(0x02)));
    app->storage = vault.vault;
  }
  std::optional<std::string> stored(std::string_view key) {
    if (!app->settings) return std::nullopt;
    const auto v = app->settings->get(key);
    if (!v) return std::nullopt;
    const std::string* s = (*v)->get_if<std::string>();
    return s != nullptr ? std::optional<std::string>(*s) : std::nullopt;
  }
  // The open conversation of one contact with `text` in the focused compose box.
  void compose(std::string_view text) {
    testing::open_woven_conversation(*app);
    app->screen = Screen::conversation();
    app->set_focus(app->compose_box->id);
    type(text);
  }
};

TEST_F(FocusInput, RefocusingChangesNothingAndAnswersWhetherItTakesText) {
  ASSERT_TRUE(app->set_focus(app->compose_box->id));
  const auto toggle = app->caret_blink.next_toggle;
  const auto state = app->caret_blink.state;
  app->needs_redraw = false;
  EXPECT_TRUE(app->set_focus(app->compose_box->id));
  EXPECT_EQ(app->caret_blink.state, state) << "the blink did not restart";
  EXPECT_EQ(app->caret_blink.next_toggle, toggle);
  EXPECT_TRUE(app->compose_box->focused);
  EXPECT_FALSE(app->needs_redraw);
  // A button focused again: nothing changes and it takes no text.
  ASSERT_TRUE(app->set_focus(app->attest_button->id));
  EXPECT_FALSE(app->set_focus(app->attest_button->id));
  EXPECT_FALSE(app->compose_box->focused);
  EXPECT_TRUE(app->attest_button->focused);
}

TEST_F(FocusInput, ClearingAnAbsentFocusAnswersFalse) {
  app->set_focus(std::nullopt);  // the start gave the handle field the caret
  EXPECT_FALSE(app->set_focus(std::nullopt));
  app->set_focus(app->search_box->id);
  EXPECT_TRUE(app->set_focus(std::nullopt));
  EXPECT_FALSE(app->search_box->focused);
  EXPECT_FALSE(app->set_focus(std::nullopt));
}

TEST_F(FocusInput, LeavingAProfileRowCommitsItOnce) {
  bind_storage();
  ASSERT_FALSE(app->profile_rows.empty());
  vimra::widgets::TextBox& row = app->profile_rows.front().box;
  app->profile_fields_loaded = true;  // the rows show what the store holds
  app->screen = Screen::settings(0);
  app->set_focus(row.id);
  type("Ada");
  EXPECT_FALSE(stored("profile.name")) << "nothing is stored while the row is edited";
  app->set_focus(app->search_box->id);
  EXPECT_EQ(stored("profile.name"), "Ada");
  // A later move between other widgets commits nothing more.
  row.insert_str("x", renderer);
  app->set_focus(app->attest_button->id);
  app->set_focus(std::nullopt);
  EXPECT_EQ(stored("profile.name"), "Ada");
}

TEST_F(FocusInput, TheWindowFocusStopsAndRestartsTheBlink) {
  EXPECT_EQ(event(ce::WindowFocus{false}), host::request::kHandled);
  EXPECT_FALSE(app->caret_blink.next_toggle);
  EXPECT_FALSE(app->chrome->focused);
  // Back with nothing typed into focused: the caret stays still.
  app->set_focus(app->attest_button->id);
  app->caret_blink.next_toggle.reset();
  event(ce::WindowFocus{true});
  EXPECT_FALSE(app->caret_blink.next_toggle);
  EXPECT_TRUE(app->chrome->focused);
  app->set_focus(app->pair_words_box->id);
  event(ce::WindowFocus{false});
  event(ce::WindowFocus{true});
  EXPECT_TRUE(app->caret_blink.next_toggle);
}

TEST_F(FocusInput, ADisabledButtonTakesNoClick) {
  app->pair_words_box->insert_str("alice", renderer);
  app->attest_button->set_enabled(false);
  EXPECT_EQ(app->dispatch_action(app->attest_button->id, 0, ctx), host::request::kHandled);
  EXPECT_EQ(app->attest_button->press_count, 0u);
  app->attest_button->set_enabled(true);
  EXPECT_EQ(app->dispatch_action(app->attest_button->id, 0, ctx), host::request::kNothing);
  EXPECT_EQ(app->attest_button->press_count, 1u);
}

TEST_F(FocusInput, AClickLeftOrRightOfCentredTextPutsTheCaretAtAnEnd) {
  vimra::widgets::TextBox& box = *app->pair_words_box;
  box.insert_str("alice", renderer);
  const float left = box.centre_x - box.width / 2 + 2, right = box.centre_x + box.width / 2 - 2;
  struct Case {
    float x;
    std::size_t caret;
  } cases[] = {{right, 5}, {left, 0}, {box.text_left() + box.offset_of(2) + 0.2f * box.advances[2], 2}};
  for (const Case& c : cases) {
    box.anchor = 1;
    ctx.pointer_x = c.x;
    ctx.pointer_y = box.centre_y;
    EXPECT_EQ(route_click(*app, box.id, 0, ctx.pointer_x, ctx.pointer_y), host::request::kNothing);
    EXPECT_EQ(box.caret, c.caret) << c.x;
    EXPECT_FALSE(box.anchor);
  }
}

// A message the friendship cannot take yet is not lost: it joins the
// conversation as a held row and the box empties; a later send goes the same way.
TEST_F(FocusInput, AMessageTheFriendshipCannotTakeYetIsHeldInTheConversation) {
  compose("keep me");
  std::vector<std::int64_t> offered;
  app->messaging.send = [&](AppState&, std::size_t, const ChatMessage& m) {
    offered.push_back(m.timestamp);
    return false;
  };
  // The pump's refold step on each of the next two ticks sends what was posted.
  const auto refold = [this] {
    for (int i = 0; i < 2; ++i) {
      ++app->tick_count;
      run_queued_sends(*app);
    }
  };
  EXPECT_EQ(named(NamedKey::enter), host::request::kNothing);
  EXPECT_EQ(app->compose_box->text(), "");
  EXPECT_TRUE(offered.empty()) << "sent before the refold step";
  refold();
  EXPECT_EQ(lines_starting("CHAT: no chain yet for this contact \u2014 message held undelivered").size(), 1u);
  const conversation::Conversation* c = conversation_for_contact(*app, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->rows.size(), 1u);
  EXPECT_EQ(c->rows.front().content, "keep me");
  EXPECT_TRUE(c->rows.front().is_outgoing);
  EXPECT_FALSE(c->rows.front().delivered);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], c->rows.front().timestamp);
  // The send button too.
  type("and me");
  app->blank_button_1->on_click(0, 0, 0);
  poll_button_counters(*app, CounterOrder::pointer, ctx);
  EXPECT_EQ(app->compose_box->text(), "");
  ASSERT_EQ(c->rows.size(), 2u);
  EXPECT_EQ(c->rows.back().content, "and me");
  refold();
  EXPECT_EQ(offered.size(), 2u);
}

TEST_F(FocusInput, TheHandleReachesNoLogOrNotice) {
  constexpr std::string_view kHandle = "zq-secret-handle-77";
  scripted_worker();
  app->set_focus(app->pair_words_box->id);
  type(kHandle);
  named(NamedKey::enter);
  app->screen = Screen::launch(LaunchStatus::ConfirmMint);
  app->probed_handle = std::string(kHandle);
  app->probe_ready = true;
  app->set_focus(app->pair_words_box->id);
  type("x");
  named(NamedKey::backspace);
  named(NamedKey::enter);
  named(NamedKey::enter);
  named(NamedKey::escape);
  frame();
  logging::flush_log();
  for (const std::string& line : logging::read_log_texts()) EXPECT_EQ(line.find(kHandle), std::string::npos) << line;
  for (const Notice& n : app->notices) EXPECT_EQ(n.text.find(kHandle), std::string::npos);
  EXPECT_EQ(app->status_notice.value_or("").find(kHandle), std::string::npos);
}

}  // namespace
}  // namespace qorvat::ui
