// The chains persist writer: the frames a friendship's chains gate leave only
// after those chains are stored, in posting order; a failed store withholds
// them for good; stored snapshots are reported; and the program's quit waits
// for the gate.

#include <chrono>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/app/persist/chains_writer.hpp"
#include "qorvat/groups/lane_gc.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using namespace std::chrono_literals;
using network::status::AckSendRequest;
using network::status::ChatSendRequest;
using network::status::ClutchCompleteRequest;

// One frame as the network thread received it, with what the vault held for
// its friendship at that moment (the stored chains' mutation time, 0: none).
struct Released {
  char kind;  // 'a' acknowledgement, 't' transmission, 'c' ceremony completion
  std::uint64_t seq;
  std::int64_t stored_then;

  friend bool operator==(const Released&, const Released&) = default;
};

class ChainsWriter : public ConversationAppTest {
 protected:
  // The network thread's three gated channels. Each frame is taken the moment
  // it is sent (on the sending thread) and the vault is read then.
  struct Network {
    std::mutex mu;
    std::vector<Released> released;
    std::function<void(const Released&)> on_release;
    std::optional<base::Receiver<AckSendRequest>> ack_rx;
    std::optional<base::Receiver<ChatSendRequest>> chat_rx;
    std::optional<base::Receiver<ClutchCompleteRequest>> complete_rx;
    std::optional<base::Sender<AckSendRequest>> ack;
    std::optional<base::Sender<ChatSendRequest>> chat;
    std::optional<base::Sender<ClutchCompleteRequest>> complete;
  };

  void SetUp() override {
    ConversationAppTest::SetUp();
    auto [ack_tx, ack_rx] = base::channel<AckSendRequest>([this] {
      while (auto a = net.ack_rx->try_recv()) note('a', a->orven_time, a->tok);
    });
    auto [chat_tx, chat_rx] = base::channel<ChatSendRequest>([this] {
      while (auto t = net.chat_rx->try_recv()) note('t', t->orven_time, t->tok);
    });
    auto [done_tx, done_rx] = base::channel<ClutchCompleteRequest>([this] {
      while (auto c = net.complete_rx->try_recv()) note('c', c->provenance[0], c->tok);
    });
    net.ack_rx.emplace(std::move(ack_rx));
    net.chat_rx.emplace(std::move(chat_rx));
    net.complete_rx.emplace(std::move(done_rx));
    net.ack.emplace(std::move(ack_tx));
    net.chat.emplace(std::move(chat_tx));
    net.complete.emplace(std::move(done_tx));
  }
  void TearDown() override {
    if (app) app->chains_writer.stop();
    ConversationAppTest::TearDown();
  }

  void note(char kind, std::uint64_t seq, const network::status::Key32& friendship) {
    Released r{kind, seq, stored_time(friendship)};
    std::function<void(const Released&)> hook;
    {
      std::lock_guard lock(net.mu);
      net.released.push_back(r);
      hook = net.on_release;
    }
    if (hook) hook(r);
  }
  std::vector<Released> released() {
    std::lock_guard lock(net.mu);
    return net.released;
  }

  static types::FriendshipChains chains_of(std::uint8_t id, std::int64_t mutated, std::uint64_t counter) {
    auto c = types::make_friendship_chains(filled(id), {filled(2), filled(3)}, {}, {}, {}, {}, {});
    c.mutated_osc = mutated;
    c.change_counter = counter;
    return c;
  }
  // The mutation time of the chains stored for `id`; 0 when none are.
  std::int64_t stored_time(const types::Id32& id) {
    auto stored = groups::gc_retired_lanes_at_load(id, *h.vault);
    return stored ? stored->mutated_osc : 0;
  }

  qorvat::app::GatedSignal ack(std::uint8_t id, std::uint64_t seq) {
    AckSendRequest a;
    a.tok = filled(id);
    a.orven_time = seq;
    return qorvat::app::Gated<AckSendRequest>{a, *net.ack};
  }
  qorvat::app::GatedSignal transmit(std::uint8_t id, std::uint64_t seq) {
    ChatSendRequest t;
    t.tok = filled(id);
    t.orven_time = seq;
    return qorvat::app::Gated<ChatSendRequest>{t, *net.chat};
  }
  qorvat::app::GatedSignal complete(std::uint8_t id, std::uint8_t seq) {
    ClutchCompleteRequest c;
    c.tok = filled(id);
    c.provenance[0] = seq;
    return qorvat::app::Gated<ClutchCompleteRequest>{c, *net.complete};
  }
  qorvat::app::ChainsPersistRequest request(types::FriendshipChains chains, std::vector<qorvat::app::GatedSignal> gated) {
    return {std::move(chains), h.vault, std::move(gated), base::DurableWrites::raise(app->durable_writes)};
  }

