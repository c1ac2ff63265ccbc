// The message persist writer: batches coalesced by conversation, outcomes
// answered to the signals that wait on them, the shared failure flag, and the
// posting side's refusals.

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "pelkoro/keys.hpp"
#include "qorvat/app/persist/conv_state_writer.hpp"
#include "qorvat/app/persist/message_writer.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

class MessageWriter : public ConversationAppTest {
 protected:
  conversation::Conversation with_rows(std::uint8_t token, std::vector<std::int64_t> times) {
    conversation::Conversation c;
    c.token = filled(token);
    c.hydrated = true;
    for (std::int64_t t : times) {
      MessageRow r;
      r.timestamp = t;
      r.content = "row " + std::to_string(t);
      r.is_outgoing = true;
      r.notified = true;
      c.rows.push_back(r);
    }
    return c;
  }
  qorvat::app::MessagePersistRequest request(const conversation::Conversation& c, std::vector<std::uint64_t> signals) {
    return {c, h.vault, std::move(signals), base::DurableWrites::raise(app->durable_writes)};
  }
  // Runs the writer on this thread over the requests queued so far.
  std::vector<qorvat::app::PersistDone> run_writer(std::vector<qorvat::app::MessagePersistRequest> queued) {
    auto [tx, rx] = base::channel<qorvat::app::MessagePersistRequest>();
    for (auto& r : queued) EXPECT_TRUE(tx.send(std::move(r)));
    auto [done_tx, done_rx] = base::channel<qorvat::app::PersistDone>();
    {
      auto sender = std::move(tx);  // closed before the writer runs: it ends after one batch
    }
    qorvat::app::message_persist_writer({std::move(rx), std::move(done_tx), app->services, nullptr});
    std::vector<qorvat::app::PersistDone> out;
    while (auto d = done_rx.try_recv()) out.push_back(std::move(*d));
    return out;
  }
  std::size_t stored_rows(const conversation::Id32& token) {
    conversation::Conversation back;
    back.token = token;
    EXPECT_TRUE(storage::load_conversation_rows(back, h.vault));
    return back.rows.size();
  }
};

TEST_F(MessageWriter, RequestsOfOneConversationAreCoalescedAndAnsweredInPostingOrder) {
  const auto a_old = with_rows(0xA0, {1});
  const auto b = with_rows(0xB0, {5});
  const auto a_new = with_rows(0xA0, {1, 2});
  std::vector<qorvat::app::MessagePersistRequest> queued;
  queued.push_back(request(a_old, {1}));
  queued.push_back(request(b, {}));
  queued.push_back(request(a_new, {2}));
  EXPECT_EQ(app->durable_writes->pending(), 3u);
  const auto done = run_writer(std::move(queued));
  EXPECT_EQ(app->durable_writes->pending(), 0u);
  ASSERT_EQ(done.size(), 1u);  // b carried no signals
  EXPECT_EQ(done[0].signals, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_FALSE(done[0].error);
  EXPECT_EQ(stored_rows(a_new.token), 2u);  // the newest snapshot
  EXPECT_EQ(stored_rows(b.token), 1u);
  // B's table was written before A's: A's latest request came last.
  std::vector<std::size_t> order;
  const auto seen = h.service->seen();
  for (std::size_t i = 0; i < seen.size(); ++i) {
    for (const auto& w : seen[i].writes) {
      if (w.key == pelkoro::catalog_key(a_new.token)) order.push_back(0xA0);
      if (w.key == pelkoro::catalog_key(b.token)) order.push_back(0xB0);
    }
  }
  EXPECT_EQ(order, (std::vector<std::size_t>{0xB0, 0xA0}));
}

TEST_F(MessageWriter, AFailedPersistIsAnsweredAndTheNextSuccessRecovers) {
  const auto c = with_rows(0xC0, {7});
  std::vector<qorvat::app::MessagePersistRequest> failing;
  failing.push_back(request(c, {7}));
  h.service->plan(yelb::Fault::error(yelb::RequestKind::batch, "disk full"));
  auto done = run_writer(std::move(failing));
  ASSERT_EQ(done.size(), 1u);
  ASSERT_TRUE(done[0].error);
  EXPECT_TRUE(done[0].error->starts_with("Vault: store: ")) << *done[0].error;
  EXPECT_TRUE(app->services->persist_failing());
  EXPECT_EQ(stored_rows(c.token), 0u);
  EXPECT_EQ(lines_starting("STORAGE: async message persist failed: Vault: store: ").size(), 1u);

  std::vector<qorvat::app::MessagePersistRequest> again;
  again.push_back(request(c, {}));
  again.push_back(request(with_rows(0xD0, {8}), {}));
  EXPECT_TRUE(run_writer(std::move(again)).empty());  // no signals: no answer
  EXPECT_FALSE(app->services->persist_failing());
  EXPECT_EQ(stored_rows(c.token), 1u);
  EXPECT_EQ(lines_starting("STORAGE: recovered \u2014 a message persist succeeded after an earlier failure").size(), 1u);
}

TEST_F(MessageWriter, ThePostingSideRefusesWhatItCannotStore) {
  conversation::Conversation unhydrated = with_rows(0xE0, {3});
  unhydrated.hydrated = false;
  ui::post_message_persist(*app, unhydrated, {3});
  app->services->set_current_identity(std::nullopt);
  ui::post_message_persist(*app, with_rows(0xE1, {4}), {4});
  const auto done = app->message_writer.take_done();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].error, "conversation not hydrated");
  EXPECT_EQ(done[0].token, unhydrated.token);
  EXPECT_EQ(done[1].error, "vault not open");
  EXPECT_EQ(done[1].token, conversation::Id32(filled(0xE1)));
  EXPECT_EQ(lines_starting("STORAGE: message persist REFUSED for conversation e0e0e0e0 ").size(), 1u);
  EXPECT_EQ(lines_starting("STORAGE: message persist SKIPPED \u2014 no storage (vault not open)").size(), 1u);
  EXPECT_EQ(app->durable_writes->pending(), 0u);
}

