#include "qorvat/app/lifecycle/network_startup.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "base/thread.hpp"
#include "logging/log.hpp"
#include "qorvat/network/handle_query/inbox_drain.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/tcp/tcp_receiver.hpp"
#include "qorvat/network/tcp/tcp_send.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/traverse/portmap.hpp"
#include "qorvat/network/traverse/reannounce.hpp"
#include "qorvat/network/zemk/bootstrap/bootstrap.hpp"
#include "qorvat/network/zemk/relay/relay.hpp"
#include "qorvat/network/zemk/relay/wss_pipe.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/lifecycle/session_vault.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
namespace status = network::status;

using logging::info;

std::string errno_text() { return std::error_code(errno, std::system_category()).message(); }

// The program's worker set-up: over the services' clients, when there are any.
std::optional<network::QueryWorkerEnv> program_lookup_env(AppState& app) {
  const std::shared_ptr<services::Services>& services = app.services;
  auto clients = services->service_clients();
  const zemk::DeviceSigner* keys = services->device_keys();
  if (!clients || keys == nullptr) return std::nullopt;
  network::QueryWorkerEnv env;
  const auto endpoint = clients->endpoint([] { return network::process_time_base().now_ticks(); });
  env.lookup = network::LookupEnv{endpoint, &clients->process_runtime(), &services->clock(),
                                  network::memory_hard_handle_hash()};
  env.bootstrap = network::zemk::BootstrapEnv{endpoint,
                                              env.lookup.runtime,
                                              &network::process_time_base(),
                                              app.lookup.local_ip.get(),
                                              &services->clock(),
                                              static_cast<const qxd::DeviceKeys*>(keys)};
  env.services = services.get();
  env.keys = *keys;
  env.device_id = vault_device_id(app);
  return env;
}

// The query and search workers on the bound port.
void start_handle_query(AppState& app) {
  auto env = app.lookup_env ? app.lookup_env() : program_lookup_env(app);
  if (!env) return;
  app.lookup.services = app.services;
  try {
    app.lookup.query = std::make_unique<network::HandleQuery>(std::move(*env), app.lookup.socket->share(), app.peer_port);
  } catch (const std::system_error&) {
    base::fatal("failed to spawn thread");
  }
}

std::optional<std::uint16_t> local_port(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return std::nullopt;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(ss).sin_port);
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(ss).sin6_port);
  return std::nullopt;
}

// The TCP receiver on the loop's listener, closed when the loop lets it go.
std::shared_ptr<void> start_tcp_receiver(const status::LoopHandles& h, std::shared_ptr<status::TcpAcceptor> listener) {
  auto receiver = network::tcp::tcp_receiver_task(h.io, std::move(*listener), h.tables.gate_tables(), h.status,
                                                  h.timers);
  return std::shared_ptr<void>(receiver.get(), [receiver](void*) { receiver->close(); });
}

