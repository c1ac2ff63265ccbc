// The application's damage report: whole frames, widget damage, the chrome,
// the debug chord and scroll blits; and the walk over the current screen's
// widgets that both frame reports share.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "app_doubles.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_controls.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

using vimra::paint::PixelRect;
using namespace std::chrono_literals;

// Rectangles are given as corners: left, top, right, bottom.
constexpr PixelRect kWhole{0, 0, 800, 600};

// Kept apart from the gtest fixture so that a table-driven test can build a fresh scene per row.
// The clock is declared before the app that uses it, so it is constructed first and destroyed
// last.
struct DamageScene {
  base::ManualClock clock;
  QorvatApp app{std::make_shared<services::Services>(nullptr, clock), StartupFlags{}, qorvat::app::spawn_job_worker("test-seal"),
                qorvat::app::spawn_job_worker("test-braid")};

  PixelRect damage() { return app.frame_damage(800, 600); }
  // The conversation list on screen, scrolled by dy since the last render.
  void scrolled(std::int32_t dy, PixelRect region = {0, 100, 800, 600}) {
    app.screen = Screen::conversation();
    // The extra rectangle stands for something that stays in place over the list, so a blit drags
    // a stray copy of it along. Its old and its shifted place both need repainting.
    app.scroll_region = ScrollRegion{region, kConversationList, {{700, 500, 780, 560}}};
    app.pending_scroll = dy;
  }
};

struct FrameDamage : ::testing::Test, DamageScene {};

TEST_F(FrameDamage, AskedForAWholeFrame) {
  app.screen = Screen::ready();
  app.needs_redraw = true;
  EXPECT_EQ(damage(), kWhole);
  EXPECT_FALSE(app.scroll_request);
}

TEST_F(FrameDamage, NothingChanged) {
  app.screen = Screen::ready();
  app.search_box.emplace(app.hit_ids.next());
  app.add_button.emplace(app.hit_ids.next());
  // A leftover request is planted so that the report has to clear it, not merely leave it unset.
  app.scroll_request = vimra::host::ScrollRequest{};
  EXPECT_EQ(damage(), PixelRect{});
  EXPECT_FALSE(app.scroll_request) << "a request of an earlier frame does not outlive the report";
}

TEST_F(FrameDamage, ABlinkingCaretIsAllThatIsRepainted) {
  vimra::text::TextRenderer renderer;
  std::vector<std::uint32_t> pixels(800 * 600);
  PixelRect painted;
  vimra::paint::Canvas canvas(pixels, painted, 800, 600);
  vimra::host::HitMask mask(800, 600);
  app.screen = Screen::conversation();
  // The compose box is part of the damage walk only when the open conversation can be typed in, so
  // one with a woven chain is opened first.
  testing::open_woven_conversation(app);
  auto& box = app.compose_box.emplace(app.hit_ids.next());
  box.set_rect(400, 540, 600, 60);
  box.set_focused(true);
  // This paint settles the box: the next report must be empty, which leaves the blink as the sole
  // cause of later damage.
  box.paint(renderer, canvas, &mask, box.id, std::nullopt);
  EXPECT_EQ(damage(), PixelRect{});
  box.toggle_blink();
  const std::optional<PixelRect> caret = box.damage_rect(800, 600);
  ASSERT_TRUE(caret);
  // A tenth of the 600 by 60 box is 3600 pixels, a generous limit for a caret that still rules out
  // a repaint of the whole box.
  EXPECT_LT(caret->width() * caret->height(), 600u * 60u / 10) << "the caret, not the box";
  EXPECT_EQ(damage(), *caret);
}

TEST_F(FrameDamage, ADirtyChromeRepaintsTheChromeArea) {
  app.screen = Screen::ready();
  app.chrome.emplace(vimra::host::Viewport::of(640, 480, 1.0f), 2, std::array<vimra::host::HitId, 4>{1, 2, 3, 4});
  // A new chrome starts with dirty planes, so both are cleared to reach a quiet state. One dirty
  // plane then damages the chrome's own 640 by 480 viewport, not the 800 by 600 window.
  app.chrome->planes[0].dirty = false;
  app.chrome->planes[1].dirty = false;
  EXPECT_EQ(damage(), PixelRect{});
  app.chrome->planes[1].dirty = true;
  EXPECT_EQ(damage(), (PixelRect{0, 0, 640, 480}));
}