// A waker that fails the first time, once the test lets it, and tells the test
// of the next call.
class FailingWaker : public vimra::EventLoopProxy {
 public:
  bool send_event(vimra::UserEvent) override {
    if (calls_++ == 0) {
      entered_.set_value();
      go_.wait();
      throw std::runtime_error("waker failed");
    }
    if (calls_ == 2) woken_again_.set_value();
    return true;
  }
  std::promise<void> entered_;
  std::latch go_{1};
  std::promise<void> woken_again_;
  std::atomic<int> calls_{0};
};

// A writer ended by an exception outside a persist: what it had not answered
// is handed back, posted again by the drain, and the post finds the writer
// gone, starts a new one and stores the rows once.
TEST_F(MessageWriter, ADeadWriterIsReplacedAndWhatItHeldIsStoredOnce) {
  using namespace std::chrono_literals;
  auto waker = std::make_shared<FailingWaker>();
  app->set_event_proxy(waker);
  auto entered = waker->entered_.get_future();
  auto woken_again = waker->woken_again_.get_future();

  const auto first = with_rows(0xA0, {1});
  ui::post_message_persist(*app, first, {1});
  ASSERT_EQ(entered.wait_for(60s), std::future_status::ready);
  // Queued while the writer is stuck waking the UI about the first.
  conversation::Conversation& conv = conversation_of(kFriend);
  add_row(kFriend, 2);
  const conversation::Id32 token = conv.token;
  ui::post_message_persist(*app, conv, {2});
  const std::size_t before = h.service->seen().size();
  waker->go_.count_down();
  ASSERT_EQ(woken_again.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(lines_starting("STORAGE: message persist writer died \u2014 1 conversation(s) handed back").size(), 1u);
  EXPECT_EQ(stored_rows(token), 0u);

  ui::take_persist_done(*app);
  app->message_writer.stop();
  EXPECT_EQ(lines_starting("STORAGE: message persist writer was DEAD \u2014 respawning and retrying").size(), 1u);
  EXPECT_EQ(stored_rows(token), 1u);
  EXPECT_EQ(stored_rows(first.token), 1u);
  std::size_t stores = 0;
  const auto seen = h.service->seen();
  for (std::size_t i = before; i < seen.size(); ++i) {
    for (const auto& w : seen[i].writes) stores += w.key == pelkoro::catalog_key(token);
  }
  EXPECT_EQ(stores, 1u);
  EXPECT_EQ(app->durable_writes->pending(), 0u);
}

// The state writer: the newest value of each entry, in arrival order; a
// failure is logged and the next success of any writer recovers.
TEST_F(MessageWriter, StateWritesKeepTheNewestOfEachEntry) {
  const auto key = [](std::uint8_t v) { return storage::entry_key(storage::entry_names::conv_state, filled(v)); };
  const auto run = [&](std::vector<std::pair<yelb::EntryKey, std::uint8_t>> writes) {
    auto [tx, rx] = base::channel<qorvat::app::ConvStateRequest>();
    for (const auto& [k, v] : writes) {
      EXPECT_TRUE(tx.send({k, base::Bytes(13, v), h.vault, base::DurableWrites::raise(app->durable_writes)}));
    }
    { auto closed = std::move(tx); }
    qorvat::app::conv_state_writer(std::move(rx), app->services);
    EXPECT_EQ(app->durable_writes->pending(), 0u);
  };
  const std::size_t before = h.service->seen().size();
  run({{key(1), 1}, {key(2), 5}, {key(1), 2}, {key(1), 3}});
  std::vector<yelb::EntryKey> written;
  const auto seen = h.service->seen();
  for (std::size_t i = before; i < seen.size(); ++i) {
    for (const auto& w : seen[i].writes) written.push_back(w.key);
  }
  EXPECT_EQ(written, (std::vector<yelb::EntryKey>{key(2), key(1)}));
  EXPECT_EQ(**h.vault->get(key(1)), base::Bytes(13, 3));

  h.service->plan(yelb::Fault::error(yelb::RequestKind::put, "disk full"));
  run({{key(4), 4}});
  EXPECT_TRUE(app->services->persist_failing());
  EXPECT_EQ(lines_starting("STORAGE: async conv-state persist failed: ").size(), 1u);
  run({{key(4), 4}});
  EXPECT_FALSE(app->services->persist_failing());
  EXPECT_EQ(lines_starting("STORAGE: recovered \u2014 a conv-state persist succeeded after an earlier failure").size(),
            1u);
}

// The program's own path: a friend's rows persisted through the messaging
// seam reach the vault, and the quit path waits for them.
TEST_F(MessageWriter, TheProgramsSeamStoresAFriendsRowsBeforeTheQuitEnds) {
  auto fresh = make_test_app(app->services);
  fresh->identity = app->identity;
  fresh->contacts = app->contacts;
  conversation::Conversation* conv = ui::materialize_conversation(*fresh, kFriend);
  ASSERT_NE(conv, nullptr);
  ASSERT_TRUE(conv->hydrated);
  MessageRow r;
  r.timestamp = 77;
  r.content = "kept";
  conv->rows.push_back(r);
  ui::persist_conversation_rows(*fresh, kFriend, conv->rows);
  const conversation::Id32 token = conv->token;
  fresh->on_terminate();
  EXPECT_EQ(fresh->durable_writes->pending(), 0u);
  EXPECT_EQ(stored_rows(token), 1u);
}

// A vault that refuses one persist of a friend's conversation: the rows stay
// only in the application until they are posted again.
class MessageWriterRetry : public MessageWriter {
 protected:
  // A fresh application over the same services, holding the friend's
  // conversation with one new row whose persist the vault refuses.
  std::unique_ptr<ui::QorvatApp> with_refused_row(std::int64_t time) {
    auto fresh = make_test_app(app->services);
    fresh->identity = app->identity;
    fresh->contacts = app->contacts;
    conversation::Conversation* conv = ui::materialize_conversation(*fresh, kFriend);
    EXPECT_NE(conv, nullptr);
    if (!conv) return fresh;
    MessageRow r;
    r.timestamp = time;
    r.content = "refused once";
    conv->rows.push_back(r);
    h.service->plan(yelb::Fault::error(yelb::RequestKind::batch, "disk full"));
    ui::persist_conversation_rows(*fresh, kFriend, conv->rows);
    fresh->message_writer.stop();  // the failed persist has been answered
    EXPECT_TRUE(app->services->persist_failing());
    EXPECT_FALSE(stored(conv->token, time));
    return fresh;
  }
  bool stored(const conversation::Id32& token, std::int64_t time) {
    conversation::Conversation back;
    back.token = token;
    EXPECT_TRUE(storage::load_conversation_rows(back, h.vault));
    return std::ranges::find(back.rows, time, &MessageRow::timestamp) != back.rows.end();
  }
};

TEST_F(MessageWriterRetry, RefusedRowsAreStoredOnceAnyWriterWritesAgain) {
  struct Case {
    const char* name;
    std::function<void(ui::QorvatApp&)> write;
  };
  const std::vector<Case> cases = {
      {"a message persist of another conversation",
       [&](ui::QorvatApp& a) {
         ui::post_message_persist(a, with_rows(0xD0, {8}), {});
         a.message_writer.stop();
       }},
      {"a conversation-state write",
       [](ui::QorvatApp& a) {
         ui::persist_conv_state(a, 0);
         a.conv_state_writer.stop();
       }},
      {"a chains persist",
       [](ui::QorvatApp& a) {
         ui::persist_chains(a, types::make_friendship_chains(filled(0xF1), {filled(2), filled(3)}, {}, {}, {}, {}, {}),
                            {});
         a.chains_writer.stop();
       }},
  };
  std::int64_t time = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++time;
    const std::size_t posted_before = lines_starting("STORAGE: posting 1 conversation(s) again").size();
    auto fresh = with_refused_row(time);
    const conversation::Id32 token = fresh->conversations.at(0).token;
    // While the vault still refuses, nothing is posted again.
    ui::take_persist_done(*fresh);
    EXPECT_EQ(lines_starting("STORAGE: posting 1 conversation(s) again").size(), posted_before);

    c.write(*fresh);
    EXPECT_FALSE(app->services->persist_failing());
    ui::take_persist_done(*fresh);
    fresh->message_writer.stop();
    EXPECT_TRUE(stored(token, time));
    ui::take_persist_done(*fresh);  // posted once, not again
    EXPECT_EQ(lines_starting("STORAGE: posting 1 conversation(s) again").size(), posted_before + 1);
    fresh->on_terminate();
  }
}

TEST_F(MessageWriterRetry, AQuitAfterAFailureStoresTheRefusedRowsBeforeExit) {
  auto fresh = with_refused_row(600);
  const conversation::Id32 token = fresh->conversations.at(0).token;
  fresh->on_terminate();
  EXPECT_EQ(fresh->durable_writes->pending(), 0u);
  EXPECT_TRUE(stored(token, 600));
  EXPECT_FALSE(app->services->persist_failing());
}

}  // namespace
}  // namespace qorvat::testing
