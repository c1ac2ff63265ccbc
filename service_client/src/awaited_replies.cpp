#include "service_client/awaited_replies.hpp"

namespace service_client {

namespace {

// Lives in the context's service registry: a context shuts its services down
// newest first, so this closes while the context's scheduler still takes posts.
class AwaitedRepliesService final : public boost::asio::execution_context::service {
 public:
  static boost::asio::execution_context::id id;

  explicit AwaitedRepliesService(boost::asio::execution_context& context)
      : service(context), replies(std::make_shared<AwaitedReplies>()) {}

  std::shared_ptr<AwaitedReplies> replies;

 private:
  void shutdown() override { replies->close(); }
};

boost::asio::execution_context::id AwaitedRepliesService::id;

}  // namespace

std::optional<std::uint64_t> AwaitedReplies::hold(Resume resume) {
  std::lock_guard lock(mu_);
  if (closed_) return std::nullopt;
  const std::uint64_t slot = next_++;
  held_.emplace(slot, std::move(resume));
  return slot;
}

// The resume runs and is destroyed under the lock: while the lock is held and
// the replies are open, the context has not passed its shutdown.
void AwaitedReplies::deliver(std::uint64_t slot, PostResult result) {
  std::lock_guard lock(mu_);
  const auto at = held_.find(slot);
  if (at == held_.end()) return;
  Resume resume = std::move(at->second);
  held_.erase(at);
  resume(std::move(result));
}

void AwaitedReplies::release(std::uint64_t slot) {
  std::lock_guard lock(mu_);
  held_.erase(slot);
}

void AwaitedReplies::close() {
  std::unordered_map<std::uint64_t, Resume> taken;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    taken.swap(held_);
  }
  // Called from the context's shutdown, which is alive until it returns.
  taken.clear();
}

std::shared_ptr<AwaitedReplies> awaited_replies_of(boost::asio::execution_context& context) {
  return boost::asio::use_service<AwaitedRepliesService>(context).replies;
}

}  // namespace service_client