TEST_F(FrameDamage, AScrollBlitRepaintsTheBandAndTheMovedRectangles) {
  // Moving down by 30 uncovers rows 100 to 130 at the top. Joined with the fixed rectangle and its
  // copy, which ends at 560 + 30 = 590, that gives rows 100 to 590 over the full width of the
  // band.
  scrolled(30);
  EXPECT_EQ(damage(), (PixelRect{0, 100, 800, 590}));  // band, (700, 500, 780, 560) and (700, 530, 780, 590)
  ASSERT_TRUE(app.scroll_request);
  EXPECT_EQ(app.scroll_request->region, (PixelRect{0, 100, 800, 600}));
  EXPECT_EQ(app.scroll_request->dy, 30);
  EXPECT_EQ(app.scroll_request->band, (PixelRect{0, 100, 800, 130}));

  // Moving up uncovers the bottom instead, rows 570 to 600, and the copy starts at 500 - 30 = 470,
  // so the damage runs from 470 to 600.
  scrolled(-30);
  EXPECT_EQ(damage(), (PixelRect{0, 470, 800, 600}));  // band (0, 570, 800, 600) and (700, 470, 780, 530)
  ASSERT_TRUE(app.scroll_request);
  EXPECT_EQ(app.scroll_request->band, (PixelRect{0, 570, 800, 600}));
}

TEST_F(FrameDamage, AMovedCopyOffTheViewportAddsNothing) {
  app.screen = Screen::ready();
  app.scroll_region = ScrollRegion{{0, 300, 400, 600}, kReadyList, {{10, 590, 20, 600}}};
  // Shifted by 40 the rectangle would cover rows 630 to 640, below the window, and is clipped to
  // nothing. The band, rows 300 to 340, and the original, rows 590 to 600, still span 300 to 600.
  app.pending_scroll = 40;
  EXPECT_EQ(damage(), (PixelRect{0, 300, 400, 600}));  // the copy (10, 600, 20, 600) has no height
  EXPECT_TRUE(app.scroll_request);
}

// Each row starts from a scroll that could blit and breaks one condition, except the two moves
// that reach the region's height of 500 and the oversized region, which are wrong from the start.
// A refused blit must repaint the window and leave no request behind, or the host would shift
// pixels as well.
TEST_F(FrameDamage, ScrollsThatRepaintTheWholeWindow) {
  struct Case {
    const char* what;
    std::function<void(DamageScene&)> setup;
  };
  const Case cases[] = {
      {"a move taller than the region", [](DamageScene& t) { t.scrolled(600, {0, 100, 800, 600}); }},
      {"a move as tall as the region", [](DamageScene& t) { t.scrolled(-500, {0, 100, 800, 600}); }},
      {"the chord", [](DamageScene& t) {
         t.scrolled(30);
         t.app.chord_keys.open_press = t.clock.monotonic_now() - 1s;
         t.app.chord_keys.close_press = t.clock.monotonic_now() - 900ms;
         // Released 20 ms ago, which is within the 40 ms during which a release does not yet end
         // the chord.
         t.app.chord_keys.close_release = t.clock.monotonic_now() - 20ms;
       }},
      {"the chord at the last render", [](DamageScene& t) {
         t.scrolled(30);
         t.app.chord_held_at_render = true;
       }},
      {"a redraw asked for", [](DamageScene& t) {
         t.scrolled(30);
         t.app.needs_redraw = true;
       }},
      {"the Settings screen", [](DamageScene& t) {
         t.scrolled(30);
         t.app.screen = Screen::settings(0);
       }},
      {"the button strip", [](DamageScene& t) {
         t.scrolled(30);
         t.app.button_strip.emplace();
       }},
      {"the other overlay", [](DamageScene& t) {
         t.scrolled(30);
         t.app.conversation_overlay.emplace();
       }},
      {"a call not answered here", [](DamageScene& t) {
         t.scrolled(30);
         t.app.call.emplace();
       }},
      {"the region of the other list", [](DamageScene& t) {
         t.scrolled(30);
         // The region was recorded for one list; a blit is allowed when that list belongs to the
         // screen now shown.
         t.app.scroll_region->list = kReadyList;
       }},
      {"no region", [](DamageScene& t) {
         t.scrolled(30);
         t.app.scroll_region.reset();
       }},
      {"a region past the viewport", [](DamageScene& t) { t.scrolled(30, {0, 100, 801, 600}); }},
      {"a dirty chrome", [](DamageScene& t) {
         t.scrolled(30);
         // The planes are not marked by hand: a newly made chrome is dirty already.
         t.app.chrome.emplace(vimra::host::Viewport::of(800, 600, 1.0f), 2,
                              std::array<vimra::host::HitId, 4>{1, 2, 3, 4});
       }},
  };
  for (const Case& c : cases) {
    // A new scene per row keeps overlays, calls and chord state of one case from leaking into the
    // next.
    DamageScene t;
    c.setup(t);
    EXPECT_EQ(t.damage(), kWhole) << c.what;
    EXPECT_FALSE(t.app.scroll_request) << c.what;
  }
  // An answered call lets the list blit.
  DamageScene t;
  // The same scroll as in the unanswered case, now with the call answered, gives the damage of a
  // plain 30-row scroll.
  t.scrolled(30);
  t.app.call.emplace();
  t.app.call_answered = true;
  EXPECT_EQ(t.damage(), (PixelRect{0, 100, 800, 590}));
}

