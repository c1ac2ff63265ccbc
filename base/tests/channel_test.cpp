#include "base/channel.hpp"

#include <gtest/gtest.h>

#include <memory>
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
  EXPECT_FALSE(rx.senders_gone());
  { auto gone = std::move(tx); }
  EXPECT_TRUE(rx.senders_gone());
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.try_recv().value(), 2);
  EXPECT_EQ(rx.recv(), std::nullopt);
  EXPECT_EQ(rx.try_recv().error(), RecvError::closed);
}

TEST(Channel, TryRecvOnEmptyOpenChannelSaysEmpty) {
  auto [tx, rx] = channel<int>();
  EXPECT_EQ(rx.try_recv().error(), RecvError::empty);
  auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  EXPECT_EQ(rx.recv_until(past).error(), RecvError::empty);
}

TEST(Channel, SenderGetsValueBackWhenReceiverGone) {
  auto [tx, rx] = channel<std::unique_ptr<int>>();
  { auto gone = std::move(rx); }
  EXPECT_TRUE(tx.is_closed());
  auto r = tx.send(std::make_unique<int>(7));
  ASSERT_FALSE(r);
  EXPECT_EQ(*r.error(), 7);
}

TEST(Channel, ManyProducersLoseNothing) {
  auto [tx, rx] = channel<int>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([tx = tx, t]() mutable {
      for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tx.send(t * 1000 + i));
    });
  }
  { auto gone = std::move(tx); }
  long sum = 0;
  int count = 0;
  while (auto v = rx.recv()) {
    sum += *v;
    ++count;
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(count, 4000);
  EXPECT_EQ(sum, 3999L * 4000 / 2);
}

TEST(OneShot, DeliversOnce) {
  auto [tx, rx] = oneshot<std::string>();
  std::thread th([tx = std::move(tx)]() mutable { ASSERT_TRUE(std::move(tx).send("done")); });
  EXPECT_EQ(rx.recv(), "done");
  th.join();
  EXPECT_EQ(rx.try_recv().error(), RecvError::closed);
}

TEST(OneShot, ReceiverLearnsSenderDroppedWithoutSending) {
  auto [tx, rx] = oneshot<int>();
  EXPECT_EQ(rx.try_recv().error(), RecvError::empty);
  std::thread th([tx = std::move(tx)]() mutable { auto gone = std::move(tx); });
  th.join();
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(OneShot, SenderLearnsReceiverGone) {
  auto [tx, rx] = oneshot<int>();
  EXPECT_FALSE(tx.is_closed());
  { auto gone = std::move(rx); }
  EXPECT_TRUE(tx.is_closed());
  auto r = std::move(tx).send(5);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), 5);
}

}  // namespace
}  // namespace base
