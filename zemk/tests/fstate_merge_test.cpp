/*
 * Checks that merging fleet state gives one answer however the copies meet. For 300 fixed seeds, a
 * generator builds three random documents, and the merge must not depend on argument order, row
 * order, grouping or repetition. Hand-built rows then pin down who wins a tie among roster rows,
 * globals and device maps. Most of these cases run the merge with the sides both ways round, since
 * a rule that favoured one side would pass in a single direction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "zemk/fstate.hpp"

namespace zemk {
namespace {

using qxd::Kind;
using qxd::QxdType;

// Ids differ only in their first byte, so id(1) sorts before id(2) and sorted results are easy to
// predict.
Bytes32 id(std::uint8_t v) {
  Bytes32 b{};
  b[0] = v;
  return b;
}

// Small value ranges so that identities and times collide often.
class Gen {
 public:
  explicit Gen(std::uint32_t seed) : rng_(seed) {}

  // Both bounds are inclusive, so this gives 0 to n - 1 and n must be at least 1. Callers shift
  // the range: pick(3) - 1 gives -1, 0 or 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  RosterRow roster_row() {
    RosterRow r;
    r.proof = id(static_cast<std::uint8_t>(pick(12)));
    r.party = id(static_cast<std::uint8_t>(pick(3)));
    r.device = id(static_cast<std::uint8_t>(pick(2)));
    r.owner = id(static_cast<std::uint8_t>(pick(2)));
    r.pin[pick(64)] = static_cast<std::uint8_t>(pick(2));
    r.added = pick(3) - 1;
    r.updated = pick(4) - 2;
    r.tombstone = pick(2);
    r.woven = pick(2);
    // Either 0 or 200. The larger value is above 127, so an order that read the byte as signed
    // would rank the two the wrong way round.
    r.trust = static_cast<std::uint8_t>(pick(2) * 200);
    // Yields "", "a" or "ab", so names are often prefixes of each other.
    r.name = std::string("ab").substr(0, pick(3));
    return r;
  }

  QxdType value() {
    switch (pick(5)) {
      case 0: return QxdType::u3(static_cast<std::uint8_t>(pick(3)));
      case 1: return QxdType::x(std::string("xy").substr(0, pick(3)));
      case 2: return QxdType::bytes(Kind::ke, base::Bytes(32, static_cast<std::uint8_t>(pick(2))));
      case 3: return QxdType::i(pick(5) - 2);
      default: return QxdType::u0(pick(2));
    }
  }

  // Has an empty key and keys that share a prefix. Bytewise they sort as "", "a", "a.b", "ab",
  // "b", because '.' is below 'b'.
  std::string key() { return std::vector<std::string>{"a", "a.b", "b", "ab", ""}[pick(5)]; }

  // Braced initialisation evaluates its parts from left to right, so the random draws happen in a
  // fixed order and a seed gives the same row each time. Function call arguments would not promise
  // that.
  GlobalsRow globals_row() { return GlobalsRow{key(), value(), pick(3), static_cast<bool>(pick(2))}; }

  DeviceMap device_map() {
    DeviceMap m;
    m.device = id(static_cast<std::uint8_t>(pick(5)));
    m.map_updated = pick(3);
    const int n = pick(4);
    for (int i = 0; i < n; ++i) m.rows.push_back(DeviceMapRow{key(), value(), pick(2), static_cast<bool>(pick(2))});
    return m;
  }

  FleetStateDocument doc() {
    FleetStateDocument d;
    // The count is drawn once, in the loop's initialiser; a draw in the condition would change the
    // bound on each pass. Up to 14 rows share 12 possible proofs, so one side can hold duplicates
    // of its own.
    for (int i = pick(15); i > 0; --i) d.roster.push_back(roster_row());
    for (int i = pick(10); i > 0; --i) d.globals.push_back(globals_row());
    for (int i = pick(8); i > 0; --i) d.devices.push_back(device_map());
    return d;
  }

  // Leaves the rows inside each device map alone, because a map is compared and kept with its rows
  // in stored order. It also advances the generator, so documents drawn afterwards would differ.
  void shuffle(FleetStateDocument& d) {
    std::shuffle(d.roster.begin(), d.roster.end(), rng_);
    std::shuffle(d.globals.begin(), d.globals.end(), rng_);
    std::shuffle(d.devices.begin(), d.devices.end(), rng_);
  }

 private:
  std::mt19937 rng_;
};

// Takes copies, so the merge can consume its arguments while the test keeps its own documents for
// later comparisons.
FleetStateDocument merged(FleetStateDocument a, FleetStateDocument b) { return merge_fstate(std::move(a), std::move(b)); }

TEST(FstateMerge, PropertiesHoldOnRandomVersions) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    // Puts the seed into any failure message; Gen with that seed rebuilds the same three
    // documents.
    SCOPED_TRACE(seed);
    Gen g(seed);
    const FleetStateDocument a = g.doc(), b = g.doc(), c = g.doc();

    const FleetStateDocument ab = merged(a, b);
    EXPECT_EQ(ab, merged(b, a)) << "commutative";

    FleetStateDocument a_shuffled = a, b_shuffled = b;
    g.shuffle(a_shuffled);
    g.shuffle(b_shuffled);
    EXPECT_EQ(ab, merged(a_shuffled, b_shuffled)) << "row order does not matter";

    EXPECT_EQ(merged(ab, ab), ab) << "idempotent";
    EXPECT_EQ(merged(ab, {}), ab) << "a merge result is its own normal form";

    EXPECT_EQ(merged(merged(a, b), c), merged(a, merged(b, c))) << "associative";

    // Identities are unique and sorted; every identity of either side survives.
    for (std::size_t i = 1; i < ab.roster.size(); ++i) EXPECT_LT(ab.roster[i - 1].proof, ab.roster[i].proof);
    for (std::size_t i = 1; i < ab.globals.size(); ++i) EXPECT_LT(ab.globals[i - 1].key, ab.globals[i].key);
    for (std::size_t i = 1; i < ab.devices.size(); ++i) EXPECT_LT(ab.devices[i - 1].device, ab.devices[i].device);
    for (const auto* side : {&a, &b}) {
      for (const auto& r : side->roster) {
        // The surviving row need not equal this one, but it must have the same proof and rank at
        // least as high.
        EXPECT_TRUE(std::any_of(ab.roster.begin(), ab.roster.end(), [&](const RosterRow& m) {
          return m.proof == r.proof && compare_roster_rows(m, r) >= 0;
        }));
      }
      for (const auto& m : side->devices) {
        // A map wins as a whole: the result's map is one of the inputs' maps, unchanged.
        auto it = std::find_if(ab.devices.begin(), ab.devices.end(), [&](const DeviceMap& x) { return x.device == m.device; });
        // Must be fatal: the next lines dereference the iterator, which is not allowed at end().
        ASSERT_NE(it, ab.devices.end());
        EXPECT_GE(compare_device_maps(*it, m), 0);
        bool from_input = std::any_of(a.devices.begin(), a.devices.end(), [&](const DeviceMap& x) { return x == *it; }) ||
                          std::any_of(b.devices.begin(), b.devices.end(), [&](const DeviceMap& x) { return x == *it; });
        EXPECT_TRUE(from_input);
      }
    }
  }
}

RosterRow live(std::uint8_t proof, std::int64_t updated) {
  RosterRow r;
  r.proof = id(proof);
  r.updated = updated;
  r.name = "friend";
  r.pin.fill(7);
  return r;
}

TEST(FstateMerge, RosterOrder) {
  RosterRow alive = live(1, 50);
  RosterRow gone = live(1, 50);
  gone.tombstone = true;
  // With name and pin cleared, the tombstone is the lesser row in those fields, so at the shared
  // time of 50 the flag itself has to decide.
  gone.name.clear();
  gone.pin.fill(0);
  for (bool swap : {false, true}) {
    auto m = swap ? merge_roster_rows({gone}, {alive}) : merge_roster_rows({alive}, {gone});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(m[0].tombstone) << "a tombstone wins a tie";
  }
  alive.updated = 51;
  EXPECT_FALSE(merge_roster_rows({gone}, {alive})[0].tombstone) << "a later live row wins";

  // Equal times and no tombstone, so the tie falls through to the remaining fields, where the
  // greater party wins from either side.
  RosterRow p1 = live(1, 5), p2 = live(1, 5);
  p2.party = id(9);
  EXPECT_EQ(merge_roster_rows({p1}, {p2})[0].party, id(9));
  EXPECT_EQ(merge_roster_rows({p2}, {p1})[0].party, id(9));

  auto m = merge_roster_rows({live(2, 1), live(1, 1)}, {live(1, 1)});
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].proof, id(1));
  EXPECT_EQ(m[1].proof, id(2));

  RosterRow short_name = live(3, 1), long_name = live(3, 1);
  long_name.name = "friends";
  EXPECT_EQ(merge_roster_rows({long_name}, {short_name})[0].name, "friends");
}

TEST(FstateMerge, GlobalsOrder) {
  auto row = [](QxdType v, std::int64_t t, bool tomb = false) { return GlobalsRow{"k", std::move(v), t, tomb}; };
  EXPECT_EQ(merge_globals_rows({row(QxdType::u3(7), 1)}, {row(QxdType::u3(5), 1)})[0].value, QxdType::u3(7));
  EXPECT_EQ(merge_globals_rows({row(QxdType::u3(5), 1)}, {row(QxdType::u3(7), 1)})[0].value, QxdType::u3(7));
  // Text beats u3 at the same time: its marker letter is greater.
  EXPECT_EQ(merge_globals_rows({row(QxdType::x("a"), 1)}, {row(QxdType::u3(200), 1)})[0].value, QxdType::x("a"));
  EXPECT_EQ(merge_globals_rows({row(QxdType::u3(200), 1)}, {row(QxdType::x("a"), 1)})[0].value, QxdType::x("a"));
  // A tombstone wins a tie but not against a later write.
  EXPECT_TRUE(merge_globals_rows({row(QxdType::u3(9), 4)}, {row(QxdType::u3(1), 4, true)})[0].tombstone);
  EXPECT_FALSE(merge_globals_rows({row(QxdType::u3(1), 3, true)}, {row(QxdType::u3(9), 4)})[0].tombstone);

  auto m = merge_globals_rows({GlobalsRow{"b", QxdType::u3(1), 1, false}, GlobalsRow{"a.b", QxdType::u3(1), 1, false},
                               GlobalsRow{"a", QxdType::u3(1), 1, false}, GlobalsRow{"b", QxdType::u3(2), 1, false}},
                              {});
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].key, "a");
  EXPECT_EQ(m[1].key, "a.b");
  EXPECT_EQ(m[2].key, "b");
  EXPECT_EQ(m[2].value, QxdType::u3(2));  // duplicates inside one side resolve by the same order
}

TEST(FstateMerge, DeviceMapWinsAsAWhole) {
  auto r = [](const char* key, std::uint8_t v) { return DeviceMapRow{key, QxdType::u3(v), 1, false}; };
  // Time 10 beats 9, and the result holds k1 alone: k2 is not carried over from the losing map.
  DeviceMap newer{id(1), 10, {r("k1", 1)}};
  DeviceMap older{id(1), 9, {r("k2", 1)}};
  auto m = merge_device_maps({older}, {newer});
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0], newer);

  DeviceMap one{id(1), 10, {r("k1", 1)}};
  DeviceMap two{id(1), 10, {r("k2", 2), r("k1", 1)}};
  EXPECT_EQ(merge_device_maps({two}, {one})[0], two);
  EXPECT_EQ(merge_device_maps({one}, {two})[0], two);
  // The winner keeps its rows in stored order.
  EXPECT_EQ(merge_device_maps({one}, {two})[0].rows[0].key, "k2");

  // Differs from `one` only in the row's last flag, so that flag alone decides the tie, and the
  // set one wins.
  DeviceMap linked{id(1), 10, {DeviceMapRow{"k1", QxdType::u3(1), 1, true}}};
  EXPECT_EQ(merge_device_maps({one}, {linked})[0], linked);
  EXPECT_EQ(merge_device_maps({linked}, {one})[0], linked);
}

}  // namespace
}  // namespace zemk