// A release counts once it is at least 40 ms old and later than the press. So a release 40 ms ago
// ends the chord and one 39 ms ago does not; a press 50 ms ago after a release 100 ms ago is a new
// hold, and a release stamped 5 ms ahead of now is not yet due.
TEST_F(FrameDamage, TheChordTest) {
  const auto now = clock.monotonic_now();
  struct Case {
    // Empty means that the event did not happen; a release without a press is not a hold.
    std::optional<std::chrono::milliseconds> press, release;  // before now; negative is after
    bool held;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, false}, {100ms, std::nullopt, true}, {100ms, 50ms, false},
      {100ms, 40ms, false},                {100ms, 39ms, true},         {50ms, 100ms, true},
      {100ms, -5ms, true},                 {std::nullopt, 10ms, false},
  };
  for (const Case& c : cases) {
    ChordKeys keys;
    keys.open_press = now - 1s;  // "[" held throughout
    if (c.press) keys.close_press = now - *c.press;
    if (c.release) keys.close_release = now - *c.release;
    EXPECT_EQ(chord_held(keys, now), c.held)
        << (c.press ? c.press->count() : -1) << " " << (c.release ? c.release->count() : -1);
  }
  // Both keys must be held.
  ChordKeys one;
  one.open_press = now - 1s;
  EXPECT_FALSE(chord_held(one, now));
}

TEST_F(FrameDamage, TheChordKeysComeFromKeyEvents) {
  app.screen = Screen::ready();
  vimra::host::HostCtx ctx;
  // Key events may ask for a redraw themselves, which would make the report a whole frame for the
  // wrong reason, so the flag is cleared after each one.
  auto key = [&](const char* c, bool released) {
    app.on_chrome_event(vimra::host::chrome_event::Key{vimra::host::KeyEvent::character(c, released)}, ctx);
    app.needs_redraw = false;
  };
  key("[", false);
  key("]", false);
  EXPECT_TRUE(chord_held(app.chord_keys, clock.monotonic_now()));
  EXPECT_EQ(damage(), kWhole);
  key("]", true);
  clock.advance(39ms);
  EXPECT_EQ(damage(), kWhole) << "a release 39 ms ago still holds the chord";
  // 39 ms plus 1 ms reaches the 40 ms limit, and with no render having seen the chord nothing is
  // left to repaint.
  clock.advance(1ms);
  EXPECT_EQ(damage(), PixelRect{});
  // The render keeps the chord for one more frame.
  key("]", false);
  // Sixteen pixels match the 4 by 4 viewport set below; the render is needed only for the chord
  // state it records.
  std::vector<std::uint32_t> pixels(16);
  PixelRect painted;
  ctx.viewport = vimra::host::Viewport::of(4, 4, 1.0f);
  ctx.damage = &painted;
  app.render(pixels, ctx);
  key("]", true);
  // Long past the release limit, so the whole frame reported next can come only from the chord
  // having been held at the last render.
  clock.advance(1s);
  EXPECT_EQ(damage(), kWhole);
}

// The widgets of every screen, each with its own id, as init makes them.
void make_widgets(QorvatApp& app) {
  // Taken by reference so that the ids keep counting in the app's own source. Distinct ids let a
  // recorded list show both which widgets were visited and in what order.
  auto& ids = app.hit_ids;
  for (auto* b : {&app.attest_button, &app.add_button, &app.blank_button_1, &app.link_button, &app.dove_button,
                  &app.wave_button, &app.wave_reply_button, &app.decline_button, &app.back_to_contact_button,
                  &app.beam_button, &app.beam_back_button, &app.reject_button})
    b->emplace(ids.next());
  for (auto* t : {&app.pair_words_box, &app.search_box, &app.idea_note_box, &app.handle_confirm_box,
                  &app.molecule_name_box})
    t->emplace(ids.next());
  app.compose_box.emplace(ids.next());
  app.chrome_theme_dropdown.emplace(std::vector<std::string>{"a", "b"}, ids);
  app.zoom_slider.emplace(ids.next());
  for (auto& c : app.settings_checkboxes) c.emplace(ids.next());
  app.voice_processing_checkbox.emplace(ids.next());
  app.profile_rows.push_back({"name", "Name", vimra::widgets::TextBox(ids.next())});
}

