// Typing through the real window shell on SDL's "dummy" video driver: key and
// text events reach the handle box, Enter probes the handle at the in-process
// discovery service and, once its answer is shown, Enter again attests. One
// event loop per process: run alone (as ctest runs each test), it makes its own.

#include <gtest/gtest.h>

#include <SDL.h>

#include "app_testing.hpp"
#include "lookup_double.hpp"
#include "vimra/host/app.hpp"
#include "vimra/sdl_shell.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::ui {
namespace {

// Drives the application stage by stage from inside the loop: each stage waits
// for the state the one before must reach, then pushes its SDL events.
class Typist final : public vimra::ShellHandler {
 public:
  Typist(vimra::host::Host& host, QorvatApp& app, testing::LookupDouble& lookup)
      : host_(host), app_(app), lookup_(lookup) {}

  void handle_event(vimra::ActiveLoop& loop, const vimra::ShellEvent& event) override {
    host_.handle_event(loop, event);
    if (host_.exited()) return;
    if (std::chrono::steady_clock::now() > give_up_) return quit(loop);
    const int seen = static_cast<int>(app_.screen.tag) * 100 + app_.screen.value;
    if (screens.empty() || screens.back() != seen) screens.push_back(seen);
    switch (stage) {
      case 0:
        if (!app_.chrome || host_.surfaces().empty() || !host_.surfaces()[host_.home()].ready) return;
        lookup_.start(app_);
        window_ = static_cast<Uint32>(host_.surfaces()[host_.home()].window->id());
        // The handle field has the caret from the start: no click or Tab first.
        for (const char* c : {"a", "l", "i", "c", "e"}) push_key(static_cast<SDL_Keycode>(c[0]), c);
        push_key(SDLK_RETURN, nullptr);
        stage = 1;
        return;
      case 1:
        if (app_.pair_words_box->text() == "alice") typed = true;
        // The answer is shown and the field takes input again.
        if (!app_.screen.is_launch(LaunchStatus::ConfirmMint) || !app_.pair_words_box->enabled) return;
        probed = true;
        // The probe took the focus; Tab gives it back to the field, Enter confirms.
        push_key(SDLK_TAB, nullptr);
        push_key(SDLK_RETURN, nullptr);
        stage = 2;
        return;
      case 2:
        if (!app_.screen.is(ScreenTag::ready)) return;
        ready = true;
        return quit(loop);
    }
  }

  int stage = 0;
  // Each screen in turn (tag × 100 + value), for the failure message.
  std::vector<int> screens;
  bool typed = false, probed = false, ready = false;

 private:
  // The worker ends before the service it calls.
  void quit(vimra::ActiveLoop& loop) {
    app_.lookup.query.reset();
    loop.exit();
  }
  void push_key(SDL_Keycode sym, const char* text) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.windowID = window_;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = sym;
    SDL_PushEvent(&down);
    if (text != nullptr) {
      SDL_Event typed_text{};
      typed_text.type = SDL_TEXTINPUT;
      typed_text.text.windowID = window_;
      std::snprintf(typed_text.text.text, sizeof typed_text.text.text, "%s", text);
      SDL_PushEvent(&typed_text);
    }
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    SDL_PushEvent(&up);
  }

  vimra::host::Host& host_;
  QorvatApp& app_;
  testing::LookupDouble& lookup_;
  Uint32 window_ = 0;
  // Only a guard against a hang: every stage waits for an event.
  std::chrono::steady_clock::time_point give_up_ = std::chrono::steady_clock::now() + std::chrono::seconds(30);
};

class SdlTyping : public base::testing::SandboxTest {};

TEST_F(SdlTyping, KeysReachTheHandleBoxAndEnterProbesThenAttests) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  auto loop = vimra::create_sdl_event_loop();
  if (!loop) GTEST_SKIP() << "this process made its event loop already: " << loop.error().text;
  auto store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle vault = yelb::open_memory_vault(store);
  testing::LookupDouble lookup;
  auto app = testing::make_test_app(testing::services_with_keys(base::system_clock(), vault.vault));
  app->set_event_proxy((*loop)->create_proxy());
  {
    vimra::host::Host host(*app, base::system_clock(), [](vimra::ActiveLoop& l) { l.exit(); });
    Typist typist(host, *app, lookup);
    const auto ran = (*loop)->run(typist);
    host.release_windows();
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_TRUE(typist.typed);
    EXPECT_TRUE(typist.probed);
    EXPECT_TRUE(typist.ready) << "stage " << typist.stage << ", screens " << ::testing::PrintToString(typist.screens);
  }
  app->lookup.query.reset();
  loop->reset();
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace qorvat::ui
