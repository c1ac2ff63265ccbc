// The Launch screen through the application's own render: its status line,
// warning, choices, field and retry per launch status, its band on wide
// windows, the pairing words of a new device, and the binding party read off
// the UI thread once per entry.

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "app_testing.hpp"
#include "qorvat/app/launch/binding_party_view.hpp"
#include "qorvat/ui/qorvat_app/render/screens/launch_screen.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "oxq/handle_hash.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/pair.hpp"

namespace qorvat::ui {
namespace {

// Draws the Launch screen in one state after another and checks the painted text runs and the hit
// id that answers at a pixel. A test sets fields on app, calls frame(), then reads run(), runs and
// hit_at(), so a change of state needs another frame() before it can be seen. Expected positions
// are worked out afresh from launch_band() for the present viewport. The binding-party test goes
// through tick() and the seal worker as well, because its read happens there and not while
// drawing.
constexpr std::uint32_t kQuiet = 0x40000000u;

class LaunchScreen : public testing::ScreenTest {
 protected:
  // The base set-up comes first, since make_widgets() writes into app and draws ids from it.
  void SetUp() override {
    ScreenTest::SetUp();
    make_widgets();
    resize(800, 500);
  }
  // The field, the button and the five ids live in app, so a test that replaces app has to call
  // this again before it draws or hit-tests.
  void make_widgets() {
    app->pair_words_box.emplace(app->hit_ids.next());
    app->attest_button.emplace(app->hit_ids.next(), "Attest");
    for (vimra::host::HitId* id : {&app->thats_me_hit, &app->not_me_hit, &app->reinstate_retry_hit,
                                   &app->copy_words_hit, &app->start_fresh_hit}) {
      *id = app->hit_ids.next();
    }
  }
  // Puts text straight into the field without giving it focus, so a test can tell the effect of
  // text from that of focus.
  void type(std::string_view text) { app->pair_words_box->insert_str(text, renderer); }
  // Worked out from the viewport on each call; a band taken before resize() describes the old
  // window.
  LaunchBand band() const { return launch_band(viewport.width, viewport.height, viewport.zoom); }
  // The casts cut the fraction off, so 80.9 asks for pixel 80. Coordinates must not be negative,
  // as a negative float has no std::size_t value.
  vimra::host::HitId hit_at(float x, float y) const {
    return hit(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
  }
  // One pass of the application's tick on this window.
  void tick() {
    vimra::host::HostCtx ctx;
    ctx.viewport = viewport;
    app->tick(ctx);
  }
  // Every job posted to the seal worker so far has run.
  void drain_seal_worker() {
    // The promise job is posted behind the jobs already queued, so its turn comes after theirs. If
    // post() refuses the job, the ASSERT leaves this function before the wait, which would
    // otherwise never end.
    std::promise<void> ran;
    auto done = ran.get_future();
    ASSERT_TRUE(app->seal_worker.post([&ran] { ran.set_value(); }));
    done.wait();
  }
};

TEST_F(LaunchScreen, StatusLineAndTextsPerLaunchStatus) {
  // A status of nullopt means that no line may exist at all; colour is then not looked at.
  struct Case {
    const char* name;
    Screen screen;
    bool bound;
    std::optional<std::string> status;
    std::uint32_t colour;
  };
  // The binding line belongs to Idle alone: "confirm mint" is bound too and still has no status.
  // An empty message counts as no message, not as a blank line.
  const Case cases[] = {
      {"idle, no binding", Screen::launch(LaunchStatus::Idle), false, std::nullopt, 0},
      {"idle, bound", Screen::launch(LaunchStatus::Idle), true, "this device already carries an identity",
       theme::kTextStrong},
      {"confirm mint", Screen::launch(LaunchStatus::ConfirmMint), true, std::nullopt, 0},
      {"handle taken", Screen::launch(LaunchStatus::KnownHandle), false, std::nullopt, 0},
      {"attesting", Screen::launch(LaunchStatus::Attesting), false, "Attesting\u2026", theme::kTextStrong},
      {"empty message", Screen::launch(LaunchStatus::Message, ""), false, std::nullopt, 0},
      {"message", Screen::launch(LaunchStatus::Message, "handle refused"), false, "handle refused", theme::kEmphasis},
  };
  for (const Case& c : cases) {
    app->screen = c.screen;
    // A default BindingParty is enough, because the expected line depends on one being present and
    // not on its contents.
    app->binding_party = c.bound ? std::optional<network::BindingParty>(network::BindingParty{}) : std::nullopt;
    frame();
    const auto line = launch_status_line(*app);
    // Both sides must agree on having a value before either optional is dereferenced below.
    ASSERT_EQ(line.has_value(), c.status.has_value()) << c.name;
    if (!line) continue;
    EXPECT_EQ(line->text, *c.status) << c.name;
    // The text is looked up among the painted runs as well, so a line that is computed but never
    // drawn fails here.
    const auto* drawn = run(*c.status);
    ASSERT_NE(drawn, nullptr) << c.name;
    EXPECT_EQ(drawn->colour, c.colour) << c.name;
    EXPECT_FLOAT_EQ(drawn->size, 0.75f * band().unit) << c.name;
    EXPECT_FLOAT_EQ(drawn->y, band().top + 0.75f * band().unit) << c.name;
    EXPECT_EQ(drawn->weight, 500) << c.name;
  }
}

TEST_F(LaunchScreen, MintWarningLinesAndTheirColours) {
  app->screen = Screen::launch(LaunchStatus::ConfirmMint);
  frame();
  const char* lines[] = {"This mints a permanent identity.", "No password. No reset. No recovery.",
                         "The first human to attest owns it.", "Devices can be replaced. The identity can't.",
                         "Press again if you mean it."};
  const LaunchBand b = band();
  // The text takes 0.45 of the height between marks 2 and 4, but at most 1/22 of the width so that
  // the long lines fit: a b.width of 800 caps it at about 36.4.
  const float size = std::min(0.45f * (b.at(4) - b.at(2)), b.width / 22.0f);
  for (std::size_t i = 0; i < 5; ++i) {
    const auto* r = run(lines[i]);
    ASSERT_NE(r, nullptr) << lines[i];
    EXPECT_EQ(r->colour, i == 0 ? theme::kEmphasis : theme::kTextStrong) << i;
    // The first line stands 1.6 sizes below mark 9.25 and the others follow 1.35 sizes apart. At
    // size 20 that is 32 for the first line and 32 + 4 × 27 = 140 for the fifth.
    EXPECT_FLOAT_EQ(r->y, b.top + b.at(9.25f) + 1.6f * size + static_cast<float>(i) * 1.35f * size) << i;
    EXPECT_EQ(r->weight, 600);
  }
  // In the join-a-fleet mode the warning stays away.
  app->handle_claimed = true;
  frame();
  EXPECT_EQ(run(lines[0]), nullptr);
}

TEST_F(LaunchScreen, HandleTakenShowsTheTwoChoicesAtTheirIds) {
  app->screen = Screen::launch(LaunchStatus::KnownHandle);
  frame();
  const auto* note = run("Someone already answers to this name.");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->colour, theme::kEmphasis);
  const LaunchBand b = band();
  // The same size rule as for the mint warning; the choices' positions below build on it.
  const float size = std::min(0.45f * (b.at(4) - b.at(2)), b.width / 22.0f);
  const float height = b.at(4) - b.at(2);
  // The top edge of the first choice, measured from the note: 1.35 sizes plus half a size, which
  // is 37 pixels at size 20.
  const float y1 = note->y + 1.35f * size + size / 2.0f;
  ASSERT_NE(run("Not me \u2014 pick another"), nullptr);
  ASSERT_NE(run("That's me \u2014 add this device"), nullptr);
  EXPECT_EQ(hit_at(b.width / 2, y1 + height / 2), app->not_me_hit);
  // The second choice starts 1.3 heights after the first, leaving a gap of 0.3. With a height of
  // 40 the first covers 0 to 40 and the second starts at 52.
  EXPECT_EQ(hit_at(b.width / 2, y1 + 1.3f * height + height / 2), app->thats_me_hit);
  // Close to the left margin, far from the centred point tested above: the choice answers over its
  // width and not just at its middle.
  EXPECT_EQ(hit_at(b.margin + 4, y1 + height / 2), app->not_me_hit);
}

TEST_F(LaunchScreen, EmptyFieldShowsInfinityAndNoButtonTextShowsAttest) {
  frame();
  // A reference, not a copy: drawing places the field, so its centre and height have to be read
  // from the live widget.
  auto& box = *app->pair_words_box;
  const auto* mark = run("\u221E");
  ASSERT_NE(mark, nullptr);
  EXPECT_FLOAT_EQ(mark->size, box.height);
  EXPECT_FLOAT_EQ(mark->x, box.centre_x);
  EXPECT_EQ(mark->colour, kQuiet);
  const auto* label = run("handle");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->colour, kQuiet);
  // The mark is painted over the field, yet the press still goes to the field.
  EXPECT_EQ(hit_at(box.centre_x, box.centre_y), box.id);
  const auto& button = *app->attest_button;
  // With nothing typed there is nothing to attest, so the button must not answer where it would
  // stand.
  EXPECT_NE(hit_at(button.centre_x, button.centre_y), button.id);

