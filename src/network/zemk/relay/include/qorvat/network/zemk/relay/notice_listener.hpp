#pragma once
// Listeners on the service's notice WebSocket: each keeps one connection open
// (nothing is sent on it; the notices of every handle arrive) and wakes its
// owner for the notices of the handle it watches. Each pass waits for the next
// message or a 5 s timer; the timer's pass ends the listener once the cancel
// flag is set, so a cancelled listener closes within 5 s even without traffic.
// It also ends when the connection cannot be opened, ends or fails (a message
// past the connector's bound is a failure); it never reconnects, its owner
// polls on. Wakes into a closed channel are ignored.

#include <array>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <functional>
#include <memory>

#include <boost/asio/io_context.hpp>

#include "base/channel.hpp"
#include "qorvat/network/timer/timers.hpp"
#include "qorvat/network/zemk/relay/pair_event.hpp"
#include "qorvat/network/zemk/relay/pipe_connection.hpp"
#include "zemk/fleet_join.hpp"

namespace qorvat::network::zemk {

inline constexpr std::chrono::seconds kNoticePass{5};

struct NoticeListenerState {
  base::Sender<::zemk::NoticeWake> wake;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::array<std::uint8_t, 32> hp{};
};

// What a listener needs of its runtime: where it runs (any number of threads;
// the listener keeps to a strand of its own), how it connects, and its timers.
struct NoticeRuntime {
  boost::asio::io_context* io = nullptr;
  std::shared_ptr<PipeConnector> connector;
  std::shared_ptr<timer::Timers> timers;
};

// Wakes on every notice for the watched handle, whatever its kind. `ended`,
// when given, runs once as the listener ends (after the connection is closed
// and the wake released).
void join_notice_listener(const NoticeRuntime& runtime, NoticeListenerState state, std::function<void()> ended = {});
// Wakes only on "request" notices for the watched handle.
void request_notice_listener(const NoticeRuntime& runtime, NoticeListenerState state,
                             std::function<void()> ended = {});

// Hands every notice, whatever its handle and kind, to `notice` (on a runtime
// thread), until `cancel` is set or the connection ends.
void notice_feed_listener(const NoticeRuntime& runtime, std::shared_ptr<std::atomic<bool>> cancel,
                          std::function<void(const PairEvent&)> notice, std::function<void()> ended = {});

// The request watcher's notices from the service: each watch is one request
// listener; dropping the watch's handle sets its cancel flag, and the listener
// releases the wake within one pass.
std::shared_ptr<::zemk::BindNotices> make_bind_notices(NoticeRuntime runtime);

}  // namespace qorvat::network::zemk
