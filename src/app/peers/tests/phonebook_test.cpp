// The phonebook in the vault, as the tick keeps it: loaded once per session,
// persisted at most every 30 s, and the timing of the publish-and-persist edge.

#include "base/testing/bytes.hpp"
#include "phonebook_fixture.hpp"

namespace qorvat::ui::peers {
namespace {

using namespace std::chrono_literals;

// Used below to date records relative to now. The LL suffix makes the multiplication 64-bit: the
// result is about 1.2 * 10^14, far beyond a 32-bit int.
constexpr std::int64_t kTicksPerDay = 1'420'407'826LL * 86'400;

// An empty vault still ends the load: the flag is set, yet no line is logged and the store does
// not count as changed. The persist worker starts with the first snapshot posted, which falls on
// the same tick as the publication because no earlier persistence holds it back.
TEST_F(PhonebookTest, AnEmptyVaultLoadsNothingAndThePhonebookIsPersistedOnTheTickOfTheFirstPublication) {
  tick();
  EXPECT_TRUE(app->phonebook_loaded);
  EXPECT_TRUE(lines_starting("PHONEBOOK:").empty());
  EXPECT_TRUE(posted().empty()) << "nothing changed yet";
  EXPECT_EQ(persist_workers, 0);

  app->reflexive_address = SocketAddr::v4({203, 0, 113, 9}, 4383);
  tick();
  auto requests = posted();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(persist_workers, 1);
  const PeerStorePersistRequest& r = requests[0];
  // The single row is our own record, which the publication itself put into the store.
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].record.addr, *app->reflexive_address);
  EXPECT_EQ(r.vault, vault);
  EXPECT_EQ(r.entry_key, phonebook_entry_key(*app));
  EXPECT_EQ(r.signer.public_key(), own_keys().public_key());
  EXPECT_EQ(app->durable_writes->pending(), 1u) << "a quit waits for the write";
  // A request counts as pending for as long as it exists, written or not, so destroying it brings
  // the count back to 0. `r` refers into this vector and must not be used from here on.
  requests.clear();
  EXPECT_EQ(app->durable_writes->pending(), 0u);
  EXPECT_FALSE(app->phonebook_dirty);
}

