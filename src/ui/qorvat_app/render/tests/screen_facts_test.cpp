// Devices heard from this week, the clock's offset from the consensus time,
// and fleet device names.

#include <gtest/gtest.h>

#include <limits>

#include "base/encoding.hpp"
#include "qorvat/ui/qorvat_app/render/screen_facts.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/value.hpp"
#include "zemk/pair.hpp"

namespace qorvat::ui {
namespace {

using network::zemk::StoredPeer;

// Facts shown on the screens are computed from hand-built inputs, without a window or a frame. The
// peer and clock tests first call the plain function with explicit numbers, then the variant that
// reads a store or time base on a manual clock, so a failure in the second alone points to the
// reading and not the arithmetic. Times are in ticks, and this constant is the length of the
// window for recent devices.
constexpr std::int64_t kWeek = 859'062'653'164'800;
// Four weeks in, so that times more than a week back are still positive and a row seen at 0 is
// plainly old.
constexpr std::int64_t kFactsNow = 4 * kWeek;

// Fills in just what the counting needs, the device and the time; the rest of the peer keeps its
// defaults.
StoredPeer row(std::uint8_t device, std::int64_t seen) {
  StoredPeer p;
  p.record.device_key.fill(device);
  p.seen = seen;
  return p;
}

// Old and excluded rows are dropped first, then a row counts when its device differs from the last
// one kept. Devices 1, 2, 1 therefore give 3, while 1, an old 2, and 1 give 1. The count is of
// distinct devices only if each device's rows stand together.
TEST(RecentPeers, DistinctDevicesSeenThisWeek) {
  struct Case {
    const char* what;
    std::vector<StoredPeer> rows;
    std::optional<std::uint8_t> excluded;
    std::uint64_t want;
  };
  const Case cases[] = {
      {"three rows of a device and an old row", {row(1, kFactsNow), row(1, kFactsNow - 5), row(1, kFactsNow - 9), row(2, kFactsNow - kWeek - 1)}, {}, 1},
      {"exactly a week ago is not counted", {row(1, kFactsNow - kWeek)}, {}, 0},
      {"a tick less is", {row(1, kFactsNow - kWeek + 1)}, {}, 1},
      {"only our own rows", {row(7, kFactsNow), row(7, kFactsNow)}, 7, 0},
      {"ours left out, others kept", {row(1, kFactsNow), row(7, kFactsNow), row(2, kFactsNow)}, 7, 2},
      {"an old row between two of one device", {row(1, kFactsNow), row(2, 0), row(1, kFactsNow)}, {}, 1},
      {"a device again after another", {row(1, kFactsNow), row(2, kFactsNow), row(1, kFactsNow)}, {}, 3},
  };
  for (const Case& c : cases) {
    std::optional<network::zemk::Key32> excluded;
    // The key has to exist before it can be filled, so the order around the comma matters.
    if (c.excluded) excluded = network::zemk::Key32{}, excluded->fill(*c.excluded);
    EXPECT_EQ(count_recent_devices(c.rows, kFactsNow, excluded), c.want) << c.what;
  }
}

TEST(RecentPeers, FromTheStoreAtItsTime) {
  // Clock, time base and store are built on one another in this order, and are destroyed in
  // reverse.
  base::ManualClock clock;
  network::TimeBase time(clock);
  network::zemk::PeerStore store(time);
  const std::int64_t now = time.now_ticks();
  {
    // The scope gives up the lock before the store is counted.
    auto locked = store.lock();
    locked.rows() = {row(1, now), row(1, now), row(7, now)};
  }
  EXPECT_EQ(recent_peer_count(store), 2u);
  network::zemk::Key32 own;
  own.fill(7);
  EXPECT_EQ(recent_peer_count_excluding(store, own), 1u);
}

// The offset is consensus minus wall time, so a positive one means the system clock is behind: 10
// s against 7 s gives 3 s. The uncertainty is turned from nanoseconds into ticks, with the
// fraction cut off.
TEST(ClockOffsetFact, TicksIn128Bits) {
  constexpr std::int64_t tps = qxd::OrvenTime::ticks_per_second;
  struct Case {
    const char* what;
    std::int64_t consensus;
    std::uint64_t uncertainty_ns;
    std::int64_t wall;
    ClockOffset want;
  };
  const Case cases[] = {
      {"system clock behind", 10 * tps, 1'000'000'000, 7 * tps, {3 * tps, tps}},
      {"system clock ahead", 7 * tps, 0, 10 * tps, {-3 * tps, 0}},
      // Past 6.5 s the 64-bit product overflows.
      {"ten seconds of uncertainty", 0, 10'000'000'000, 0, {0, 10 * tps}},
      {"a truncated uncertainty", 0, 1, 0, {0, 1}},
      {"offsets saturate", std::numeric_limits<std::int64_t>::max(), 0, -5,
       {std::numeric_limits<std::int64_t>::max(), 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(clock_offset_of(c.consensus, c.uncertainty_ns, c.wall), c.want) << c.what;
}

TEST(ClockOffsetFact, NothingBeforeTheTimeBaseHasAFitThenItsReadingAgainstTheWall) {
  base::ManualClock clock;
  network::TimeBase time(clock);
  // Without a fit there is no consensus time to compare with, and the answer is empty rather than
  // an offset of zero.
  EXPECT_FALSE(clock_offset(time, clock));
  // A wall clock in 1970: its tick count needs 128 bits on the way.
  clock.set_wall(base::Clock::Wall{} + std::chrono::seconds(60));
  const std::int64_t wall = qxd::OrvenTime::unix_epoch_ticks + 60 * qxd::OrvenTime::ticks_per_second;
  const std::int64_t ahead = 90 * qxd::OrvenTime::ticks_per_second;
  const std::int64_t mono = time.mono_ticks();
  // The sample gives the difference between consensus and monotonic time. Adding `mono` back gives
  // `wall + ahead`, and taking the wall time off leaves the 90 seconds expected below.
  time.fit_samples(std::vector<network::ClockSample>{{mono, wall + ahead - mono, 1000}}, false);
  const std::optional<ClockOffset> got = clock_offset(time, clock);
  ASSERT_TRUE(got);
  EXPECT_NEAR(static_cast<double>(got->offset), static_cast<double>(ahead), 1e6) << "positive: the wall clock is behind";
}

// A name made only of blanks counts as missing, but any other is returned as stored, with its
// outer spaces.
TEST(FleetDeviceName, AStoredNameElseTheTwoWords) {
  std::array<std::uint8_t, 32> id{}, value{};
  id.fill(0xAB);
  value.fill(0x05);
  const std::string words = zemk::device_name_words(id, value);
  const std::string key = "fleet.name." + base::to_hex(id);
  struct Case {
    const char* what;
    std::optional<std::string> stored;
    std::string want;
  };
  const Case cases[] = {
      {"none stored", std::nullopt, words},
      {"blanks fall back", "   ", words},
      {"spaces kept", " Den ", " Den "},
  };
  for (const Case& c : cases) {
    // New settings for each row, so that a name stored by one cannot answer for the next.
    storage::FleetSettings settings;
    if (c.stored) settings.set(key, qxd::QxdType::d(*c.stored), 1);
    EXPECT_EQ(fleet_device_name(id, value, &settings), c.want) << c.what;
  }
  // A null pointer is allowed and means that no names are stored.
  EXPECT_EQ(fleet_device_name(id, value, nullptr), words);
}

}  // namespace
}  // namespace qorvat::ui
