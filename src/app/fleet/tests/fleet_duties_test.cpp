// The once-per-run roster re-push and the periodic history backstop of the tick.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/app/fleet/fleet_duties.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/memory_vault.hpp"
#include "zemk/fleet_key.hpp"

namespace qorvat::ui::sync {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;

// The three fleet actions are replaced by counters, so these tests measure when the duties fire
// and not what a push or a sweep does.
class FleetDuties : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    app->fleet_seams.fleet_push = [this](AppState&) { ++pushes; };
    // Keeps the reason and the clock time of the sweep, so that intervals between runs can be
    // measured.
    app->fleet_seams.history_fleet_sweep = [this](AppState&, std::string_view reason) {
      sweeps.emplace_back(reason);
      runs.push_back(clock.monotonic_now());
    };
    app->fleet_seams.fleet_forwards = [this](AppState&) { ++forwards; };
    // Counting the draws lets a test show that no random number was taken at all, not merely that
    // nothing ran.
    app->ui_random = [this] {
      ++draws;
      return next_draw();
    };
  }
  // splitmix64: uniform draws, the same in every run.
  std::uint64_t next_draw() {
    // The unsigned addition wraps around by design. The starting state is fixed, so a test that
    // depends on the drawn intervals gives the same result on each run.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  int pushes = 0;
  int forwards = 0;
  int draws = 0;
  std::uint64_t state = 0x1234;
  std::vector<std::string> sweeps;
  std::vector<base::Clock::Monotonic> runs;
};

// The key alone is not enough, and the flag stays false, so the one push is not used up while
// signed out.
TEST_F(FleetDuties, WithoutASessionTheRosterIsNeverRepushed) {
  app->services->fleet_key().set(base::Secret<32>(filled(0xF1)));
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(pushes, 0);
  EXPECT_FALSE(app->roster_repushed);
}

// The ticks without a key must not use up the once-per-run push. It goes out on the first tick
// that finds the key, and three further ticks add nothing.
TEST_F(FleetDuties, TheRosterIsRepushedOnceOnTheFirstTickAfterTheFleetKeyArrives) {
  sign_in();
  for (int i = 0; i < 3; ++i) {
    tick();
    clock.advance(60s);
  }
  EXPECT_EQ(pushes, 0) << "no fleet key yet";
  app->services->fleet_key().set(base::Secret<32>(filled(0xF1)));
  tick();
  EXPECT_EQ(pushes, 1);
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(pushes, 1);
  EXPECT_EQ(lines_starting("FLEET: session roster"),
            std::vector<std::string>{
                "FLEET: session roster re-push \u2014 keys settled (settings stay local until edited)"});
}

// The key is put in the vault and not in the services, so the push has to come from reading the
// store. One direct call must both load the key and push.
TEST_F(FleetDuties, TheRosterWaitsForTheStoredFleetKeyToBeReadOnce) {
  sign_in();
  auto vault_handle = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  ASSERT_TRUE(vault_handle.vault->set_identity(filled(0x02)));
  ASSERT_TRUE(::zemk::FleetKeyStore(*vault_handle.vault, "fleet_key").put_key(base::Secret<32>(filled(0xF2))));
  app->storage = vault_handle.vault;
  roster_repush(*app);
  EXPECT_EQ(pushes, 1);
  EXPECT_EQ(app->services->fleet_key().get(), base::Secret<32>(filled(0xF2))) << "the stored key is now held";
  // The vault handle is a local of this test while app belongs to the fixture, so the storage is
  // let go first.
  app->storage.reset();
}

TEST_F(FleetDuties, WithoutASessionTheBackstopNeverRunsNorDraws) {
  for (int i = 0; i < 5; ++i) {
    history_backstop(*app, clock.monotonic_now());
    // 700 s is more than the longest interval of 599 s, so elapsed time is not what holds the
    // backstop back here.
    clock.advance(700s);
  }
  EXPECT_EQ(draws, 0);
  EXPECT_TRUE(sweeps.empty());
  EXPECT_EQ(forwards, 0);
}

TEST_F(FleetDuties, WithTicksEvery10msTheSecondRunFollowsJustAfter300Seconds) {
  sign_in();
  const auto start = clock.monotonic_now();
  // The 700 s limit ends the loop after at most 70,000 passes if the second run does not come; the
  // size check below then fails the test instead of letting it hang.
  while (runs.size() < 2 && clock.monotonic_now() - start < 700s) {
    history_backstop(*app, clock.monotonic_now());
    clock.advance(10ms);
  }
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], start) << "the first tick with a session runs it";
  // The draws can ask for up to 599 s, yet with a pass every 10 ms the second run must fall within
  // the first ten seconds after 300 s.
  EXPECT_GT(runs[1] - runs[0], 300s);
  EXPECT_LT(runs[1] - runs[0], 310s);
  EXPECT_EQ(sweeps, (std::vector<std::string>{"periodic backstop", "periodic backstop"}));
  EXPECT_EQ(forwards, 2);
}

TEST_F(FleetDuties, OneTick700SecondsLaterRunsItWhateverTheDraw) {
  sign_in();
  app->ui_random = [] { return ~std::uint64_t{0}; };  // the longest interval: 599 s
  tick();
  ASSERT_EQ(runs.size(), 1u);
  clock.advance(599s);
  tick();
  EXPECT_EQ(runs.size(), 1u) << "599 s is not more than 599 s";
  // 599 s and 101 s make 700 s since the first run, past even the longest interval.
  clock.advance(101s);
  tick();
  EXPECT_EQ(runs.size(), 2u);
}

}  // namespace
}  // namespace qorvat::ui::sync