  // Focused but empty: the field without the placeholder.
  app->focus = box.id;
  frame();
  EXPECT_EQ(run("\u221E"), nullptr);
  // Focus is dropped again so that the missing placeholder below is owed to the text alone.
  app->focus.reset();

  type("alice");
  frame();
  EXPECT_EQ(run("\u221E"), nullptr);
  EXPECT_EQ(hit_at(button.centre_x, button.centre_y), button.id);
  EXPECT_NE(run("alice"), nullptr);  // as typed
}

TEST_F(LaunchScreen, RevokedHidesTheFieldAndOffersTheRetry) {
  // Narrow enough for the revoked notice to need more than one line, which the size check below
  // relies on.
  resize(480, 500);
  app->screen = Screen::launch(LaunchStatus::Revoked);
  frame();
  const LaunchBand b = band();
  auto& box = *app->pair_words_box;
  EXPECT_EQ(run("\u221E"), nullptr);
  EXPECT_NE(hit_at(box.centre_x, box.centre_y), box.id);
  ASSERT_NE(run("Reinstated from another device? Tap to retry"), nullptr);
  // Halfway between marks 6.55 and 9.25, the row where the retry answers.
  const float retry_y = b.top + b.at(6.55f) + (b.at(9.25f) - b.at(6.55f)) / 2;
  EXPECT_EQ(hit_at(b.field_left + 0.1f * b.field, retry_y), app->reinstate_retry_hit);
  // The notice wraps at 0.75·u, so it is drawn at 0.57·u.
  const std::string notice = launch_status_line(*app)->text;
  // A wrapped notice is painted as several runs, so run(notice) would not find it. Its first line
  // is the run the notice starts with.
  const auto first = std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return notice.starts_with(r.text); });
  ASSERT_NE(first, runs.end());
  EXPECT_EQ(first->colour, theme::kEmphasis);
  EXPECT_FLOAT_EQ(first->size, 0.57f * b.unit);
  // Strictly shorter than the notice, which proves that it was wrapped and not just drawn smaller.
  EXPECT_LT(first->text.size(), notice.size());
  // With text left in the field the attest button shows too, and the retry keeps its ids.
  type("alice");
  frame();
  const auto& attest = *app->attest_button;
  // The attest button is drawn in the same row, but at its very centre the press belongs to the
  // retry.
  EXPECT_EQ(hit_at(attest.centre_x, retry_y), app->reinstate_retry_hit);
  EXPECT_NE(hit_at(attest.centre_x + 0.46f * b.field, retry_y), attest.id);
  EXPECT_NE(run("Attest"), nullptr);
}

