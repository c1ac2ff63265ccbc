#pragma once
// The periodic network duties: once per drain call (timed as "wave_drought"),
// in this order, each acting only when its condition holds:
//   1. replication: files friends' conversations show and this device lacks
//      are found and put on the fetch table;
//   2. the fetch watch: an unanswered ask is repeated every 20 s, eight times
//      at most, then let go;
//   3. pigeons: spools an earlier run left are resumed once, stalled ones
//      prodded every 20 s, eight times at most, then given up;
//   4. our address: a fresh observation from the discovery service, or a call
//      peer's request, pushes it to a device at once;
//   5. the call: no authenticated media for 5 s reconnects (a probe every
//      2 s), for 30 s ends the call.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "qorvat/conversation/control_value.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/drain_notices.hpp"
#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

struct AppState;

// The call's operations the drought watch uses; empty ones are left out,
// except that an empty `end_wave` still tears the call down.
struct DroughtSeams {
  // The device's ranked candidate addresses, highest rank first.
  std::function<std::vector<network::SocketAddr>(AppState&, std::size_t contact, const DrainKey& device,
                                                 const std::optional<network::Ipv4Octets>& local_ip)>
      wave_peer_candidates;
  // Records the call control in the contact's conversation and sends it.
  std::function<void(AppState&, std::size_t contact, const conversation::ControlValue&, std::int64_t now)>
      send_wave_control;
  // Ends the current call with `code`, recording it.
  std::function<void(AppState&, std::uint8_t code)> end_wave;
};

// The end code of a call dropped for lack of media.
inline constexpr std::uint8_t kWaveDropCode = 5;

struct NetworkDutyFields {
  // The rows over all conversations at the last check.
  std::uint64_t replication_rows_seen = 0;
  // A one-shot request for a replication scan.
  bool replication_forced = false;
  // The spools of an earlier run were resumed (once per process).
  bool pigeon_resume_done = false;
  // Our address goes to this device on the next call.
  std::optional<DrainKey> pending_address_push;
  // Set by the receive task when the live call's peer pushed us a new address
  // (shared with the network thread); taken here.
  std::shared_ptr<network::status::ReaimedPeerNotice> reciprocal_push =
      std::make_shared<network::status::ReaimedPeerNotice>();
  DroughtSeams drought_seams;
};

// The five duties in their order. UI thread.
void periodic_network_duties(AppState& app, StatusCall& call);

// Each duty on its own, in the order above.
void replication_duties(AppState& app);
void fetch_watch(AppState& app);
void pigeon_duties(AppState& app, StatusCall& call);
void address_duties(AppState& app);
void call_drought_watch(AppState& app, StatusCall& call);

// Ends the current call with `code`: the seam when set, else the call's media
// torn down and the call dropped.
void end_current_wave(AppState& app, std::uint8_t code);

}  // namespace qorvat::app
