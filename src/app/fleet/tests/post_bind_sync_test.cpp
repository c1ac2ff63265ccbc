// The post-bind key sync against the in-process discovery service: the key
// kept in the vault and the holder, the roster pushed again only when rows are
// given, a vault failure that still fills the holder, and a failed sync.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/app/fleet/post_bind_sync.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/seal.hpp"
#include "zemk/fleet_key.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::app::sync {
namespace {

using base::testing::filled;
using Fault = zemk::testing::FakeZemkService::Fault;

// The worker's own lines (the mint it calls writes its own besides).
std::vector<std::string> fleet_lines() {
  // Lines not yet flushed would be missing from the texts read below.
  logging::flush_log();
  std::vector<std::string> out;
  for (auto& t : logging::read_log_texts()) {
    // No head is the beginning of another, so a line matches at most one and is listed once, in
    // log order.
    for (std::string_view head : {"FLEET: fleet key ", "FLEET: roster re-push", "FLEET: post-bind"}) {
      if (t.starts_with(head)) out.push_back(t);
    }
  }
  return out;
}

// Runs the post-bind worker function in the test's own thread, against an in-process service and a
// memory vault. The outcome shows in four places: the log, the holder, the vault entry "fleet_key"
// and the sealed roster slot at the service. The members are shared by the membership made in
// SetUp and by each job, so both speak for the same device and fleet.
class PostBindKeySync : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    // The fleet must exist before a job runs, and it is made with the same endpoint, keys, hp and
    // seed that job() passes on.
    ASSERT_TRUE(zemk::establish_fleet_membership(service.endpoint(), keys->ed25519(), hp, seed));
    ASSERT_TRUE(vault.vault->set_identity(seed));
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
  PostBindSync job(std::vector<zemk::RosterRow> rows) {
    PostBindSync j;
    j.endpoint = service.endpoint();
    j.hp = hp;
    j.keys = keys;
    j.handle_seed = base::Secret<32>(seed);
    j.vault = vault.vault;
    j.holder = holder;
    // The rows are copied here first, because the next line moves them away. An empty list leaves
    // j.roster unset, which is what tells the worker not to push; local_state gets the list either
    // way.
    j.local_state.roster = rows;
    if (!rows.empty()) j.roster = std::move(rows);
    return j;
  }
  static zemk::RosterRow row(std::uint8_t tag) {
    zemk::RosterRow r;
    r.proof = filled(tag);
    r.name = "friend";
    r.updated = 10;
    return r;
  }
  std::optional<zemk::FleetKey> stored_key() {
    auto held = zemk::FleetKeyStore(*vault.vault, "fleet_key").key();
    // A failed read and a missing key both come back as nullopt, so a test that expects no key
    // does not tell them apart.
    return held ? *held : std::nullopt;
  }

  zemk::testing::FakeZemkService service;
  zemk::Key32 hp = filled(0x03);
  zemk::Key32 seed = filled(0x77);
  std::shared_ptr<const zemk::DeviceSigner> keys = std::make_shared<const zemk::DeviceSigner>(
      zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x3C))));
  yelb::MemoryVaultHandle vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
  std::shared_ptr<zemk::FleetKeyHolder> holder = std::make_shared<zemk::FleetKeyHolder>();
};

TEST_F(PostBindKeySync, TheKeyIsKeptAndTheRosterPushedOnlyWhenRowsAreGiven) {
  const std::string synced = "FLEET: fleet key synced from fan-out (post-bind)";
  struct Case {
    const char* name;
    std::vector<zemk::RosterRow> rows;
    bool push_fails;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"no rows", {}, false, {synced}},
      {"the push fails", {row(0x71)}, true, {synced, "FLEET: roster re-push failed: ZEMK transport 503"}},
      {"two rows", {row(0x71), row(0x72)}, false,
       {synced, "FLEET: roster re-pushed under rotated epoch (2 entr(ies))"}},
  };
  // Service, vault and holder carry over from case to case, so the order matters. The push that
  // succeeds comes last: the rows it leaves in the slot would upset the 0 rows expected after the
  // other two.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    if (c.push_fails) service.inject(Fault::unavailable, "fstate_put");
    post_bind_key_sync(job(c.rows));
    EXPECT_EQ(fleet_lines(), c.lines);
    auto held = holder->get();
    ASSERT_TRUE(held.has_value());
    ASSERT_TRUE(stored_key().has_value());
    EXPECT_TRUE(*stored_key() == *held) << "the key stays in the vault and the holder";
    // The mint may seed the slot itself, with no rows; only the push adds them.
    const bool pushed = !c.rows.empty() && !c.push_fails;
    std::size_t slot_rows = 0;
    // An absent slot counts as 0 rows. A present one must open with the holder's key, which shows
    // that the slot is sealed under the very key the worker kept.
    if (auto sealed = service.fstate(hp)) {
      auto plain = yelb::open_with_key(*sealed, held->span());
      ASSERT_TRUE(plain.has_value());
      slot_rows = zemk::decode_fstate_document(*plain)->roster.size();
    }
    EXPECT_EQ(slot_rows, pushed ? c.rows.size() : 0u);
  }
}

TEST_F(PostBindKeySync, AVaultFailureStillFillsTheHolder) {
  // The mint keeps the key first; the worker's own cache write is the second.
  vault.service->plan(yelb::Fault::put_error(vault.vault->named_key("fleet_key"), "disk full", 1));
  post_bind_key_sync(job({}));
  EXPECT_TRUE(holder->get().has_value());
  const auto lines = fleet_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].starts_with("FLEET: fleet key cache failed: ")) << lines[0];
  // The cache failure comes first and the success line still comes last: a key that could not be
  // written to the vault does not end the sync.
  EXPECT_EQ(lines.back(), "FLEET: fleet key synced from fan-out (post-bind)");
}

TEST_F(PostBindKeySync, AFailedSyncLogsAndKeepsNothing) {
  service.inject(Fault::connect, "fanout_get");
  // A row is given on purpose. With none, the zero fstate_put count below would hold even after a
  // good sync; with one, it shows that the failed sync stopped the push.
  post_bind_key_sync(job({row(0x71)}));
  const auto lines = fleet_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("FLEET: post-bind key sync failed: ")) << lines[0];
  EXPECT_FALSE(holder->get().has_value());
  EXPECT_FALSE(stored_key().has_value());
  EXPECT_EQ(service.count("fstate_put"), 0u);
}

}  // namespace
}  // namespace qorvat::app::sync