TEST_F(LaunchScreen, AWideWindowMovesTheBandDown) {
  // Gives the label's height as a share of the window, or -1 when the label is missing.
  const auto label_row = [this](std::uint32_t w, std::uint32_t h) {
    resize(w, h);
    frame();
    const auto* r = run("handle");
    return r == nullptr ? -1.0f : r->y / static_cast<float>(h);
  };
  // The height stays at 400 while the aspect goes 1, 2, 4, so the width alone can move the label.
  // A missing label gives -1 and breaks the chain of comparisons below.
  const float tall = label_row(400, 400), even = label_row(800, 400), wide = label_row(1600, 400);
  EXPECT_GT(tall, 0.0f);
  EXPECT_LT(tall, even);
  EXPECT_LT(even, wide);
  const LaunchBand b = launch_band(1600, 400, 1.0f);
  // 13.25 / 26.25 is about 0.505, so the band's top lies near pixel 202 of 400; the tolerance of
  // 0.01 allows 4 pixels either way.
  EXPECT_NEAR(b.top / 400.0f, 13.25f / 26.25f, 0.01f);
}

// The state in which the pairing words show: Idle, a claimed handle and a filled pairing_words.
// The seed is kept a second time in seed_value so that tests can work out the expected device name
// themselves.
class PairingWords : public LaunchScreen {
 protected:
  void SetUp() override {
    LaunchScreen::SetUp();
    app->screen = Screen::launch(LaunchStatus::Idle);
    app->handle_claimed = true;
    // Nine words run together; the capitals are the only thing that marks where one ends.
    app->pairing_words = "AbleBakerCharlieDeltaEchoFoxtrotGolfHotelIndia";
    std::array<std::uint8_t, 32> seed{};
    seed.fill(0x51);
    app->identity.user_identity_seed = base::Secret<32>(seed);
    seed_value = seed;
  }
  std::array<std::uint8_t, 32> seed_value{};
};

