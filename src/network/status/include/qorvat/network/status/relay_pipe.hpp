#pragma once
// The relay pipe: the device's WebSocket to the discovery service, kept open
// for the frames other devices relay to it. It connects (again 5 s after a
// teardown; after failed connects the wait doubles from 5 s up to 5 minutes,
// back to 5 s on a connection or when the retry signal is raised, which also
// ends a wait at once; the first failure is logged, then one line per longer
// wait), pings at once and then every 45 s (a late tick is not
// made up by a burst), gives a connection up when nothing at all was heard for
// 120 s at a tick, checks every binary message as a relay envelope a contact's
// device or a device a group lists signed for this device not long ago, and hands the inner frame with
// that key to the UDP receive task through the inject queue, waiting at most
// 5 s for room. While it waits for room it reads nothing and
// sends no ping. A closed inject queue ends it quietly. The live flag is true
// exactly while a connection is open. Every wait is on the Timers seam.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/network/status/inject_queue.hpp"
#include "qorvat/network/status/shared_lists.hpp"
#include "qorvat/network/timer/timers.hpp"
#include "qorvat/network/zemk/relay/pipe_connection.hpp"

namespace qorvat::network::status {

inline constexpr std::chrono::seconds kPipePingPeriod{45};
inline constexpr std::chrono::seconds kPipeSilenceLimit{120};
inline constexpr std::chrono::seconds kPipeRetryDelay{5};
inline constexpr std::chrono::seconds kPipeRetryCap{300};
inline constexpr std::chrono::seconds kPipeInjectWait{5};

// Tells the relay pipe to try again at once with its shortest wait (the network
// changed, or the service answers again). Raised from any thread; the pipe
// that listens runs its answer on its own thread.
class RelayPipeRetry {
 public:
  void raise();
  // The listener, called on each raise until it is replaced or dropped.
  void listen(std::function<void()> on_raise);
  void stop_listening();

 private:
  std::mutex mu_;
  std::function<void()> on_raise_;
};

struct RelayPipeStart {
  std::string device_hex;  // this device's key, 64 lower-case hex digits
  std::shared_ptr<RelayInjectQueue> inject;
  std::shared_ptr<zemk::PipeConnector> connector;
  std::shared_ptr<std::atomic<bool>> live;  // the process's relay-pipe-live flag
  // An envelope counts only when one of these devices signed it (none: no envelope counts).
  std::shared_ptr<const ContactKeys> contacts;
  base::Clock* clock = &base::system_clock();  // for the envelope's freshness
  std::shared_ptr<RelayPipeRetry> retry;    // none: only the pipe's own waits
  // An envelope also counts when a group lists the device that signed it.
  std::shared_ptr<const GroupRosterRegistry> rosters;
};

class RelayPipe : public std::enable_shared_from_this<RelayPipe> {
 public:
  // Logs the start line and connects. The task lives while the returned handle
  // does (its callbacks hold it weakly).
  static std::shared_ptr<RelayPipe> spawn(boost::asio::io_context& io, timer::Timers& timers, RelayPipeStart start);
  ~RelayPipe();

  // The inject queue was closed: nothing more will happen.
  bool ended() const { return ended_; }

  RelayPipe(boost::asio::io_context& io, timer::Timers& timers, RelayPipeStart start);

 private:
  using Gen = std::uint64_t;
  template <class F>
  auto guarded(F f);

  void connect();
  void retry_now();
  void on_connected(std::expected<std::shared_ptr<zemk::PipeConnection>, std::string> result);
  void read_next();
  void on_item(zemk::PipeItem item);
  void handle_item(zemk::PipeItem item);
  void open_envelope(const base::Bytes& message);
  void on_room();
  void on_inject_timeout();
  void start_tick(std::chrono::nanoseconds after);
  void handle_tick();
  void on_pinged(std::expected<void, std::string> result);
  void after_turn();
  void teardown();
  void end_task();
  void set_live(bool live);

  boost::asio::io_context& io_;
  timer::Timers& timers_;
  RelayPipeStart start_;
  Key32 own_key_{};  // from the device id text

  Gen gen_ = 0;  // callbacks of an older connection or wait are ignored
  std::shared_ptr<zemk::PipeConnection> conn_;
  base::Clock::Monotonic last_heard_{};
  bool busy_ = false;  // a ping or an inject wait is in progress
  bool pending_tick_ = false;
  std::optional<zemk::PipeItem> pending_item_;
  std::shared_ptr<timer::Timer> tick_timer_, inject_timer_, retry_timer_;
  // The frame waiting for room, with what its lines name.
  struct Waiting {
    RelayedFrame frame;
    std::size_t envelope_bytes = 0;
    std::string sender;
  };
  std::optional<Waiting> waiting_;
  bool ended_ = false;
  // The wait before the next connect after a failed one; doubles up to the cap.
  std::chrono::seconds retry_delay_ = kPipeRetryDelay;
  bool failure_logged_ = false;
  std::chrono::seconds logged_wait_{0};
};

}  // namespace qorvat::network::status
