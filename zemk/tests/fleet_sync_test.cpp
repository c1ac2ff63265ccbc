/*
 * Runs the worker that pulls the fleet state on the test's own thread, takes what it posted from a
 * channel and compares it with the log. Documents reach the slot already built and sealed under a
 * key the test chooses: the held key gives the document back, another key gives a failure. Results
 * and failures travel the same channel, so a test reads one value and looks at whether it holds a
 * document or an error.
 */
#include "zemk/fleet_sync.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "fleet_key_testing.hpp"
#include "yelb/seal.hpp"

namespace zemk {
namespace {

using namespace zemk::testing;
using Fault = FakeZemkService::Fault;

class StatePullTest : public FleetKeyTest {
 protected:
  // Runs the worker once; what it posted (it posts exactly one result).
  FleetStatePull run(const FleetKey& key) {
    auto [tx, rx] = base::channel<FleetStatePull>();
    // The worker takes the sender by move and has finished when the call returns. The result is
    // therefore already waiting for try_recv, and the second try_recv reports closed rather than
    // empty.
    pull_fleet_state_worker({std::move(tx), kFleetHp, base::Secret<32>(key.span()), service.endpoint(), &clock});
    auto got = rx.try_recv();
    EXPECT_TRUE(got.has_value());
    EXPECT_EQ(rx.try_recv().error(), base::RecvError::closed);
    // The fallback turns a missing result into an ordinary error, so the test fails on its checks
    // instead of reading an empty optional.
    return got ? std::move(*got) : FleetStatePull(std::unexpected(FleetStateError{{}, "nothing posted"}));
  }
  void seal_into_slot(const FleetStateDocument& doc, const FleetKey& key) {
    service.store_fstate(kFleetHp, yelb::seal_with_key(build_fstate_document(doc, clock), key.span()).value());
  }

  // The key the device holds. Tests seal with 0x41 when the slot must not open under it.
  FleetKey held{filled32(0x42)};
};

TEST_F(StatePullTest, EmptySlotPostsAnEmptyDocument) {
  auto r = run(held);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(*r, FleetStateDocument{});
  EXPECT_TRUE(logged_line("FLEET: state pull — slot empty"));
  // A slot that was never written is a normal state and must not be logged as a failure.
  EXPECT_FALSE(logged_containing("failed"));
}

TEST_F(StatePullTest, DocumentIsPostedWithItsCounts) {
  FleetStateDocument doc;
  doc.roster = {roster_row(1), roster_row(2)};
  doc.globals = {GlobalsRow{"display.lang", qxd::QxdType::x("fi"), 5, false}};
  seal_into_slot(doc, held);
  auto r = run(held);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(*r, doc);
  EXPECT_TRUE(logged_line("FLEET: state pulled — 2 roster entr(ies), 1 global setting(s), 0 device map(s)"));
}

TEST_F(StatePullTest, FailuresArePostedAsTheirText) {
  // A slot sealed under another key, then a service that is down.
  seal_into_slot(FleetStateDocument{{roster_row(1)}, {}, {}}, FleetKey(filled32(0x41)));
  auto r = run(held);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(logged_line("FLEET: state pull failed: " + r.error().message));

  // The slot still holds bytes sealed under the other key. The 503 text shows that the failed
  // fetch is what gets reported, before there is anything to open.
  service.inject(Fault::unavailable, "fstate_get");
  r = run(held);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "ZEMK transport 503");
  EXPECT_TRUE(logged_line("FLEET: state pull failed: ZEMK transport 503"));
}

// The posted failure keeps the pull's kind: only sealed bytes that open under
// neither form are the slot sealed under another key, whatever a text says.
TEST_F(StatePullTest, TheFailurePostedSaysWhetherTheSlotOpenedUnderTheKey) {
  using Kind = FleetStateError::Kind;
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Kind kind;
  };
  // The cases share one service and run in order, each overriding the last: new bytes replace the
  // slot, the handler then answers instead of the slot, and the fault goes ahead of the handler.
  // The refusal text "aead decrypt" must not be mistaken for a key that doesn't fit.
  const std::vector<Case> cases = {
      {"sealed under another key",
       [&] { seal_into_slot(FleetStateDocument{{roster_row(1)}, {}, {}}, FleetKey(filled32(0x41))); },
       Kind::wrong_key},
      {"bytes too short to be sealed", [&] { service.store_fstate(kFleetHp, base::Bytes(20, 7)); }, Kind::other},
      {"a refusal that speaks of decrypting",
       [&] {
         service.on("fstate_get",
                    [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("locked", "aead decrypt"); });
       },
       Kind::other},
      {"the service down", [&] { service.inject(Fault::unavailable, "fstate_get"); }, Kind::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const FleetStatePull r = run(held);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, c.kind);
    EXPECT_TRUE(logged_line("FLEET: state pull failed: " + r.error().message));
  }
}

TEST_F(StatePullTest, GoneReceiverDropsTheResult) {
  auto [tx, rx] = base::channel<FleetStatePull>();
  { auto gone = std::move(rx); }
  // The receiver is destroyed before the worker starts, so its post has nowhere to go. The worker
  // must still finish the pull and log it, as the one request and the log line show.
  pull_fleet_state_worker({std::move(tx), kFleetHp, base::Secret<32>(held.span()), service.endpoint(), &clock});
  EXPECT_EQ(service.count("fstate_get"), 1u);
  EXPECT_TRUE(logged_line("FLEET: state pull — slot empty"));
}

}  // namespace
}  // namespace zemk
