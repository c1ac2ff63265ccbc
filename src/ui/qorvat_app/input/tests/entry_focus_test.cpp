// Where the caret is when a screen opens: the Launch handle field after the
// program's start, the Ready search field, a conversation's compose box; and
// typing with nothing focused lands in the screen's one text field.

#include <functional>

#include "input_fixture.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/input/focus.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

class EntryFocus : public InputTest {
 protected:
  std::string compose_text() const { return app->compose_box ? app->compose_box->text() : std::string(); }
  void open_conversation() {
    testing::open_woven_conversation(*app);
    app->screen = Screen::conversation();
  }
};

TEST_F(EntryFocus, TheLaunchFieldHasTheCaretAfterStartAndTakesWhatIsTyped) {
  ASSERT_TRUE(app->screen.is(ScreenTag::launch));
  tick();
  EXPECT_EQ(app->focus, std::optional<host::HitId>(app->pair_words_box->id));
  EXPECT_TRUE(app->pair_words_box->focused);
  EXPECT_EQ(type("ada"), host::request::kNothing);
  EXPECT_EQ(app->pair_words_box->text(), "ada");
}

TEST_F(EntryFocus, EachScreenOpensWithItsTextFieldFocused) {
  tick();
  app->screen = Screen::ready();
  tick();
  EXPECT_EQ(app->focus, std::optional<host::HitId>(app->search_box->id));
  type("bo");
  EXPECT_EQ(app->search_box->text(), "bo");

  open_conversation();
  tick();
  EXPECT_EQ(app->focus, std::optional<host::HitId>(app->compose_box->id));
  type("hello");
  EXPECT_EQ(compose_text(), "hello");
  // The search field kept its own text.
  EXPECT_EQ(app->search_box->text(), "bo");
}

TEST_F(EntryFocus, AFocusGivenWithTheScreenStays) {
  tick();
  app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::appearance));
  tick();
  EXPECT_FALSE(app->focus);
  // Lock gives the Launch field the focus with the screen; the tick leaves it.
  app->screen = Screen::launch(LaunchStatus::Idle);
  app->set_focus(app->attest_button->id);
  tick();
  EXPECT_EQ(app->focus, std::optional<host::HitId>(app->attest_button->id));
}

TEST_F(EntryFocus, TypingWithNothingFocusedGoesToTheOneTextField) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<std::string()> field;
  } cases[] = {
      {"launch", [this] { app->screen = Screen::launch(LaunchStatus::Idle); },
       [this] { return app->pair_words_box->text(); }},
      {"ready", [this] { app->screen = Screen::ready(); }, [this] { return app->search_box->text(); }},
      {"conversation", [this] { open_conversation(); }, [this] { return compose_text(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    tick();
    app->set_focus(std::nullopt);
    const std::string before = c.field();
    type("x");
    EXPECT_EQ(c.field(), before + "x");
    EXPECT_TRUE(app->focus);
  }
}

TEST_F(EntryFocus, ScreensWithoutOneTextFieldTakeNoTyping) {
  tick();
  struct Case {
    const char* name;
    Screen screen;
  } cases[] = {
      {"settings", Screen::settings(static_cast<std::uint8_t>(SettingsPage::appearance))},
      {"attesting", Screen::launch(LaunchStatus::Attesting)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->screen = c.screen;
    tick();
    app->set_focus(std::nullopt);
    type("x");
    EXPECT_FALSE(app->focus);
    EXPECT_EQ(app->pair_words_box->text(), "");
  }
  // A conversation that cannot be written to yet has no field either.
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(base::testing::filled(0x11)));
  types::Contact unwoven;
  unwoven.identity_key.fill(0x22);
  app->contacts.push_back(unwoven);
  app->open_conversation = contact_token(*app, app->contacts.back());
  app->screen = Screen::conversation();
  tick();
  EXPECT_FALSE(lone_text_field(*app));
  EXPECT_FALSE(app->focus);
}

}  // namespace
}  // namespace qorvat::ui