// Records ids in visiting order, so comparing lists also fails on a swapped pair.
class RecordIds final : public vimra::host::WidgetVisitor {
 public:
  std::vector<vimra::host::HitId> ids;
  void visit(vimra::host::Widget& w) override { ids.push_back(w.hit_id()); }
};

std::vector<vimra::host::HitId> walk(QorvatApp& app) {
  RecordIds r;
  visit_screen_widgets(app, r);
  return r.ids;
}

// Reads the optional without a check, so it may be called only for a widget that has been made.
template <class W>
vimra::host::HitId id_of(const std::optional<W>& w) {
  return w->hit_id();
}

// A shown viewer covers the compose row: its box and buttons are neither
// painted over the picture nor handed keys.
TEST_F(FrameDamage, AShownViewerHidesTheComposeRowFromTheWalk) {
  make_widgets(app);
  // The conversation is built from our own party id, which is derived from the identity, so the
  // seed has to be in place before it.
  app.identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(base::testing::filled(0x11)));
  types::Contact c;
  c.published_name = "Ada";
  c.id.fill(0x21);
  c.identity_key.fill(0x41);
  c.chain_woven = true;
  app.conversations.push_back(session::contact_conversation(c, *types::party_id(app.identity, false)));
  app.contacts.push_back(c);
  app.open_conversation = app.conversations.back().token;
  app.screen = Screen::conversation();
  const auto has_compose = [&] {
    const std::vector<vimra::host::HitId> ids = walk(app);
    return std::ranges::find(ids, id_of(app.compose_box)) != ids.end();
  };
  // Proves that the compose row is visited without a viewer; otherwise the negative checks below
  // could pass for an unrelated reason.
  ASSERT_TRUE(has_compose());
  app.image_viewer_open = true;
  EXPECT_FALSE(has_compose());
  app.image_viewer_open = false;
  // The picture viewer is closed again before the text viewer opens, so each is shown to hide the
  // row on its own.
  app.conversation_screen.text_viewer.emplace();
  EXPECT_FALSE(has_compose());
  app.conversation_screen.text_viewer.reset();
  EXPECT_TRUE(has_compose());
}

