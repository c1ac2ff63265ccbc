/*
 * Tests a queue channel with many senders and a one-shot channel with a single value, in one
 * thread and across threads. The recurring device is an inner block that moves an endpoint into a
 * local, so that it is destroyed at the closing brace and the other side sees it gone. Values
 * already queued must still arrive after that, and a value that cannot be delivered must come back
 * to its sender.
 */
#include "base/channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace base {
namespace {

TEST(Channel, DeliversInOrderThenReportsClosedWhenSendersGone) {
  auto [tx, rx] = channel<int>();
  {
    Sender<int> tx2 = tx;
    ASSERT_TRUE(tx.send(1));
    ASSERT_TRUE(tx2.send(2));
  }
  // The copy has been destroyed, but tx still lives, so the channel stays open.
  EXPECT_FALSE(rx.senders_gone());
  { auto gone = std::move(tx); }
  EXPECT_TRUE(rx.senders_gone());
  // Closing does not discard the queue: both values come out first, then recv gives nullopt and
  // try_recv says closed.
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.try_recv().value(), 2);
  EXPECT_EQ(rx.recv(), std::nullopt);
  EXPECT_EQ(rx.try_recv().error(), RecvError::closed);
}

TEST(Channel, TheChangeHookHearsEachValueAndTheLastSendersGoing) {
  std::vector<std::size_t> queued_when_called;
  // The hook needs a receiver that exists only after channel() returns, so it refers to this
  // optional, which is filled before the first send.
  std::optional<Receiver<int>> rx;
  auto [tx, r] = channel<int>([&] { queued_when_called.push_back(rx->size()); });
  rx.emplace(std::move(r));
  {
    Sender<int> copy = tx;
    ASSERT_TRUE(copy.send(1));
  }
  EXPECT_EQ(queued_when_called, (std::vector<std::size_t>{1})) << "a copy going is no change";
  ASSERT_TRUE(tx.send(2));
  // Nothing is taken, so the size seen by the hook grows from 1 to 2. Seeing the new value counted
  // shows that the hook runs after the push.
  EXPECT_EQ(queued_when_called, (std::vector<std::size_t>{1, 2})) << "called once the value can be taken";
  { auto last = std::move(tx); }
  EXPECT_EQ(queued_when_called.size(), 3u);
  EXPECT_TRUE(rx->senders_gone());
}

TEST(Channel, TryRecvOnEmptyOpenChannelSaysEmpty) {
  auto [tx, rx] = channel<int>();
  EXPECT_EQ(rx.try_recv().error(), RecvError::empty);
  // A deadline already past makes recv_until report empty, the same answer as try_recv.
  auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  EXPECT_EQ(rx.recv_until(past).error(), RecvError::empty);
}

TEST(Channel, SenderGetsValueBackWhenReceiverGone) {
  // A move-only type shows that the refused value itself is handed back, not a copy.
  auto [tx, rx] = channel<std::unique_ptr<int>>();
  { auto gone = std::move(rx); }
  EXPECT_TRUE(tx.is_closed());
  auto r = tx.send(std::make_unique<int>(7));
  ASSERT_FALSE(r);
  EXPECT_EQ(*r.error(), 7);
}

TEST(Channel, ClosingGivesBackWhatWasNeverTakenAndRefusesLaterSends) {
  auto [tx, rx] = channel<std::unique_ptr<int>>();
  ASSERT_TRUE(tx.send(std::make_unique<int>(1)));
  ASSERT_TRUE(tx.send(std::make_unique<int>(2)));
  EXPECT_EQ(*rx.try_recv().value(), 1);
  // Of two values one was taken, so close returns the other. A second close has nothing left to
  // return.
  auto left = rx.close();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(*left.front(), 2);
  EXPECT_TRUE(tx.is_closed());
  auto refused = tx.send(std::make_unique<int>(3));
  ASSERT_FALSE(refused);
  EXPECT_EQ(*refused.error(), 3);
  EXPECT_EQ(rx.try_recv().error(), RecvError::closed);
  EXPECT_TRUE(rx.close().empty());
}

