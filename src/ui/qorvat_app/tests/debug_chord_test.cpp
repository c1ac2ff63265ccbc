/*
 * Presses debug-chord keys on an application object and checks the returned line together with the
 * state behind it. Letter keys flip process-wide switches, one of them also building a colour
 * table seeded from the clock passed in, while two further keys wipe local state. ChordTest covers
 * the switches on a bare app and clears them around its tests; ChordWipes runs the wiping keys
 * over planted files and in-memory tables. Part of a wipe runs on the seal worker, so a test must
 * let that worker catch up before it reads the tables.
 */
#include "qorvat/ui/qorvat_app/debug_chord.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include <filesystem>
#include <fstream>
#include <set>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/host/debug_switches.hpp"

namespace qorvat::ui {
namespace {

using vimra::host::DebugSwitch;
using vimra::host::debug_switch;

struct ChordTest : ::testing::Test {
  base::ManualClock clock;
  QorvatApp app{std::make_shared<services::Services>(nullptr), StartupFlags{}, qorvat::app::spawn_job_worker("test-seal"),
                qorvat::app::spawn_job_worker("test-braid")};
  // The switches are process-wide: every test starts and ends with them off.
  ChordTest() { all_off(); }
  ~ChordTest() override { all_off(); }
  // Walks the indices up to the switch count rather than naming switches, so a newly added switch
  // is reset here without an edit.
  static void all_off() {
    for (std::uint8_t i = 0; i < vimra::host::kDebugSwitchCount; ++i)
      vimra::host::set_debug_switch(static_cast<DebugSwitch>(i), 0);
  }
};

TEST_F(ChordTest, EachKeyFlipsItsSwitchWithItsLine) {
  struct Case {
    char32_t key;
    DebugSwitch sw;
    const char* on;
    const char* off;
  };
  const Case cases[] = {
      {U'p', DebugSwitch::skip_premult, "[]p skip-premult = true", "[]p skip-premult = false"},
      {U'c', DebugSwitch::skip_chrome, "[]c skip-chrome = true", "[]c skip-chrome = false"},
      {U'l', DebugSwitch::skip_controls, "[]l skip-controls = true", "[]l skip-controls = false"},
      {U'f', DebugSwitch::fps_strip, "[]f fps-strip = true", "[]f fps-strip = false"},
      {U'w', DebugSwitch::damage_outline, "[]w damage-outline = true", "[]w damage-outline = false"},
      {U'd', DebugSwitch::screen_decay, "[]d screen-decay = true", "[]d screen-decay = false"},
      {U'b', DebugSwitch::opaque_tint, "[]b opaque-scan tint = true", "[]b opaque-scan tint = false"},
  };
  // Two presses per row: the first must report and store 1, the second 0, so a row hands the next
  // one a cleared switch. The sweep after the loop catches a key that left some other switch set.
  for (const Case& c : cases) {
    EXPECT_EQ(apply_debug_chord(app, c.key, clock), c.on);
    EXPECT_EQ(debug_switch(c.sw), 1);
    EXPECT_EQ(apply_debug_chord(app, c.key, clock), c.off);
    EXPECT_EQ(debug_switch(c.sw), 0);
  }
  for (std::uint8_t i = 0; i < vimra::host::kDebugSwitchCount; ++i)
    EXPECT_EQ(debug_switch(static_cast<DebugSwitch>(i)), 0) << int(i);
}

// This switch holds a number, not a flag: three presses go 1, 2 and back to 0, and the stored
// value is the mode itself.
TEST_F(ChordTest, ShowAlphaCyclesThroughItsThreeModes) {
  EXPECT_EQ(apply_debug_chord(app, U'a', clock), "[]a show-alpha = 1 (grayscale)");
  EXPECT_EQ(apply_debug_chord(app, U'a', clock), "[]a show-alpha = 2 (force-opaque)");
  EXPECT_EQ(debug_switch(DebugSwitch::show_alpha), 2);
  EXPECT_EQ(apply_debug_chord(app, U'a', clock), "[]a show-alpha = 0 (off)");
}

TEST_F(ChordTest, HitmaskViewFillsItsColourTable) {
  EXPECT_EQ(apply_debug_chord(app, U'h', clock), "[]h hitmask = true");
  EXPECT_TRUE(app.hitmask_view);
  EXPECT_EQ(debug_switch(DebugSwitch::hitmask), 1);
  // Stops the test on a wrong size, since the alpha loop below would pass without checking
  // anything on an empty table.
  ASSERT_EQ(app.hitmask_colours.size(), 256u);
  std::set<std::uint32_t> distinct(app.hitmask_colours.begin(), app.hitmask_colours.end());
  // Random 24-bit colours may collide now and then, so a few repeats among the 256 are tolerated.
  EXPECT_GT(distinct.size(), 250u);
  for (std::uint32_t c : app.hitmask_colours) EXPECT_EQ(c >> 24, 0xFFu);
  EXPECT_EQ(apply_debug_chord(app, U'h', clock), "[]h hitmask = false");
  EXPECT_EQ(debug_switch(DebugSwitch::hitmask), 0);
}

TEST_F(ChordTest, ThePaletteTakesThreeStepsAnEntryAndIsOpaque) {
  // Seed 0 becomes 1. Each entry: steps s1, s2, s3 of x ^= x << 13, x >> 17,
  // x << 5; the complement of s1's third byte, s2's second and s3's top byte.
  struct Case {
    std::uint32_t seed;
    // The last entry, t[255], is reached after 256 * 3 = 768 steps, so one wrong step anywhere
    // shows up in it.
    std::uint32_t first, second, last;
  };
  // Seed 1 steps to 0x00042021, 0x04080601 and 0x9DCCA8C5. Bits 16 to 23 of these are 0x04, 0x08
  // and 0xCC, their complements 0xFB, 0xF7 and 0x33, hence 0xFFFBF733. A zero state would stay
  // zero under the shifts and make one colour of the whole table, which is why seed 0 shares the
  // row of seed 1.
  const Case cases[] = {
      {0, 0xFFFBF733u, 0xFFAA0690u, 0xFFF187F1u},
      {1, 0xFFFBF733u, 0xFFAA0690u, 0xFFF187F1u},
      {0xDEADBEEFu, 0xFF82E273u, 0xFF1FF172u, 0xFFA6980Au},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint32_t> t = hitmask_colour_table(c.seed);
    ASSERT_EQ(t.size(), 256u);
    EXPECT_EQ(t[0], c.first) << c.seed;
    EXPECT_EQ(t[1], c.second) << c.seed;
    EXPECT_EQ(t[255], c.last) << c.seed;
    for (std::uint32_t v : t) EXPECT_EQ(v >> 24, 0xFFu);
  }
}

TEST_F(ChordTest, ThePaletteSeedIsTheWallClocksNanoseconds) {
  // 2 s and 5 ns after the epoch: 2,000,000,005 fits 32 bits.
  clock.set_wall(base::Clock::Wall(
      std::chrono::duration_cast<base::Clock::Wall::duration>(std::chrono::nanoseconds(2'000'000'005))));
  ASSERT_EQ(apply_debug_chord(app, U'h', clock), "[]h hitmask = true");
  // Comparing with the table function called directly pins the seed without repeating colours
  // here.
  EXPECT_EQ(app.hitmask_colours, hitmask_colour_table(2'000'000'005u));
}

// An unbound key gives nullopt from one function and false from the other; the redraw key gives a
// line and true, yet leaves the switches at 0.
TEST_F(ChordTest, OtherKeysAreNotTheChordsAndRedrawTouchesNoSwitch) {
  for (char32_t key : {U'z', U'q', U'5', U'['}) {
    EXPECT_EQ(apply_debug_chord(app, key, clock), std::nullopt);
    EXPECT_FALSE(debug_chord(app, key, clock));
  }
  EXPECT_EQ(apply_debug_chord(app, U'r', clock), "[]r force-redraw");
  EXPECT_TRUE(debug_chord(app, U'r', clock));
  for (std::uint8_t i = 0; i < vimra::host::kDebugSwitchCount; ++i)
    EXPECT_EQ(debug_switch(static_cast<DebugSwitch>(i)), 0);
}

// The chords that wipe local state, over files in the sandbox's folders.
class ChordWipes : public testing::TickTest {
 protected:
  // The forget hook is replaced by a counter, so a test can tell whether the chord asked for the
  // stored session to be dropped.
  void SetUp() override {
    TickTest::SetUp();
    app->session_file.forget = [this] { ++forgets; };
    app->live_session = test_roots();
    app->pair_words_box.emplace(app->hit_ids.next());
  }
  // A file under `folder`/qorvat (made with its folder).
  std::filesystem::path plant(const char* variable, const char* name) {
    const std::filesystem::path dir = std::filesystem::path(std::getenv(variable)) / "qorvat";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the contents are written before
    // the path is returned.
    std::ofstream(dir / name) << "vault";
    return dir / name;
  }
  // The entries of both program folders, which the chords sweep (the log may be among them).
  static std::size_t entries() {
    std::size_t n = 0;
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      std::error_code ec;
      // With the error_code overload a missing folder yields an error and not an exception, so it
      // counts as zero entries. Subfolders are counted but not entered.
      for (auto it = std::filesystem::directory_iterator(std::filesystem::path(std::getenv(v)) / "qorvat", ec);
           !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        ++n;
      }
    }
    return n;
  }
  int forgets = 0;
};

TEST_F(ChordWipes, NDeletesTheFilesAndWhatWasReadFromThemButKeepsTheSession) {
  const auto a = plant("XDG_CONFIG_HOME", "one.qxd");
  const auto b = plant("XDG_DATA_HOME", "two.qxd");
  types::Contact c;
  c.sibling = true;
  c.pubkey = base::testing::filled(0x51);
  app->contacts = {c};
  app->friendships.emplace_back(base::testing::filled(0x52), types::FriendshipChains{});
  const services::DeviceTables& tables = app->services->device_tables();
  tables.known_devices->replace({base::testing::filled(0x51)});
  tables.siblings->replace({base::testing::filled(0x51)});
  tables.pong_seal_keys->map[base::testing::filled(0x51)] = base::testing::filled(0x53);

  // Counted right before the press because the reported number must match exactly: two planted
  // files plus a log would read as 3.
  const std::size_t before = entries();
  ASSERT_GE(before, 2u);
  EXPECT_EQ(apply_debug_chord(*app, U'n', clock),
            "[]n nuked " + std::to_string(before) + " vault file(s); session kept (still attested)");
  EXPECT_EQ(entries(), 0u);
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_FALSE(std::filesystem::exists(b));
  EXPECT_TRUE(std::filesystem::exists(a.parent_path())) << "the program's folders stay, empty";
  EXPECT_TRUE(app->contacts.empty());
  EXPECT_TRUE(app->friendships.empty());
  EXPECT_TRUE(tables.known_devices->copy().empty());
  EXPECT_TRUE(tables.siblings->copy().empty());
  // The pong keys are replaced on the seal worker: whatever it held has run.
  auto ran = std::make_shared<std::promise<void>>();
  // A job posted after the chord's own runs behind it, so its promise marks the key replacement as
  // finished. If post refuses the job nobody would fulfil the promise, hence the wait only on
  // success. The shared pointer keeps the capture copyable.
  if (app->seal_worker.post([ran] { ran->set_value(); })) ran->get_future().wait();
  EXPECT_TRUE(tables.pong_seal_keys->map.empty());
  EXPECT_TRUE(app->live_session) << "still attested";
  EXPECT_EQ(forgets, 0);
  EXPECT_GE(lines_starting("[]n deleted").size(), 1u) << "each deletion is logged (the log itself may be among them)";
}

// Text and a Ready screen are set first so that clearing the field and returning to launch are
// visible changes. The caret must go to 0 too, or it would point past the end of the empty text.
TEST_F(ChordWipes, UEndsTheSessionAndWaitsForTheHandleInAnEmptyField) {
  app->pair_words_box->replace_text("alice");
  app->screen = Screen::ready();
  EXPECT_EQ(apply_debug_chord(*app, U'u', clock), "[]u de-attested; session cleared \u2014 re-type handle to re-attest");
  EXPECT_EQ(forgets, 1);
  EXPECT_FALSE(app->live_session);
  EXPECT_TRUE(app->screen.is_launch(LaunchStatus::Idle));
  EXPECT_EQ(app->pair_words_box->text(), "");
  EXPECT_EQ(app->pair_words_box->caret, 0u);
  EXPECT_EQ(app->focus, app->pair_words_box->hit_id());
}

}  // namespace
}  // namespace qorvat::ui