// What the network thread is handed beyond the socket and its channels.
status::NetworkStart start_record(AppState& app, const zemk::DeviceSigner& keys) {
  const std::shared_ptr<services::Services>& services = app.services;
  status::NetworkStart start(keys.ed25519());
  start.status.wake =
      status::wake_handle_from([post = app.loop_post] { return post && post(status::kNetworkWakeCode); });
  start.tables.peers = app.peer_store;
  start.tables.own_key = keys.ed25519_public_key();
  start.tables.local_ip = app.lookup.local_ip;
  start.local_ip = start.tables.local_ip->local_ip();
  start.tables.build_description = app.build_description;
  start.tables.profile = services->profile_slots();
  const services::DeviceTables& devices = services->device_tables();
  start.tables.contact_pubkeys = devices.known_devices;
  // The frame gate reads the clock our peers' frames are stamped by, ours.
  start.tables.guard = std::make_shared<status::FrameGuard>(&services->clock());
  start.tables.pong_seal_keys = devices.pong_seal_keys;
  start.tables.siblings = devices.siblings;
  const services::NetworkTables& tables = services->network_tables();
  start.tables.rosters = tables.rosters;
  start.tables.sync_rows = tables.sync_rows;
  start.tables.fleet_tip = tables.fleet_tip;
  start.tables.locked_out = tables.locked_out;
  start.tables.media = tables.media;
  start.tables.lan_identity = tables.lan_identity;
  start.reflexive_probes = app.reflexive_wanted;
  start.tables.interface_changed = app.reflexive_forgotten;
  start.tables.reaimed_peer = app.reciprocal_push;
  start.outgoing = services->outgoing_datagrams();
  start.device_keys = [services] { return static_cast<const qxd::DeviceKeys*>(services->device_keys()); };
  start.tcp_send = [](const status::LoopHandles& h, base::Bytes frame, const network::SocketAddr& to) {
    network::tcp::tcp_send_with_timeout(h.io, h.timers, std::move(frame), to);
  };
  start.relay.device_keys = services->device_keys_handle();
  start.pipe_retry = services->relay_pipe_retry();
  auto tasks = std::make_shared<status::StandardReceiveTasks>();
  tasks->relay_pipe_live = services->relay_pipe_live();
  tasks->tcp_receiver = start_tcp_receiver;
  if (auto clients = services->service_clients()) {
    start.relay.relay = std::make_shared<network::zemk::ServiceRelay>(
        network::zemk::RelayEndpoint{clients->endpoint(), services->locked_out_devices()});
    tasks->pipe_connector = [clients, device = keys.ed25519()](const status::LoopHandles& h)
        -> std::shared_ptr<network::zemk::PipeConnector> {
      auto connector = network::zemk::make_wss_pipe_connector(h.io, clients->config(), device, h.clock);
      if (connector) return *connector;
      info("RELAY: pipe unavailable: {}", {LogValue::of_text(connector.error())});
      return nullptr;
    };
  }
  start.tasks = std::move(tasks);
  return start;
}

// The socket's port, non-blocking, then the thread. A failure before
// the thread starts leaves the application without a network thread.
void start_network_thread(AppState& app) {
  const std::shared_ptr<base::UniqueFd> shared = app.lookup.socket->share();
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) base::fatal("device_keypair set above");
  auto failed = [](std::string why) {
    info("UI: status checker failed to start: {}", {LogValue::of_text(std::move(why))});
  };
  // The thread's own reference: a second descriptor of the same socket.
  base::UniqueFd socket(shared ? ::fcntl(shared->get(), F_DUPFD_CLOEXEC, 0) : -1);
  if (!socket) return failed("Failed to share the socket: " + errno_text());
  const auto port = local_port(socket.get());
  if (!port) return failed("Failed to get local addr: " + errno_text());
  info("Status: Using socket on port {}", {LogValue::of_unsigned(*port)});
  const int flags = ::fcntl(socket.get(), F_GETFL);
  if (flags < 0 || ::fcntl(socket.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return failed("Failed to set non-blocking: " + errno_text());
  }
  status::NetworkStart start = start_record(app, *keys);
  std::optional<status::NetworkThread> thread;
  try {
    thread.emplace(app.network_starter ? app.network_starter(std::move(start), std::move(socket))
                                       : status::start_network_thread(std::move(start), std::move(socket)));
  } catch (const std::system_error&) {
    base::fatal("Failed to spawn network thread");
  }
  info("UI: status checker started (presence + CLUTCH)");
  app.network_requests.emplace(std::move(thread->requests));
  app.network_events.emplace(std::move(thread->events));
  app.network_thread = JoinedThread(std::move(thread->thread));
}

// The identity is this session's handle hash, else the one recorded
// at attestation; without it, or without the service's clients, no drain.
void start_inbox_drain(AppState& app) {
  std::optional<network::Key32> identity;
  if (app.live_session) {
    identity.emplace();
    std::copy_n(app.live_session->parts[kHandleHashPart].span().begin(), 32, identity->begin());
  } else if (app.lookup.query) {
    identity = app.lookup.query->handle_proof();
  }
  const zemk::DeviceSigner* keys = app.services->device_keys();
  auto clients = app.services->service_clients();
  if (!identity || keys == nullptr || !clients || !app.worker_channels) return;
  std::function<void()> body = [tx = app.worker_channels->inbox.tx, id = *identity, signer = *keys,
                                endpoint = clients->endpoint([] { return network::process_time_base().now_ticks(); }),
                                clients, services = app.services]() mutable {
    network::inbox_drain_main(std::move(tx), id, std::move(signer), std::move(endpoint), services->clock());
  };
  if (!app.thread_starter("", std::move(body))) base::fatal("failed to spawn thread");
}

}  // namespace

