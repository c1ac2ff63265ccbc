/*
 * Runs wake-ups on an io_context in two ways. The real start gives each callback to a steady
 * timer, which its own handler keeps alive. The manual one only queues an entry; advance moves the
 * clock, posts the due entries and forgets them, and their callbacks run when the io_context next
 * runs.
 */
#include "qorvat/network/timer/timers.hpp"

#include <algorithm>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

namespace qorvat::network::timer {

namespace {

class AsioTimer final : public Timer {
 public:
  explicit AsioTimer(boost::asio::io_context& io) : timer_(io) {}
  void cancel() override {
    // An expired wait may already be queued with a success code, which timer_.cancel() cannot
    // recall, so the handler checks this flag as well.
    cancelled_ = true;
    timer_.cancel();
  }
  boost::asio::steady_timer timer_;
  bool cancelled_ = false;
};

}  // namespace

std::shared_ptr<Timer> AsioTimers::start(std::chrono::nanoseconds after, std::function<void()> fire) {
  auto t = std::make_shared<AsioTimer>(io_);
  t->timer_.expires_after(after);
  t->timer_.async_wait([t, fire = std::move(fire)](const boost::system::error_code& ec) {
    if (!ec && !t->cancelled_) fire();
  });
  return t;
}

struct ManualTimers::Entry final : Timer {
  base::Clock::Monotonic due;
  std::function<void()> fire;
  bool done = false;
  void cancel() override {
    done = true;
    fire = nullptr;
  }
};

std::shared_ptr<Timer> ManualTimers::start(std::chrono::nanoseconds after, std::function<void()> fire) {
  auto e = std::make_shared<Entry>();
  e->due = clock_.monotonic_now() + after;
  e->fire = std::move(fire);
  entries_.push_back(e);
  asked_.push_back(after);
  return e;
}

void ManualTimers::advance(std::chrono::nanoseconds d) {
  clock_.advance(d);
  const auto now = clock_.monotonic_now();
  std::erase_if(entries_, [](const auto& e) { return e->done; });
  // Being stable, the sort keeps entries due at the same instant in the order they were started.
  std::stable_sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a->due < b->due; });
  for (auto& e : entries_) {
    if (e->due > now) break;
    // Posting instead of calling means a callback that starts another wake-up cannot grow entries_
    // during this loop.
    e->done = true;
    // Cancelled between now and the post: the entry's function is gone by then.
    boost::asio::post(io_, [e] {
      if (e->fire) std::exchange(e->fire, nullptr)();
    });
  }
  std::erase_if(entries_, [](const auto& e) { return e->done; });
}

std::size_t ManualTimers::pending() const {
  // Cancelled entries stay in the list until the next advance, so they are skipped here.
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->done; }));
}

}  // namespace qorvat::network::timer