TEST_F(PairingWords, NineWordsFillThreeLinesAndTheStripsAnswer) {
  frame();
  ASSERT_NE(run("Able Baker Charlie Delta"), nullptr);
  ASSERT_NE(run("Echo Foxtrot Golf Hotel"), nullptr);
  ASSERT_NE(run("India"), nullptr);
  EXPECT_EQ(run("handle (join a fleet)"), nullptr);  // the field steps aside
  // The name depends on both the device's public key and the identity seed, so it is computed here
  // from the same two inputs.
  const std::string name = zemk::device_name_words(app->services->device_keys()->ed25519_public_key(), seed_value);
  const auto* device = run("this device: " + name);
  ASSERT_NE(device, nullptr);
  const auto* copy = run("copy words");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->colour, theme::kInk);
  const LaunchBand b = band();
  // The strips answer over the painted text and beside it.
  EXPECT_EQ(hit_at(copy->x, copy->y), app->copy_words_hit);
  // The strip runs from 0.1 to 0.9 of the width, far wider than its text. For a b.width of 800 it
  // starts at 80: pixel 81 answers and 78 does not.
  EXPECT_EQ(hit_at(0.1f * b.width + 1, copy->y), app->copy_words_hit);
  EXPECT_NE(hit_at(0.1f * b.width - 2, copy->y), app->copy_words_hit);
  const auto* fresh = run("Wrong device? Start fresh (wipe this device)");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->colour, theme::kMuted);
  EXPECT_EQ(hit_at(fresh->x, fresh->y), app->start_fresh_hit);
  EXPECT_EQ(hit_at(0.9f * b.width - 1, fresh->y), app->start_fresh_hit);
  ASSERT_NE(run("On your other device: Settings \u2192 Fleet \u2192 Add"), nullptr);
  ASSERT_NE(run("You'll confirm the add on that device."), nullptr);

  // Any Tap arms the wipe, even a default one; the label changes because the optional is set.
  app->start_fresh_armed.armed = Tap{};
  app->words_copied = true;
  frame();
  const auto* armed = run("Start fresh \u2014 tap again to wipe this device");
  ASSERT_NE(armed, nullptr);
  EXPECT_EQ(armed->colour, theme::kEmphasis);
  const auto* copied = run("copied \u2014 paste them on your other device");
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->colour, theme::kTextStrong);
}