  // Runs the writer on this thread over the requests queued so far; gives
  // what it reported stored.
  std::vector<qorvat::app::ChainsStored> run_writer(std::vector<qorvat::app::ChainsPersistRequest> queued) {
    auto [tx, rx] = base::channel<qorvat::app::ChainsPersistRequest>();
    for (auto& r : queued) EXPECT_TRUE(tx.send(std::move(r)));
    auto [stored_tx, stored_rx] = base::channel<qorvat::app::ChainsStored>();
    {
      auto closed = std::move(tx);  // the writer ends after one batch
    }
    qorvat::app::chains_persist_writer({std::move(rx), std::move(stored_tx), app->services});
    std::vector<qorvat::app::ChainsStored> out;
    while (auto s = stored_rx.try_recv()) out.push_back(*s);
    return out;
  }
  // The friendships whose chains were put, in the order of the puts.
  std::vector<std::uint8_t> chains_puts(std::size_t from, std::initializer_list<std::uint8_t> ids) {
    std::vector<std::uint8_t> out;
    const auto seen = h.service->seen();
    for (std::size_t i = from; i < seen.size(); ++i) {
      for (const auto& w : seen[i].writes) {
        for (std::uint8_t id : ids) {
          if (w.key == storage::entry_key(storage::entry_names::chains, filled(id))) out.push_back(id);
        }
      }
    }
    return out;
  }

  Network net;
};

constexpr std::uint8_t kA = 0xA5;
constexpr std::uint8_t kB = 0xB5;

TEST_F(ChainsWriter, SignalsLeaveAfterTheNewestSnapshotOfTheirFriendshipIsStored) {
  std::vector<qorvat::app::ChainsPersistRequest> queued;
  queued.push_back(request(chains_of(kA, 100, 7), {ack(kA, 1), transmit(kA, 2)}));
  queued.push_back(request(chains_of(kB, 200, 3), {complete(kB, 3)}));
  queued.push_back(request(chains_of(kA, 101, 8), {ack(kA, 4)}));
  EXPECT_EQ(app->durable_writes->pending(), 3u);
  const std::size_t before = h.service->seen().size();

  const auto stored = run_writer(std::move(queued));

  EXPECT_EQ(app->durable_writes->pending(), 0u);
  // B's latest request came before A's: B is stored first, and A once, newest.
  EXPECT_EQ(chains_puts(before, {kA, kB}), (std::vector<std::uint8_t>{kB, kA}));
  EXPECT_EQ(stored, (std::vector<qorvat::app::ChainsStored>{{filled(kB), 3}, {filled(kA), 8}}));
  // Each frame left with its friendship's newest snapshot already on disk;
  // the older request's frames before the newer one's.
  EXPECT_EQ(released(), (std::vector<Released>{{'c', 3, 200}, {'a', 1, 101}, {'t', 2, 101}, {'a', 4, 101}}));
}

TEST_F(ChainsWriter, AGroupsFailedStoreIsAlsoToldAsTheGroups) {
  h.service->plan(yelb::Fault::error(yelb::RequestKind::put, "disk full"));
  types::FriendshipChains group = chains_of(kA, 100, 1);
  group.group = true;
  std::vector<qorvat::app::ChainsPersistRequest> failing;
  failing.push_back(request(std::move(group), {}));
  EXPECT_TRUE(run_writer(std::move(failing)).empty());
  EXPECT_EQ(lines_starting("MOLECULE: chains persist failed"),
            std::vector<std::string>{"MOLECULE: chains persist failed for a5a5a5a5: Vault: disk full"});
  EXPECT_EQ(lines_starting("STORAGE CRITICAL: chains persist failed").size(), 1u);
}