TEST_F(FrameDamage, TheWalkVisitsWhatEachScreenShows) {
  make_widgets(app);
  vimra::text::TextRenderer renderer;
  using C = SettingsCheck;
  struct Case {
    Screen screen;
    std::vector<vimra::host::HitId> ids;
  };
  // The ids are read once while the table is built, so the widgets must not be made again before
  // the loop is done. The conversation row is empty because no conversation is open yet.
  const Case cases[] = {
      {Screen::launch(LaunchStatus::Idle), {id_of(app.pair_words_box)}},
      {Screen::add_device(), {id_of(app.pair_words_box)}},
      {Screen::ready(), {id_of(app.search_box), id_of(app.add_button)}},
      {Screen::conversation(), {}},
      {Screen::molecule_panel(3), {id_of(app.molecule_name_box)}},
      {Screen::settings(0), {app.profile_rows[0].box.hit_id()}},
      {Screen::settings(1), {id_of(app.handle_confirm_box)}},
      {Screen::settings(2), {id_of(app.settings_checkbox(C::load_on_startup)), id_of(app.unattended_checkbox())}},
      {Screen::settings(3), {id_of(app.settings_checkbox(C::custodian))}},
      {Screen::settings(4), {id_of(app.chrome_theme_dropdown), id_of(app.zoom_slider)}},
      {Screen::settings(5),
       {id_of(app.settings_checkbox(C::chime_message)), id_of(app.settings_checkbox(C::vibrate_message)),
        id_of(app.settings_checkbox(C::edit_history))}},
      {Screen::settings(6), {id_of(app.settings_checkbox(C::auto_update))}},
      {Screen::settings(7), {id_of(app.settings_checkbox(C::hard_logs))}},
      {Screen::settings(8), {id_of(app.idea_note_box)}},
      {Screen::settings(9), {}},
      {Screen::settings(10),
       {id_of(app.settings_checkbox(C::ring_wave)), id_of(app.settings_checkbox(C::vibrate_wave)),
        id_of(app.settings_checkbox(C::hold_recordings)), id_of(app.voice_processing_checkbox)}},
      {Screen::settings(13), {}},
      {Screen::searching(), {}},
  };
  for (const Case& c : cases) {
    app.screen = c.screen;
    EXPECT_EQ(walk(app), c.ids) << static_cast<int>(c.screen.tag) << "/" << static_cast<int>(c.screen.value);
  }

  // Launch: the button beside the field once it holds text.
  app.screen = Screen::launch(LaunchStatus::Idle);
  app.pair_words_box->insert_str("alice", renderer);
  EXPECT_EQ(walk(app), (std::vector<vimra::host::HitId>{id_of(app.pair_words_box), id_of(app.attest_button)}));
  // Launch: while the join shows its pairing words for a claimed handle, the
  // field steps aside; the button stays while the field holds text.
  app.handle_claimed = true;
  app.pairing_words = "AmberBison";
  EXPECT_EQ(walk(app), std::vector<vimra::host::HitId>{id_of(app.attest_button)});
  // Five backspaces remove the five letters of "alice", and with the text gone the button
  // disappears as well.
  for (int i = 0; i < 5; ++i) app.pair_words_box->backspace(renderer);
  EXPECT_TRUE(walk(app).empty());
  app.pairing_words.reset();
  EXPECT_EQ(walk(app), std::vector<vimra::host::HitId>{id_of(app.pair_words_box)});
  // Pairing words alone do not hide the field; it takes a claimed handle as well.
  app.handle_claimed = false;
  app.pairing_words = "AmberBison";
  EXPECT_EQ(walk(app), std::vector<vimra::host::HitId>{id_of(app.pair_words_box)});
  // Security: the handle prompt, while open, takes the unattended switch's place.
  app.screen = Screen::settings(2);
  // Both prompt values replace the unattended switch by the confirm field, while the
  // load-on-startup box stays first.
  for (std::uint8_t prompt : {0, 1}) {
    app.proof_prompt = prompt;
    EXPECT_EQ(walk(app), (std::vector<vimra::host::HitId>{id_of(app.settings_checkbox(C::load_on_startup)),
                                                          id_of(app.handle_confirm_box)}))
        << int(prompt);
  }
  app.proof_prompt = 2;
  // AddDevice: nothing once the step is done.
  app.screen = Screen::add_device();
  app.add_device_done = true;
  EXPECT_TRUE(walk(app).empty());
  // MoleculePanel: the title only on the first page.
  app.screen = Screen::molecule_panel(0);
  app.panel_page = 1;
  EXPECT_TRUE(walk(app).empty());
  // A missing widget is left out.
  app.screen = Screen::ready();
  // The walk must test the optional before visiting it, as a screen can be shown before its
  // widgets exist.
  app.add_button.reset();
  EXPECT_EQ(walk(app), std::vector<vimra::host::HitId>{id_of(app.search_box)});
}