TEST_F(PairingWords, TheInstructionsAndNotesReadOnTheDarkBackdrop) {
  resize(1280, 800);
  frame();
  const std::string name = zemk::device_name_words(app->services->device_keys()->ed25519_public_key(), seed_value);
  // The elements are spelled as std::string because an initializer list needs one type and the
  // device line is put together at run time.
  for (const std::string& text :
       {std::string("On your other device: Settings \u2192 Fleet \u2192 Add"),
        std::string("Nearby? Just tap this device's name."), std::string("Far away? Type these words there:"),
        "this device: " + name, std::string("You'll confirm the add on that device."),
        std::string("Wrong device? Start fresh (wipe this device)")}) {
    const auto* r = run(text);
    ASSERT_NE(r, nullptr) << text;
    EXPECT_EQ(r->colour, theme::kMuted) << text;
    // Measured on the painted frame, so a change of the backdrop can fail this although the text
    // colour stays the same.
    EXPECT_GE(run_contrast(*r), 4.0) << text;
  }
  // The armed start-fresh line keeps its emphasis.
  app->start_fresh_armed.armed = Tap{};
  frame();
  const auto* armed = run("Start fresh \u2014 tap again to wipe this device");
  ASSERT_NE(armed, nullptr);
  EXPECT_GE(run_contrast(*armed), 4.0);
}

TEST_F(PairingWords, WithoutADeviceKeyTheNameGoesAndCopyMovesUp) {
  frame();
  // Plain numbers are kept from the first frame, since the app that drew it is replaced below.
  const float with_name = run("copy words")->y;
  const float india = run("India")->y;
  // Services without their first argument offer no device keys. The new app starts from its
  // defaults, so the widgets, the claimed handle and the words must all be set again.
  app = testing::make_test_app(std::make_shared<services::Services>(nullptr, clock));
  make_widgets();
  app->chrome.reset();
  resize(800, 500);
  app->handle_claimed = true;
  app->pairing_words = "AbleBakerCharlieDeltaEchoFoxtrotGolfHotelIndia";
  frame();
  EXPECT_EQ(std::count_if(runs.begin(), runs.end(), [](const auto& r) { return r.text.starts_with("this device"); }), 0);
  const auto* copy = run("copy words");
  ASSERT_NE(copy, nullptr);
  const LaunchBand b = band();
  const float size = std::min(0.45f * (b.at(4) - b.at(2)), b.width / 18.0f);
  // Measured from the last word line, which has to stand at the same height in both apps. At size
  // 20 the copy line is 27 + 18 = 45 below it, and 53 below it when the device name is shown.
  EXPECT_NEAR(copy->y, india + 1.35f * size + 0.9f * size, 1e-3f);
  EXPECT_NEAR(with_name - copy->y, 0.4f * size, 1e-3f);
}

