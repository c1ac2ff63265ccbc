#pragma once
// The connectivity poller: every 15 to 30 seconds it asks the discovery
// service's status endpoint (GET "/status", 5-second limit) whether the service
// can be reached, and tells the UI thread when the answer changes: a log line
// "Connectivity: ZEMK {} (GET /status)", the flag over the connectivity channel
// (true = online) and the event code 1 (online) or 0 (offline). The first poll
// is always reported. Only a status of 200 to 299 counts as online.

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <thread>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/event_wake.hpp"
#include "service_client/zemk_calls.hpp"

namespace qorvat::network::traverse {

inline constexpr std::chrono::milliseconds kStatusPollTimeout{5'000};
inline constexpr std::uint32_t kOnlineEvent = 1;
inline constexpr std::uint32_t kOfflineEvent = 0;
inline constexpr const char* kStatusPollThreadName = "status-poll";

// What the poller's thread takes when it starts.
struct PollerContext {
  base::Sender<bool> online_tx;
  base::EventWake event_proxy;  // null: no loop to wake
  // Builds the poller's HTTP client once, at start; without one every poll is offline.
  service_client::TransportMaker make_client;
  base::Clock* clock = &base::system_clock();
  // Uniform 64-bit draws for the wait between polls; empty: the system's random source.
  std::function<std::uint64_t()> draw;
};

// The wait after a poll for a 64-bit draw: 30 s x (0.5 + 0.5u), u the draw's top
// 53 bits times 2^-53, truncated to whole nanoseconds; at least 15 s and less
// than 30 s for every draw.
std::chrono::nanoseconds status_poll_wait(std::uint64_t draw);

// The poller's body: polls until `stop` is requested (the program never asks).
void status_poll_thread(PollerContext ctx, std::stop_token stop = {});

// The running poller; stopping it (or dropping it) ends the thread after its
// current poll.
class StatusPoller {
 public:
  explicit StatusPoller(std::jthread thread) : thread_(std::move(thread)) {}
  void stop() { thread_.request_stop(); }

 private:
  std::jthread thread_;
};

// Starts the poller on its own thread with the program's client for one call.
StatusPoller start_status_poller(base::Sender<bool> online_tx, base::EventWake event_proxy,
                                 service_client::TransportMaker make_client);

}  // namespace qorvat::network::traverse
