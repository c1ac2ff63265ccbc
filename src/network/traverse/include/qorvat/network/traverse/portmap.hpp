#pragma once
// The port-mapping thread: there is no gateway to ask, so it writes one line
// ("PORTMAP: no default gateway to ask (cellular, or no route) — skipping")
// and ends. It asks no gateway and creates no mapping.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace qorvat::network::traverse {

inline constexpr const char* kPortmapThreadName = "portmap";

// The thread's body: writes its line and releases its share of the cancel flag.
void portmap_no_gateway_log(std::shared_ptr<std::atomic<bool>> cancel, std::uint16_t udp_port);

// Starts the body on a thread of its own named "portmap".
std::thread spawn_portmap(std::shared_ptr<std::atomic<bool>> cancel, std::uint16_t udp_port);

}  // namespace qorvat::network::traverse
