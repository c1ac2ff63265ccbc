// A coroutine awaiting a reply from a transport that outlives the coroutine's
// own context: the reply, or the transport dropping the request, before and
// after that context is gone.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <optional>

#include "base/testing/bytes.hpp"
#include "service_client/async_call.hpp"

namespace service_client {
namespace {

// Keeps the completion of the one request it is given.
class HeldTransport final : public AsyncZemkTransport {
 public:
  void async_post(base::Bytes, std::chrono::milliseconds, Done done) override { held = std::move(done); }
  std::optional<Done> held;
};

// Set when the awaiting coroutine's frame goes, resumed or not.
struct FrameGone {
  bool* gone;
  ~FrameGone() { *gone = true; }
};

boost::asio::awaitable<void> await_reply(AsyncZemkTransport& transport, std::optional<PostResult>& got, bool& gone) {
  FrameGone guard{&gone};
  got = co_await send_async(zemk_async_post(zemk_async_request_builder(transport, kAsyncCallTimeout), {}));
}

PostResult reply() { return HttpReply{base::testing::text("reply"), 200}; }

TEST(AwaitedReplies, AReplyResumesTheCoroutineOnItsOwnContext) {
  HeldTransport transport;
  std::optional<PostResult> got;
  bool gone = false;
  boost::asio::io_context caller;
  boost::asio::co_spawn(caller, await_reply(transport, got, gone), boost::asio::detached);
  caller.poll();
  ASSERT_TRUE(transport.held);
  (*transport.held)(reply());
  EXPECT_FALSE(got) << "resumed by a post to the caller's context, not inline";
  caller.restart();
  caller.poll();
  ASSERT_TRUE(got && *got);
  EXPECT_EQ((*got)->status, 200);
  EXPECT_TRUE(gone);
}

// The transport answers or drops the request, while the caller's context runs
// or once it is gone. Under the sanitizers a post to a context that is gone
// shows here.
TEST(AwaitedReplies, ALateReplyOrADroppedRequestNeverTouchesAContextThatIsGone) {
  struct Case {
    const char* name;
    bool answer;          // the transport answers (else drops the request)
    bool context_gone;    // after the caller's context is destroyed
  };
  for (const Case& k : {Case{"answered after the context", true, true}, Case{"dropped after the context", false, true},
                        Case{"dropped while the context runs", false, false}}) {
    SCOPED_TRACE(k.name);
    HeldTransport transport;
    std::optional<PostResult> got;
    bool gone = false;
    auto caller = std::make_unique<boost::asio::io_context>();
    boost::asio::co_spawn(*caller, await_reply(transport, got, gone), boost::asio::detached);
    caller->poll();
    ASSERT_TRUE(transport.held);
    if (k.context_gone) {
      caller.reset();
      EXPECT_TRUE(gone) << "the frame goes with its context";
    }
    if (k.answer) {
      (*transport.held)(reply());
    }
    transport.held.reset();
    if (caller) {
      caller->restart();
      caller->poll();
      EXPECT_TRUE(gone) << "a dropped request ends the coroutine unresumed";
    }
    EXPECT_FALSE(got);
  }
}

}  // namespace
}  // namespace service_client