// Two filters act on a load: age and signature. The age limit excludes its own boundary: the clock
// stands still here, so the record at now - 7 days is exactly seven days old and is dropped, while
// one a day old stays. Unlike an empty vault, a stored document with nothing worth keeping does
// log its line, with a count of 0.
TEST_F(PhonebookTest, TheLoadKeepsWhatVerifiesAndWasSeenInTheLastWeekAndSaysHowManyAlsoForNone) {
  const std::int64_t now = now_ticks();
  struct Case {
    const char* name;
    std::vector<PeerRecord> stored;
    std::vector<PeerRecord> loaded;
  };
  // The signature covers the address, so changing the port after signing breaks it.
  // store_phonebook checks no signatures, which lets this record get as far as the load.
  PeerRecord forged = friend_record(0x12, 0x22, now - kTicksPerDay);
  forged.addr.port = 1;  // no longer what its device signed
  const std::vector<Case> cases = {
      {"all older than seven days",
       {friend_record(0x11, 0x21, now - 8 * kTicksPerDay), friend_record(0x12, 0x22, now - 7 * kTicksPerDay)},
       {}},
      {"one broken signature",
       {friend_record(0x11, 0x21, now - kTicksPerDay), forged, friend_record(0x13, 0x23, now)},
       {friend_record(0x11, 0x21, now - kTicksPerDay), friend_record(0x13, 0x23, now)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    // A new run for each case, since a session loads just once. It has to come before
    // store_phonebook, which takes the entry key from the current app; the second case then
    // replaces the first one's document under that key.
    start_run();
    store_phonebook(c.stored);
    // The second tick would log a second line if the load ran again.
    tick();
    tick();
    EXPECT_EQ(store_rows(), c.loaded);
    EXPECT_EQ(lines_starting("PHONEBOOK:"),
              std::vector<std::string>{"PHONEBOOK: loaded " + std::to_string(c.loaded.size()) +
                                       " signed record(s) from the vault"})
        << "once per session";
  }
}

// One document is well formed but of another type, the other is 40 bytes that do not decode at
// all. Both count as a fresh start and neither may cost the store the rows it gathered before the
// load. For the undecodable one the test asks just for some reason, leaving the wording to the
// decoder.
TEST_F(PhonebookTest, ADocumentOfAnotherKindIsReportedAndTheStoreKeepsWhatItHolds) {
  const std::string prefix = "PHONEBOOK: persisted phonebook unreadable, starting fresh: ";
  const struct {
    base::Bytes doc;
    std::optional<std::string> reason;  // none: the decoder's own
  } cases[] = {
      {network::wire::to_qxd_bytes(network::wire::Ping{}, clock), "persisted phonebook is not a peer list"},
      {base::Bytes(40, 0xAB), std::nullopt},
  };
  for (const auto& c : cases) {
    logging::clear_log();
    start_run();
    // Put in before the tick, so the failing load meets a store that is not empty.
    const PeerRecord gossiped = friend_record(0x11, 0x21, now_ticks());
    {
      // The inner braces release this lock before store_rows locks the same store further down.
      auto locked = app->peer_store->lock();
      network::zemk::peer_store_upsert(locked, gossiped);
    }
    store_phonebook_bytes(c.doc);
    tick();
    const auto lines = lines_starting("PHONEBOOK:");
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_TRUE(lines[0].starts_with(prefix)) << lines[0];
    const std::string reason = lines[0].substr(prefix.size());
    if (c.reason) {
      EXPECT_EQ(reason, *c.reason);
    } else {
      EXPECT_FALSE(reason.empty());
    }
    EXPECT_EQ(store_rows(), std::vector<PeerRecord>{gossiped});
  }
}

// Each tick before the last lacks one of the two: first the session, then the vault. Such a tick
// must leave phonebook_loaded false, otherwise the load would be skipped for good once both are
// present.
TEST_F(PhonebookTest, WithoutASessionOrAVaultNothingIsLoadedUntilBothAreThere) {
  store_phonebook({friend_record(0x11, 0x21, now_ticks())});
  app->live_session.reset();
  tick();
  app->live_session = test_roots();
  // This drops the app's handle alone; the fixture's `vault` keeps the document for the last step.
  app->storage.reset();
  tick();
  EXPECT_FALSE(app->phonebook_loaded);
  EXPECT_TRUE(store_rows().empty());
  app->storage = vault;
  tick();
  EXPECT_EQ(store_rows().size(), 1u);
}

// The 30 s run from the last persistence, not from the change. With the first write at 0 s and the
// change at 10 s, the nineteen steps end at 29 s with nothing posted, and the next second brings
// the write. A change that comes too early is kept in phonebook_dirty and not lost.
TEST_F(PhonebookTest, TwoPublicationsTenSecondsApartPersistAtOnceAndThirtySecondsLater) {
  app->reflexive_address = SocketAddr::v4({203, 0, 113, 9}, 4383);
  tick();
  ASSERT_EQ(posted().size(), 1u);

  clock.advance(10s);
  app->reflexive_address = SocketAddr::v4({203, 0, 113, 9}, 5000);
  tick();
  EXPECT_TRUE(posted().empty()) << "10 s after the last persistence";
  EXPECT_TRUE(app->phonebook_dirty);
  for (int i = 0; i < 19; ++i) {
    clock.advance(1s);
    tick();
  }
  EXPECT_TRUE(posted().empty()) << "29 s";

  clock.advance(1s);
  tick();
  auto second = posted();
  ASSERT_EQ(second.size(), 1u);
  // Still one row: the new port replaced our own record instead of adding a second one.
  ASSERT_EQ(second[0].rows.size(), 1u);
  EXPECT_EQ(second[0].rows[0].record.addr.port, 5000);
  EXPECT_FALSE(app->phonebook_dirty);
  EXPECT_EQ(persist_workers, 1) << "one worker for the run";

  // The interval has long passed here, so it is the clean flag alone that holds back a write.
  clock.advance(40s);
  tick();
  EXPECT_TRUE(posted().empty()) << "nothing changed since";
}

// Set up here with the store missing. The tick gives up the change instead of retrying it on later
// ticks: the flag is cleared and phonebook_persisted_at holds a time, although no worker was
// started and nothing was posted.
TEST_F(PhonebookTest, WithoutTheStoreTheKeysOrASessionNothingIsWrittenAndTheChangeIsForgotten) {
  app->peer_store.reset();
  app->phonebook_dirty = true;
  tick();
  EXPECT_FALSE(app->phonebook_dirty);
  EXPECT_EQ(persist_workers, 0);
  EXPECT_TRUE(app->phonebook_persisted_at);
}

TEST_F(PhonebookTest, TheProgramWritesOnAThreadOfItsOwnThatEndsWithTheChannel) {
  std::vector<std::string> names;
  std::vector<std::function<void()>> bodies;
  // Without this double the app starts its own worker through thread_starter, which here keeps the
  // body so that the test can run it later.
  app->phonebook_seams.persist_worker = nullptr;
  app->thread_starter = [&](std::string name, std::function<void()> body) {
    names.push_back(std::move(name));
    bodies.push_back(std::move(body));
    return true;
  };
  app->reflexive_address = SocketAddr::v4({203, 0, 113, 9}, 4383);
  tick();
  ASSERT_EQ(names, std::vector<std::string>{"phonebook-persist"});
  // The sender has to go before the body runs. The body is called on the test's own thread, and
  // with the channel still open it would wait there for further requests.
  app->peer_store_persist_tx.reset();  // the program ends
  bodies[0]();
  const auto lines = lines_starting("PHONEBOOK: persisted");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("PHONEBOOK: persisted (1 rows, ")) << lines[0];
  EXPECT_EQ(app->durable_writes->pending(), 0u);
}

// The double reports a successful start but lets its receiver die on return, so snapshots sent
// afterwards find nobody. The second change comes a full 30 s later, which makes it due and shows
// that a closed channel leads neither to a new worker nor to a change kept for later.
TEST_F(PhonebookTest, AfterTheWorkerEndedSnapshotsAreDroppedAndNoSecondWorkerStarts) {
  app->phonebook_seams.persist_worker = [this](base::Receiver<PeerStorePersistRequest>) {
    ++persist_workers;  // the receiving end goes at once
    return true;
  };
  app->reflexive_address = SocketAddr::v4({203, 0, 113, 9}, 4383);
  tick();
  clock.advance(30s);
  app->reflexive_address = SocketAddr::v4({203, 0, 113, 9}, 4384);
  tick();
  EXPECT_EQ(persist_workers, 1);
  EXPECT_EQ(app->durable_writes->pending(), 0u) << "a dropped snapshot holds no quit";
  EXPECT_FALSE(app->phonebook_dirty);
  EXPECT_TRUE(lines_starting("PHONEBOOK: persist").empty());
}

// The limit itself is still allowed: 50 ms logs nothing, 51 ms does. The address push double moves
// the manual clock by push_takes, so the edge lasts exactly that long whatever the real machine
// does.
TEST_F(PhonebookTest, AnEdgeOfMoreThanFiftyMillisecondsIsReported) {
  const struct {
    std::chrono::milliseconds takes;
    bool reported;
  } cases[] = {{50ms, false}, {51ms, true}};
  std::uint16_t port = 4000;
  for (const auto& c : cases) {
    logging::clear_log();
    push_takes = c.takes;
    app->contacts.push_back({});
    app->contacts.back().pubkey = filled(0x51);
    app->contacts.back().ip = SocketAddr::v4({198, 51, 100, 1}, 4383);
    // Both cases share one app, so the port moves from 4001 to 4002; an address already published
    // would start no edge.
    app->reflexive_address = SocketAddr::v4({203, 0, 113, 9}, ++port);
    tick();
    ASSERT_FALSE(pushes.empty());
    const auto perf = lines_starting("PERF: phonebook");
    if (c.reported) {
      EXPECT_EQ(perf, std::vector<std::string>{"PERF: phonebook publish+persist edge took 51ms (UI thread)"});
    } else {
      EXPECT_TRUE(perf.empty()) << c.takes.count();
    }
  }
}

// Two rows make the round trip: the gossiped record and our own, added by the publication. The new
// run has no public address yet, so its copy of our own record can come from the vault alone.
TEST_F(PhonebookTest, WhatOneRunPersistsTheNextRunLoadsAfterTheVaultIsReopened) {
  const PeerRecord gossiped = friend_record(0x11, 0x21, now_ticks());
  {
    auto locked = app->peer_store->lock();
    network::zemk::peer_store_upsert(locked, gossiped);
  }
  app->reflexive_address = SocketAddr::v4({203, 0, 113, 9}, 4383);
  tick();
  ASSERT_TRUE(write_posted());
  const auto persisted = lines_starting("PHONEBOOK: persisted");
  ASSERT_EQ(persisted.size(), 1u);
  EXPECT_TRUE(persisted[0].starts_with("PHONEBOOK: persisted (2 rows, ")) << persisted[0];
  const std::vector<PeerRecord> first_run = store_rows();

  // The program ends: every handle of the vault goes, then it opens again.
  app.reset();
  // Queued requests carry a handle of the vault, so the queue has to go as well before the vault
  // is really closed.
  persist_rx.reset();
  vault.reset();
  // An hour is well inside the week a load accepts, so both records are still fresh enough.
  clock.advance(1h);
  open_vault();
  logging::clear_log();
  start_run();
  tick();
  EXPECT_EQ(store_rows(), first_run);
  EXPECT_EQ(lines_starting("PHONEBOOK: loaded"),
            std::vector<std::string>{"PHONEBOOK: loaded 2 signed record(s) from the vault"});
}

}  // namespace
}  // namespace qorvat::ui::peers
