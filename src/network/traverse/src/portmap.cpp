/*
 * Starts a named thread that logs one line saying port mapping is skipped, gives up its share of
 * the cancel flag and ends.
 */
#include "qorvat/network/traverse/portmap.hpp"

#include "base/thread.hpp"
#include "logging/log.hpp"

namespace qorvat::network::traverse {

void portmap_no_gateway_log(std::shared_ptr<std::atomic<bool>> cancel, std::uint16_t) {
  logging::log_record(logging::Level::info,
                      "PORTMAP: no default gateway to ask (cellular, or no route) \u2014 skipping");
  // Drops only this thread's reference; the caller's own copy stays valid.
  cancel.reset();
}

std::thread spawn_portmap(std::shared_ptr<std::atomic<bool>> cancel, std::uint16_t udp_port) {
  return base::spawn_named(kPortmapThreadName, [cancel = std::move(cancel), udp_port]() mutable {
    portmap_no_gateway_log(std::move(cancel), udp_port);
  });
}

}  // namespace qorvat::network::traverse
