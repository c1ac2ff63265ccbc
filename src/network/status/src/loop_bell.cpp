#include "qorvat/network/status/loop_bell.hpp"

#include <optional>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace qorvat::network::status {

void LoopBell::ring() {
  std::lock_guard lock(mu_);
  rung_ = true;
  if (waiter_) std::exchange(waiter_, {})();
}

boost::asio::awaitable<void> LoopBell::wait(boost::asio::io_context& io, timer::Timers& timers,
                                            std::chrono::nanoseconds limit) {
  return boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
      [this, &io, &timers, limit](auto handler) {
        // The timer and the bell both end the wait; whichever comes first on
        // the io thread resumes it and takes the ring. Only the timer owns the
        // waiting coroutine: the bell holds it weakly, so a loop dropped while
        // it waits leaves nothing behind.
        using Handler = decltype(handler);
        using Slot = std::optional<Handler>;
        auto slot = std::make_shared<Slot>(std::move(handler));
        auto resume = [this](const std::shared_ptr<Slot>& s) {
          if (!*s) return;
          {
            std::lock_guard lock(mu_);
            rung_ = false;
            waiter_ = nullptr;
          }
          Handler h = std::move(**s);
          s->reset();
          std::move(h)();
        };
        std::lock_guard lock(mu_);
        if (rung_) {
          boost::asio::post(io, [resume, slot] { resume(slot); });
          return;
        }
        std::weak_ptr<timer::Timer> timer = timers.start(limit, [resume, slot] { resume(slot); });
        waiter_ = [&io, resume, timer, weak = std::weak_ptr<Slot>(slot)] {
          boost::asio::post(io, [resume, timer, weak] {
            auto s = weak.lock();
            if (!s) return;
            if (auto t = timer.lock()) t->cancel();
            resume(s);
          });
        };
      },
      boost::asio::use_awaitable);
}

}  // namespace qorvat::network::status
