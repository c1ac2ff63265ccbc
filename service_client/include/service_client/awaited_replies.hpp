#pragma once
// The replies the coroutines of one execution context still await from a
// transport running elsewhere. A reply resumes its coroutine by a post to the
// coroutine's own executor; once that context shuts down, what it still
// awaited is destroyed there, and a reply that comes later is dropped instead
// of being posted to a context that is gone.

#include <boost/asio/execution_context.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "service_client/transport.hpp"

namespace service_client {

class AwaitedReplies {
 public:
  // Posts the reply to the awaiting coroutine's executor.
  using Resume = std::move_only_function<void(PostResult)>;

  // The slot `resume` waits in; none once the context has shut down (`resume`
  // is then destroyed here).
  std::optional<std::uint64_t> hold(Resume resume);
  // Hands `result` to the slot's resume; nothing when the slot or its context is gone.
  void deliver(std::uint64_t slot, PostResult result);
  // The slot's resume destroyed unanswered (its transport dropped the request).
  void release(std::uint64_t slot);
  // Every held resume destroyed; later holds and deliveries do nothing.
  void close();

 private:
  std::mutex mu_;
  bool closed_ = false;
  std::uint64_t next_ = 0;
  std::unordered_map<std::uint64_t, Resume> held_;
};

// A transport's hold on one slot: its reply delivered once, or the slot
// released when the transport drops the request unanswered.
class AwaitedDelivery {
 public:
  AwaitedDelivery(std::shared_ptr<AwaitedReplies> replies, std::uint64_t slot)
      : replies_(std::move(replies)), slot_(slot) {}
  AwaitedDelivery(AwaitedDelivery&& other) noexcept
      : replies_(std::move(other.replies_)), slot_(other.slot_) {}
  AwaitedDelivery& operator=(AwaitedDelivery&&) = delete;
  ~AwaitedDelivery() {
    if (replies_) replies_->release(slot_);
  }

  void deliver(PostResult result) {
    if (!replies_) return;
    std::exchange(replies_, nullptr)->deliver(slot_, std::move(result));
  }

 private:
  std::shared_ptr<AwaitedReplies> replies_;
  std::uint64_t slot_;
};

// The awaited replies of `context`, closed when it shuts down.
std::shared_ptr<AwaitedReplies> awaited_replies_of(boost::asio::execution_context& context);

}  // namespace service_client