TEST_F(ChainsWriter, AFailedStoreWithholdsItsSignalsForGood) {
  h.service->plan(yelb::Fault::error(yelb::RequestKind::put, "disk full"));
  std::vector<qorvat::app::ChainsPersistRequest> failing;
  failing.push_back(request(chains_of(kA, 100, 1), {ack(kA, 1), transmit(kA, 2), complete(kA, 3)}));
  failing.push_back(request(chains_of(kB, 200, 1), {ack(kB, 4)}));
  const auto stored = run_writer(std::move(failing));

  EXPECT_EQ(lines_starting("STORAGE CRITICAL: chains persist failed"),
            std::vector<std::string>{"STORAGE CRITICAL: chains persist failed \u2014 withholding 3 gated signal(s) "
                                     "(ACK/transmit): Vault: disk full"});
  EXPECT_TRUE(lines_starting("MOLECULE: chains persist failed").empty()) << "a friendship's chains, not a group's";
  EXPECT_EQ(stored_time(filled(kA)), 0);
  // The other friendship of the batch is stored and released on its own.
  EXPECT_EQ(stored, (std::vector<qorvat::app::ChainsStored>{{filled(kB), 1}}));
  EXPECT_EQ(released(), (std::vector<Released>{{'a', 4, 200}}));
  EXPECT_EQ(app->durable_writes->pending(), 0u);

  // A later store of the same friendship does not release what was withheld.
  std::vector<qorvat::app::ChainsPersistRequest> again;
  again.push_back(request(chains_of(kA, 102, 2), {}));
  EXPECT_EQ(run_writer(std::move(again)), (std::vector<qorvat::app::ChainsStored>{{filled(kA), 2}}));
  EXPECT_EQ(stored_time(filled(kA)), 102);
  EXPECT_EQ(released().size(), 1u);
  EXPECT_FALSE(app->services->persist_failing());
  EXPECT_EQ(lines_starting("STORAGE: recovered \u2014 a chains persist succeeded after an earlier failure").size(),
            1u);
}

// Chains whose blob is `bytes` long, grown through one pending row's ciphertext.
types::FriendshipChains chains_with_blob_of(std::size_t bytes) {
  types::FriendshipChains c = types::make_friendship_chains(filled(0x0E), {filled(2), filled(3)}, {}, {}, {}, {}, {});
  c.pending_rows.emplace_back();
  std::size_t cipher = bytes - 1000;
  for (int tries = 0; tries < 8; ++tries) {
    c.pending_rows[0].ciphertext.assign(cipher, 0x5A);
    const std::size_t now = types::encode_friendship_chains(c).value().size();
    if (now == bytes) return c;
    cipher = cipher + bytes - now;
  }
  ADD_FAILURE() << "no ciphertext length gives a blob of " << bytes << " bytes";
  return c;
}

TEST_F(ChainsWriter, OnlyABlobOverTheLineIsLogged) {
  const struct {
    std::size_t bytes;
    bool logged;
  } cases[] = {{qorvat::app::kChainsBlobLogBytes, false}, {qorvat::app::kChainsBlobLogBytes + 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    logging::clear_log();
    ASSERT_TRUE(qorvat::app::encode_chains_blob(chains_with_blob_of(c.bytes), *h.vault));
    const auto lines = lines_starting("CHAINS: blob for ");
    if (!c.logged) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    EXPECT_EQ(lines, std::vector<std::string>{"CHAINS: blob for 0e0e0e0e is 524289 bytes \u2014 1 pending, 0 "
                                              "gap-buffered, 0 lane(s), 0 plaintext(s)"});
  }
}

TEST_F(ChainsWriter, WithoutAVaultTheGateDropsEverything) {
  app->services->set_current_identity(std::nullopt);
  ui::persist_chains(*app, chains_of(kA, 100, 1), {ack(kA, 1)});
  EXPECT_EQ(app->durable_writes->pending(), 0u);
  app->on_terminate();
  EXPECT_TRUE(released().empty());
  EXPECT_EQ(stored_time(filled(kA)), 0);
}

// The program's gate: the quit's wait for durable writes ends only after the
// batch holding the last request, with every frame released; the drain takes
// the stored reports.
TEST_F(ChainsWriter, TheQuitWaitsForTheGateAndTheDrainTakesItsReports) {
  std::promise<bool> drain_ended_early;
  auto early = drain_ended_early.get_future();
  bool last_seen = false;  // read and set on the writer's thread only
  net.on_release = [&](const Released& r) {
    if (r.seq == 1) {
      // Hold the writer until the quit waits for it.
      EXPECT_TRUE(app->durable_writes->wait_for_drainer(std::chrono::steady_clock::now() + 60s));
    }
    if (r.seq == 3 && !last_seen) {
      last_seen = true;
      drain_ended_early.set_value(!lines_starting("EXIT: durable writers drained").empty());
    }
  };
  ui::persist_chains(*app, chains_of(kA, 100, 4), {ack(kA, 1)});
  ui::persist_chains(*app, chains_of(kA, 101, 5), {ack(kA, 2), transmit(kA, 3)});
  app->on_terminate();

  ASSERT_EQ(early.wait_for(0s), std::future_status::ready);
  EXPECT_FALSE(early.get()) << "the quit stopped waiting before the last frame was released";
  EXPECT_EQ(app->durable_writes->pending(), 0u);
  EXPECT_EQ(lines_starting("EXIT: durable writers drained").size(), 1u);
  const auto out = released();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out.back(), (Released{'t', 3, 101}));
  EXPECT_EQ(stored_time(filled(kA)), 101);

  ui::check_status_updates(*app);
  EXPECT_EQ(app->chains_durable.at(filled(kA)), 5u);
}

}  // namespace
}  // namespace qorvat::testing

