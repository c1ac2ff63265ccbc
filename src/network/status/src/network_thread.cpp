// The thread "network-status": its runtime, the command loop on it, and its start.

#include <exception>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>

#include "base/fatal.hpp"
#include "base/thread.hpp"
#include "logging/log.hpp"
#include "qorvat/network/status/command_loop.hpp"

namespace qorvat::network::status {

namespace {
constexpr std::size_t kRelayThreads = 2;
}  // namespace

void network_thread_main(NetworkStart start, NetworkRequestReceivers requests) {
  logging::log_record(logging::Level::info, "Status: Background thread started");
  std::optional<boost::asio::io_context> io;
  try {
    io.emplace(1);
  } catch (const std::exception& e) {
    base::fatal(std::string("Failed to create the async runtime for StatusChecker: ") + e.what());
  }
  // Relay requests are signed beside the loop, never on its thread.
  std::optional<boost::asio::thread_pool> relay_pool;
  if (!start.relay.blocking) {
    relay_pool.emplace(kRelayThreads);
    start.relay.blocking = relay_pool->get_executor();
  }
  boost::asio::co_spawn(*io, network_command_loop(*io, std::move(start), std::move(requests)),
                        [&io](std::exception_ptr error) {
                          if (error) {
                            try {
                              std::rethrow_exception(error);
                            } catch (const std::exception& e) {
                              base::fatal(std::string("network command loop: ") + e.what());
                            } catch (...) {
                              base::fatal("network command loop: unknown exception");
                            }
                          }
                          io->stop();
                        });
  io->run();
  // The relay tasks hold work on the loop's executor: the pool's threads end,
  // and the tasks left undone go, while the loop still exists.
  if (relay_pool) {
    relay_pool->stop();
    relay_pool->join();
    relay_pool.reset();
  }
  io.reset();
}

NetworkThread start_network_thread(NetworkStart start, base::UniqueFd socket) {
  return start_network_thread(std::move(start), std::make_shared<FdPeerSocket>(std::move(socket)));
}

NetworkThread start_network_thread(NetworkStart start, std::shared_ptr<PeerSocket> socket) {
  auto [events, events_rx] = status_channel();
  // Each request rings the loop's bell: the idle loop takes it at once, not at its next second.
  auto [senders, receivers] = network_request_channels(start.bell);
  events.wake = std::move(start.status.wake);
  start.status = std::move(events);
  start.socket = std::move(socket);
  std::thread thread = base::spawn_named(
      "network-status", [start = std::move(start), receivers = std::move(receivers)]() mutable {
        network_thread_main(std::move(start), std::move(receivers));
      });
  return NetworkThread{std::move(senders), std::move(events_rx), std::move(thread)};
}

}  // namespace qorvat::network::status
