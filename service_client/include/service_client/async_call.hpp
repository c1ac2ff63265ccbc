#pragma once
// Service requests from coroutines on the async runtime: the async request
// frame awaited, resuming on the coroutine's own executor.

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/fatal.hpp"

#include "service_client/awaited_replies.hpp"
#include "service_client/request_frame.hpp"
#include "service_client/zemk_calls.hpp"

namespace service_client {

// The coroutine waits in its own context's awaited replies, never in the
// transport: a transport that outlives the context drops a late reply there
// rather than post it to a context that is gone.
inline boost::asio::awaitable<PostResult> send_async(ZemkAsyncPost request) {
  return boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(PostResult)>(
      [](auto handler, ZemkAsyncPost req) {
        auto ex = boost::asio::get_associated_executor(handler);
        std::shared_ptr<AwaitedReplies> replies =
            awaited_replies_of(boost::asio::query(ex, boost::asio::execution::context));
        const std::optional<std::uint64_t> slot =
            replies->hold([handler = std::move(handler), ex](PostResult result) mutable {
              boost::asio::post(ex, [handler = std::move(handler), result = std::move(result)]() mutable {
                std::move(handler)(std::move(result));
              });
            });
        if (!slot) return;
        std::move(req).send([delivery = AwaitedDelivery(std::move(replies), *slot)](PostResult result) mutable {
          delivery.deliver(std::move(result));
        });
      },
      boost::asio::use_awaitable, std::move(request));
}

// zemk_request's async form on the endpoint's shared async client: the reply, or
// the text of describe_zemk_error.
inline boost::asio::awaitable<std::expected<HttpReply, std::string>> zemk_async_request(
    ZemkEndpoint endpoint, base::Bytes document, std::chrono::milliseconds timeout = kAsyncCallTimeout) {
  base::ensure(endpoint.async_transport != nullptr, "an async service call needs a transport");
  auto reply = co_await send_async(
      zemk_async_post(zemk_async_request_builder(*endpoint.async_transport, timeout), std::move(document)));
  if (!reply) co_return std::unexpected(describe_zemk_error(reply.error()));
  co_return std::move(*reply);
}

}  // namespace service_client