TEST_F(FrameDamage, TheConversationWalk) {
  make_widgets(app);
  vimra::text::TextRenderer renderer;
  app.identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(base::testing::filled(0x11)));
  // Online and with a woven chain, this contact meets the conditions for both the header buttons
  // and the compose area; the steps below take them away one at a time.
  types::Contact friend_;
  friend_.identity_key = base::testing::filled(0x21);
  friend_.online = true;
  friend_.chain_woven = true;
  app.contacts.push_back(friend_);
  app.open_conversation = contact_token(app, app.contacts[0]);
  ASSERT_TRUE(app.open_conversation);
  app.screen = Screen::conversation();
  using Ids = std::vector<vimra::host::HitId>;
  const Ids header{id_of(app.wave_button), id_of(app.beam_button)};
  const Ids compose{id_of(app.compose_box), id_of(app.blank_button_1), id_of(app.dove_button)};
  const Ids compose_link{id_of(app.compose_box), id_of(app.blank_button_1), id_of(app.link_button), id_of(app.dove_button)};
  // Joins the groups in walking order, so an expectation reads as the layout: header, strip,
  // compose.
  auto cat = [](std::initializer_list<Ids> parts) {
    Ids out;
    for (const Ids& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  EXPECT_EQ(walk(app), cat({header, compose}));

  // The header's buttons need a friend that is online, with a chain or a friendship.
  app.contacts[0].online = false;
  EXPECT_EQ(walk(app), compose);
  app.contacts[0].online = true;
  // Without a woven chain or ready chains the compose area is left out.
  app.contacts[0].chain_woven = false;
  EXPECT_TRUE(walk(app).empty());
  // A friendship id is enough for the header buttons, but the compose area also needs that
  // friendship's chains to be ready.
  app.contacts[0].friendship_id = base::testing::filled(0x31);
  EXPECT_EQ(walk(app), header);
  types::FriendshipChains ready;
  // The chains count as ready here with a lane root set, and are found under the same id as the
  // contact's friendship. The woven flag stays false from here on, so the compose area below rests
  // on this entry.
  ready.lane_root.emplace(base::testing::filled(0x32));
  app.friendships.emplace_back(base::testing::filled(0x31), std::move(ready));
  EXPECT_EQ(walk(app), cat({header, compose}));

  // The link button while the text holds a link and the box is enabled.
  app.compose_box->set_text("see https://example.org/x now", renderer);
  EXPECT_EQ(walk(app), cat({header, compose_link}));
  // A disabled box is still visited; just the link button drops out, though the text keeps its
  // link.
  app.compose_box->enabled = false;
  EXPECT_EQ(walk(app), cat({header, compose}));
  app.compose_box->enabled = true;

  // The strip's twelve buttons and slider come before the compose area.
  app.button_strip.emplace();
  Ids strip;
  for (auto& b : app.button_strip->buttons) strip.push_back(b.hit_id());
  strip.push_back(app.button_strip->slider.hit_id());
  EXPECT_EQ(walk(app), cat({header, strip, compose_link}));
  app.button_strip.reset();

  // A call: its panel first, on any screen, and no header buttons.
  app.call.emplace();
  // The panel's buttons depend on the phase: one while outgoing, three while ringing, and another
  // three while active. The compose row still includes the link button, because the text set
  // earlier is unchanged.
  app.call->phase = wave::WavePhase::Outgoing;
  EXPECT_EQ(walk(app), cat({{id_of(app.wave_reply_button)}, compose_link}));
  app.call->phase = wave::WavePhase::Ringing;
  EXPECT_EQ(walk(app),
            cat({{id_of(app.wave_reply_button), id_of(app.back_to_contact_button), id_of(app.beam_back_button)}, compose_link}));
  app.call->phase = wave::WavePhase::Active;
  EXPECT_EQ(walk(app),
            cat({{id_of(app.wave_reply_button), id_of(app.reject_button), id_of(app.decline_button)}, compose_link}));
  // Answering reduces the active panel to its first button, and the Ready screen below shows that
  // the panel precedes the widgets of whichever screen is up.
  app.call_answered = true;
  EXPECT_EQ(walk(app), cat({{id_of(app.wave_reply_button)}, compose_link}));
  app.screen = Screen::ready();
  EXPECT_EQ(walk(app), (Ids{id_of(app.wave_reply_button), id_of(app.search_box), id_of(app.add_button)}));

  // Without an open conversation nothing can be typed.
  app.call.reset();
  app.screen = Screen::conversation();
  // The contact and its chains are still there; without an open conversation neither header nor
  // compose row is visited.
  app.open_conversation.reset();
  EXPECT_TRUE(walk(app).empty());
}

TEST_F(FrameDamage, TheComposeBoxsLinks) {
  vimra::text::TextRenderer renderer;
  app.compose_box.emplace(app.hit_ids.next());
  using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
  struct Case {
    const char* text;
    Spans links;
  };
  const Case cases[] = {
      {"", {}},
      {"no link here", {}},
      {"https://a.example/b", {{0, 19}}},
      {"x http://one.example and https://two.example", {{2, 20}, {25, 44}}},
      {"a https:// alone", {}},
      {"nohttps://glued.example", {}},
      {"line\nhttps://next.example\nmore", {{5, 25}}},
      // Character indices, not bytes: the snowman takes three bytes.
      {"\u2603 https://s.ex).", {{2, 14}}},
  };
  for (const Case& c : cases) {
    app.compose_box->set_text(c.text, renderer);
    EXPECT_EQ(compose_link_spans(app), c.links) << c.text;
  }
  // A missing box must give an empty list and not be dereferenced.
  app.compose_box.reset();
  EXPECT_TRUE(compose_link_spans(app).empty());
}

}  // namespace
}  // namespace qorvat::ui