TEST(Channel, ManyProducersLoseNothing) {
  auto [tx, rx] = channel<int>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread owns a copy of the sender, which goes when the thread's function object is
    // destroyed.
    threads.emplace_back([tx = tx, t]() mutable {
      for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tx.send(t * 1000 + i));
    });
  }
  { auto gone = std::move(tx); }
  long sum = 0;
  int count = 0;
  // Ends once the queue is empty and the senders are gone. It would wait forever if the original
  // tx were still held here.
  while (auto v = rx.recv()) {
    sum += *v;
    ++count;
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(count, 4000);
  // The threads send 0 to 3999 once each, so the sum is 7,998,000. The count together with the sum
  // reveals a lost or repeated value.
  EXPECT_EQ(sum, 3999L * 4000 / 2);
}

// A receiver that busy-waits first gets what arrives while it spins, what arrives
// after it has gone to sleep, and the close, with nothing lost or taken twice.
struct SpinCase {
  std::chrono::microseconds spin;
  std::chrono::microseconds delay;  // before each send
};
// The rows cover no spinning, values that come at once, values 100 us apart within a 2000 us spin,
// and values 3000 us apart that outlast a 20 us spin.
const SpinCase kSpinCases[] = {
    {std::chrono::microseconds(0), std::chrono::microseconds(0)},
    {std::chrono::microseconds(2000), std::chrono::microseconds(0)},
    {std::chrono::microseconds(2000), std::chrono::microseconds(100)},
    {std::chrono::microseconds(20), std::chrono::microseconds(3000)},
};

TEST(Channel, SpinningReceiverLosesNothing) {
  for (const SpinCase& c : kSpinCases) {
    auto [tx, rx] = channel<int>();
    // The only sender moves into the thread, so its end closes the channel and lets the receive
    // loop below finish.
    std::thread producer([tx = std::move(tx), c]() mutable {
      for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(c.delay);
        ASSERT_TRUE(tx.send(i));
      }
    });
    std::vector<int> got;
    while (auto v = rx.recv(c.spin)) got.push_back(*v);
    producer.join();
    std::vector<int> want(20);
    for (int i = 0; i < 20; ++i) want[i] = i;
    // Comparing the whole list checks order as well as loss and repetition.
    EXPECT_EQ(got, want) << c.spin.count() << "us spin, " << c.delay.count() << "us apart";
  }
}

TEST(OneShot, SpinningReceiverGetsTheValueOrTheDrop) {
  for (const SpinCase& c : kSpinCases) {
    // Each timing runs twice, once with a value sent and once with the sender dropped unused. In
    // both cases recv has to wake up.
    for (bool send : {true, false}) {
      auto [tx, rx] = oneshot<std::string>();
      std::thread th([tx = std::move(tx), c, send]() mutable {
        std::this_thread::sleep_for(c.delay);
        if (send) {
          ASSERT_TRUE(std::move(tx).send("reply"));
        } else {
          auto gone = std::move(tx);
        }
      });
      EXPECT_EQ(rx.recv(c.spin), send ? std::optional<std::string>("reply") : std::nullopt)
          << c.spin.count() << "us spin, " << c.delay.count() << "us delay";
      th.join();
      // After recv has returned, nothing more can come, so the channel reads as closed whether or
      // not a value was sent.
      EXPECT_EQ(rx.try_recv().error(), RecvError::closed);
    }
  }
}

TEST(OneShot, DeliversOnce) {
  auto [tx, rx] = oneshot<std::string>();
  // send is called on an rvalue, marking the sender as used up by its one value.
  std::thread th([tx = std::move(tx)]() mutable { ASSERT_TRUE(std::move(tx).send("done")); });
  EXPECT_EQ(rx.recv(), "done");
  th.join();
  EXPECT_EQ(rx.try_recv().error(), RecvError::closed);
}

TEST(OneShot, ReceiverLearnsSenderDroppedWithoutSending) {
  auto [tx, rx] = oneshot<int>();
  EXPECT_EQ(rx.try_recv().error(), RecvError::empty);
  std::thread th([tx = std::move(tx)]() mutable { auto gone = std::move(tx); });
  // Joining first ensures that the sender is gone before recv, so this covers a drop that happened
  // earlier, not one during the wait.
  th.join();
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(OneShot, SenderLearnsReceiverGone) {
  auto [tx, rx] = oneshot<int>();
  EXPECT_FALSE(tx.is_closed());
  { auto gone = std::move(rx); }
  EXPECT_TRUE(tx.is_closed());
  // The receiver is gone, so send fails and its error holds the value 5 for the caller to keep.
  auto r = std::move(tx).send(5);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), 5);
}

}  // namespace
}  // namespace base