namespace qorvat::testing {
namespace {

// A network channel that throws while a signal is released ends the writer:
// the snapshot in hand is stored, the rest of the batch goes back to the UI
// thread under tickets of its own, and the death is logged at error level.
TEST_F(ChainsWriter, AWriterThatDiesHandsBackWhatItHadNotStored) {
  net.on_release = [](const Released& r) {
    if (r.seq == 1) throw std::runtime_error("network gone mad");
  };
  std::vector<qorvat::app::ChainsPersistRequest> queued;
  queued.push_back(request(chains_of(0x01, 100, 1), {ack(0x01, 1)}));
  queued.push_back(request(chains_of(0x02, 200, 1), {ack(0x02, 2)}));
  auto [tx, rx] = base::channel<qorvat::app::ChainsPersistRequest>();
  for (auto& r : queued) ASSERT_TRUE(tx.send(std::move(r)));
  auto [stored_tx, stored_rx] = base::channel<qorvat::app::ChainsStored>();
  auto [back_tx, back_rx] = base::channel<qorvat::app::ChainsPersistRequest>();
  qorvat::app::chains_persist_writer({std::move(rx), std::move(stored_tx), app->services, app->durable_writes,
                             std::move(back_tx)});
  EXPECT_FALSE(tx.send(request(chains_of(0x03, 300, 1), {})).has_value()) << "a dead writer takes nothing";

  EXPECT_EQ(stored_time(filled(0x01)), 100);
  EXPECT_EQ(stored_time(filled(0x02)), 0);
  EXPECT_EQ(released(), (std::vector<Released>{{'a', 1, 100}}));
  auto back = back_rx.try_recv();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->chains.friendship_id, filled(0x02));
  ASSERT_EQ(back->gated.size(), 1u);
  EXPECT_FALSE(back_rx.try_recv());
  EXPECT_EQ(app->durable_writes->pending(), 1u) << "the handed-back request still counts";
  EXPECT_EQ(log_lines_starting("STORAGE CRITICAL: chains persist writer died"),
            std::vector<std::string>{"STORAGE CRITICAL: chains persist writer died (network gone mad) \u2014 1 "
                                     "request(s) handed back to be posted again"});
}

// The program replaces a dead writer on the next post and stores the request
// (a gate that dropped it would withhold its acknowledgement for the rest of
// the run).
TEST_F(ChainsWriter, TheGateReplacesADeadWriterAndStoresTheRequest) {
  net.on_release = [](const Released& r) {
    if (r.seq == 1) throw std::runtime_error("boom");
  };
  ui::persist_chains(*app, chains_of(0x01, 100, 1), {ack(0x01, 1)});
  ASSERT_TRUE(app->durable_writes->wait_drained(std::chrono::steady_clock::now() + 60s));
  ui::persist_chains(*app, chains_of(0x02, 200, 1), {ack(0x02, 2)});
  ASSERT_TRUE(app->durable_writes->wait_drained(std::chrono::steady_clock::now() + 60s));
  EXPECT_EQ(log_lines_starting("STORAGE CRITICAL: chains persist writer was DEAD"),
            std::vector<std::string>{"STORAGE CRITICAL: chains persist writer was DEAD \u2014 starting a new one and "
                                     "posting again"});
  EXPECT_EQ(stored_time(filled(0x02)), 200);
  EXPECT_EQ(released(), (std::vector<Released>{{'a', 1, 100}, {'a', 2, 200}}));
}

}  // namespace
}  // namespace qorvat::testing