TEST_F(LaunchScreen, StatusWrapBreaksOnlyWhenWiderThanTheLimit) {
  // Must be the style the wrapping measures with, or the limits computed from pair would not sit
  // on either side of the break.
  const vimra::text::TextStyle style{.family = "Oxanium", .size = 20, .weight = 500};
  const float pair = renderer.measure("alpha beta", style);
  struct Case {
    const char* name;
    std::string text;
    float width;
    std::vector<std::string> want;
  };
  // A line may fill 0.96 of the width given. For a pair 100 wide, a width of 104.18 still holds
  // both words and 104.15 does not. Words are joined again with single spaces, whatever stood
  // between them.
  const Case cases[] = {
      {"just inside 0.96 of the width", "alpha beta", (pair + 0.01f) / 0.96f, {"alpha beta"}},
      {"just wider than 0.96 of it", "alpha beta", (pair - 0.01f) / 0.96f, {"alpha", "beta"}},
      {"any white space separates", "alpha\tbeta\u00A0gamma", 10000, {"alpha beta gamma"}},
      {"a word wider than the line stays whole", "alphabetagamma", 10, {"alphabetagamma"}},
      {"no words", " \t\n ", 100, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrap_words_fitted(renderer, c.text, 20, 0, c.width), c.want) << c.name;
  }
}

TEST_F(PairingWords, WithoutAnIdentityTheNameComesFromTheHandleTyped) {
  // The device key stays, so the missing name is owed to the missing seed: there is no identity,
  // no pending handle and no typed text to derive one from.
  app->identity.user_identity_seed.reset();
  frame();
  EXPECT_FALSE(std::any_of(runs.begin(), runs.end(), [](const auto& r) { return r.text.starts_with("this device"); }));
  // Starting the join empties the field and keeps the handle it was started for.
  app->pending_handle = "alice";
  frame();
  const std::array<std::uint8_t, 32> key = app->services->device_keys()->ed25519_public_key();
  const std::string name = zemk::device_name_words(key, oxq::handle_seed("alice"));
  EXPECT_NE(run("this device: " + name), nullptr);
  // With the pending handle gone, the text in the field is the source that remains.
  app->pending_handle.reset();
  type("bob");
  frame();
  EXPECT_NE(run("this device: " + zemk::device_name_words(key, oxq::handle_seed("bob"))), nullptr);
}

// A repeated word is kept twice, and empty input gives no lines rather than one blank line.
TEST(PairingWordLines, SplitAtCapitalsFourToALine) {
  EXPECT_EQ(pairing_word_lines("AbleBakerCharlieDeltaEchoFoxtrotGolfHotelIndia"),
            (std::vector<std::string>{"Able Baker Charlie Delta", "Echo Foxtrot Golf Hotel", "India"}));
  EXPECT_EQ(pairing_word_lines("WorkWork"), (std::vector<std::string>{"Work Work"}));
  EXPECT_TRUE(pairing_word_lines("").empty());
}

TEST_F(LaunchScreen, BindingPartyIsReadOnceOnEachEntry) {
  // Atomic, because the reader runs on the seal worker while the test compares the count on its
  // own thread.
  std::atomic<int> reads = 0;
  app->binding_party_reader = [&reads] {
    reads += 1;
    return std::optional<network::BindingParty>(network::BindingParty{});
  };
  // The first tick can post the read, the drain waits until it has run, and the second tick can
  // take the result over into app.
  const auto settle = [this] {
    tick();
    drain_seal_worker();
    tick();
  };
  settle();
  EXPECT_EQ(reads, 1);
  ASSERT_TRUE(app->binding_party.has_value());
  // Staying on the screen must not read again, however many frames and ticks pass.
  for (int i = 0; i < 100; ++i) {
    frame();
    tick();
  }
  EXPECT_EQ(reads, 1);
  ASSERT_NE(run("this device already carries an identity"), nullptr);

  app->screen = Screen::launch(LaunchStatus::Attesting);  // the status changes
  settle();
  // A change of status counts as a new entry, even though the screen is still Launch.
  EXPECT_EQ(reads, 2);
  app->screen = Screen::ready();
  settle();
  app->screen = Screen::launch(LaunchStatus::Attesting);  // entered again
  settle();
  // One more and not two: being on Ready for a while read nothing.
  EXPECT_EQ(reads, 3);
  // The screen does not change here; forgetting the party is by itself enough to make the next
  // tick read again.
  forget_binding_party(*app);  // after a wipe
  settle();
  EXPECT_EQ(reads, 4);
}

}  // namespace
}  // namespace qorvat::ui