namespace {

void start_reseed(AppState& app, const std::shared_ptr<std::atomic<bool>>& running) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  const std::optional<network::Key32> identity = identity_handle_proof(app);
  const bool unlocked = app.live_session.has_value();
  const bool bound = app.lookup.query != nullptr;
  if (keys == nullptr || !identity || !unlocked || !bound) {
    info("TRAVERSE: cannot re-ask ZEMK \u2014 missing {}{}{}{}",
         {LogValue::of_text(keys == nullptr ? "device keypair " : ""), LogValue::of_text(identity ? "" : "handle proof "),
          LogValue::of_text(unlocked ? "" : "session "), LogValue::of_text(bound ? "" : "socket port ")});
    return;
  }
  auto env = app.lookup_env ? app.lookup_env() : program_lookup_env(app);
  if (!env) return;
  // One at a time: a change while a reseed runs is seen by that reseed.
  if (running->exchange(true)) return;
  network::Key32 party_seed{};
  const auto seed_part = app.live_session->parts[kIdentitySeedPart].span();
  std::copy(seed_part.begin(), seed_part.end(), party_seed.begin());
  auto ctx = std::make_shared<network::traverse::ReannounceContext>();
  ctx->bootstrap = std::make_shared<network::zemk::ServiceBootstrap>(env->bootstrap, party_seed, *identity);
  ctx->identity_secret = base::Secret<32>(keys->ed25519().seed());
  ctx->udp_port = app.lookup.query->port();
  ctx->event_proxy = app.event_wake;
  ctx->observed = network::traverse::reseed_observed_slot();
  ctx->clock = &app.services->clock();
  info("TRAVERSE: re-asking ZEMK for our public address (interface change or LAN move)");
  std::function<void()> body = [ctx, running] {
    network::traverse::traverse_reannounce_thread(*ctx);
    running->store(false);
  };
  if (!app.thread_starter(network::traverse::kReannounceThreadName, std::move(body))) running->store(false);
}

}  // namespace

std::function<void(AppState&)> reflexive_reseed_starter() {
  return [running = std::make_shared<std::atomic<bool>>(false)](AppState& app) { start_reseed(app, running); };
}

void spawn_reflexive_reseed(AppState& app) {
  if (app.follow_up_seams.reflexive_reseed) app.follow_up_seams.reflexive_reseed(app);
}

void spawn_portmap_probe(AppState& app) {
  if (!app.lookup.query) return;
  const std::uint16_t port = app.lookup.query->port();
  if (app.portmap_cancel) {
    app.portmap_cancel->store(true);
    app.portmap_cancel.reset();
  }
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread t = app.portmap_starter ? app.portmap_starter(cancel, port) : network::traverse::spawn_portmap(cancel, port);
    app.portmap_thread = JoinedThread(std::move(t));
    app.portmap_cancel = std::move(cancel);
  } catch (const std::system_error&) {
    // Without the probe the port simply stays unmapped.
  }
}

void request_clock_consensus(base::Sender<ClockVerdict> verdicts, const base::EventWake& wake) {
  (void)verdicts.send(std::unexpected(std::string(kNoVorskTime)));
  base::post_event(wake, status::kNetworkWakeCode);
}

void start_network(AppState& app) {
  auto bound = app.peer_port_binder ? app.peer_port_binder() : status::bind_peer_port();
  if (!bound) base::fatal(bound.error());
  app.peer_port = bound->port;
  app.lookup.local_ip = std::make_shared<network::SystemLocalIp>();
  {
    std::lock_guard lock(app.lookup.socket->mu);
    app.lookup.socket->socket = std::make_shared<base::UniqueFd>(std::move(bound->socket));
  }
  start_handle_query(app);

  app.peer_store = std::make_shared<network::zemk::PeerStore>(network::process_time_base());
  if (app.lookup.query) app.lookup.query->set_peer_store(app.peer_store);
  WorkerChannels& channels = app.worker_channels.emplace();
  request_clock_consensus(channels.clock_verdicts.tx, app.event_wake);
  start_inbox_drain(app);
  start_network_thread(app);
  spawn_portmap_probe(app);
}

}  // namespace qorvat::app
