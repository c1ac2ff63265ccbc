// The network side of init: the port in the INIT line, the start record the
// network thread gets, the first clock verdict, the peer store handed to the
// handle query, and a start that fails before the thread.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "app_testing.hpp"
#include "base/encoding.hpp"
#include "qorvat/startup/build_info.hpp"
#include "qorvat/app/lifecycle/network_startup.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

// Runs the whole of init without a live network thread: the starter set here keeps the start
// record and the socket's port, and answers with an empty std::thread. Tests then compare what was
// handed over with what the app holds. A test that needs another starter replaces this one before
// calling init.
class NetworkStartup : public testing::NetworkAppTest {
 protected:
  void SetUp() override {
    NetworkAppTest::SetUp();
    app->network_starter = [this](network::status::NetworkStart start, base::UniqueFd socket) {
      started.emplace(std::move(start));
      // The port has to be read here, since the socket is a by-value parameter and closes once the
      // starter is done with it.
      socket_port = local_port_of(socket.get());
      auto [senders, receivers] = network::status::network_request_channels();
      auto [events, events_rx] = network::status::status_channel();
      // Keeping the sender holds the event channel open after the starter returns and lets a test
      // post events in the thread's place.
      kept_events.emplace(std::move(events));
      return network::status::NetworkThread{std::move(senders), std::move(events_rx), std::thread()};
    };
  }
  static std::optional<std::uint16_t> local_port_of(int fd) {
    // FdPeerSocket takes ownership of the descriptor it is given, so it gets a duplicate; closing
    // that one leaves the caller's descriptor open.
    return network::status::FdPeerSocket(base::UniqueFd(::dup(fd))).local_port();
  }
  static std::vector<std::string> texts() {
    // Flushing first brings lines still queued in the logger into what is read.
    logging::flush_log();
    return logging::read_log_texts();
  }
  static std::vector<std::string> lines_starting(std::string_view prefix) {
    return testing::log_lines_starting(prefix);
  }

  // Stays empty unless init called the starter, which is how tests tell that a start was
  // attempted.
  std::optional<network::status::NetworkStart> started;
  std::optional<std::uint16_t> socket_port;
  std::optional<network::status::StatusSender> kept_events;
};

TEST_F(NetworkStartup, TheNetworkThreadGetsTheSocketAndEverythingItsStartRecordNeeds) {
  auto clients = std::make_shared<service_client::ServiceClients>();
  // The clients must be in place before init, which builds the relay, the pipe connector and the
  // handle query from them.
  app->services->set_service_clients(clients);
  app->build_description = startup::build_description();
  app->init(ctx);

  ASSERT_NE(app->peer_port, 0);
  ASSERT_TRUE(started);
  EXPECT_EQ(socket_port, app->peer_port);
  const std::string port = std::to_string(app->peer_port);
  const auto lines = texts();
  // Gives a line's position, or lines.size() when it is missing. The three comparisons form a
  // chain that ends below the size, so together they prove presence as well as order: with 10
  // lines, a missing last line gives 10, and 10 < 10 fails.
  auto at = [&](std::string_view line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  EXPECT_LT(at("Network: Using port " + port + " for all traffic"), at("Status: Using socket on port " + port));
  EXPECT_LT(at("Status: Using socket on port " + port), at("UI: status checker started (presence + CLUTCH)"));
  EXPECT_LT(at("UI: status checker started (presence + CLUTCH)"), static_cast<std::ptrdiff_t>(lines.size()));
  const auto init = lines_starting("INIT:");
  ASSERT_EQ(init.size(), 1u);
  const auto key = app->services->device_keys()->ed25519_public_key();
  // The key is shortened to its first 4 bytes, which print as 8 hex digits.
  EXPECT_EQ(init[0], "INIT: device key " + base::to_hex(base::ByteView(key).first(4)) + ", port " + port +
                         ", device vault unavailable, session: none, Launch screen");

  const network::status::NetworkStart& s = *started;
  EXPECT_EQ(s.identity.public_key(), key);
  EXPECT_EQ(s.tables.own_key, key);
  EXPECT_EQ(s.tables.peers, app->peer_store);
  EXPECT_EQ(s.tables.build_description, startup::build_description());
  EXPECT_EQ(s.outgoing, app->services->outgoing_datagrams());
  ASSERT_TRUE(s.device_keys);
  EXPECT_EQ(s.device_keys(), app->services->device_keys());
  EXPECT_EQ(s.relay.device_keys.get(), app->services->device_keys());
  EXPECT_TRUE(s.tcp_send);
  EXPECT_TRUE(s.relay.relay) << "a relay over the service's clients";
  // The record holds the tasks through a base type; the cast shows that init chose the standard
  // ones and opens their fields to the checks below.
  auto* tasks = dynamic_cast<network::status::StandardReceiveTasks*>(s.tasks.get());
  ASSERT_NE(tasks, nullptr);
  EXPECT_EQ(tasks->relay_pipe_live, app->services->relay_pipe_live());
  EXPECT_TRUE(tasks->pipe_connector);
  EXPECT_TRUE(tasks->tcp_receiver) << "the TCP receiver, not a listener kept open";
  EXPECT_TRUE(s.status.wake);
  EXPECT_EQ(s.pipe_retry, app->services->relay_pipe_retry());

  // The tables the thread reads are the ones the rest of the program fills.
  const services::NetworkTables& tables = app->services->network_tables();
  EXPECT_EQ(s.tables.rosters, tables.rosters);
  EXPECT_EQ(s.tables.sync_rows, tables.sync_rows);
  EXPECT_EQ(s.tables.fleet_tip, tables.fleet_tip);
  EXPECT_EQ(s.tables.locked_out, tables.locked_out);
  EXPECT_EQ(s.tables.media, tables.media);
  EXPECT_EQ(s.tables.lan_identity, tables.lan_identity);
  EXPECT_EQ(s.tables.lan_identity->get(), key) << "our beacons are known by the device key";

  EXPECT_TRUE(app->network_requests);
  EXPECT_TRUE(app->network_events);
  ASSERT_TRUE(app->lookup.query) << "the handle query over the service's clients";
  EXPECT_EQ(app->lookup.query->peer_store(), app->peer_store);
  EXPECT_EQ(app->lookup.query->port(), app->peer_port);
  EXPECT_EQ(app->lookup.services, app->services);
}

// Missing clients do not stop the start: the starter is still called, but with no relay and no
// pipe connector, and the lookup stays without a query.
TEST_F(NetworkStartup, WithoutTheServicesClientsThereIsNoRelayAndNoHandleQuery) {
  app->init(ctx);
  ASSERT_TRUE(started);
  EXPECT_FALSE(started->relay.relay);
  EXPECT_FALSE(app->lookup.query);
  auto* tasks = dynamic_cast<network::status::StandardReceiveTasks*>(started->tasks.get());
  ASSERT_NE(tasks, nullptr);
  EXPECT_FALSE(tasks->pipe_connector);
}

TEST_F(NetworkStartup, TheFirstClockVerdictIsThatThisPlatformHasNone) {
  app->init(ctx);
  ASSERT_TRUE(app->worker_channels);
  // try_recv does not wait, so the verdict must already be queued when init returns. The result
  // has two layers: the outer one says that a verdict came, the inner one that it is an error.
  auto verdict = app->worker_channels->clock_verdicts.rx.try_recv();
  ASSERT_TRUE(verdict);
  ASSERT_FALSE(*verdict);
  EXPECT_EQ(verdict->error(), "vorsk-time not available on this platform");
}

TEST_F(NetworkStartup, ASocketWithoutALocalAddressLeavesTheProgramWithoutANetworkThread) {
  // A pipe's read end is an open descriptor but no socket, so asking for its local address fails
  // even though the binder reports port 4383.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  // The descriptor passes to the UniqueFd made inside the call, so this binder is good for one
  // call only; a second would give the same descriptor two owners.
  app->peer_port_binder = [fd = fds[0]]() -> std::expected<network::status::BoundPeerPort, std::string> {
    return network::status::BoundPeerPort{base::UniqueFd(fd), 4383};
  };
  app->init(ctx);
  // An empty record shows that the failure came before the starter was reached.
  EXPECT_FALSE(started);
  EXPECT_FALSE(app->network_requests);
  const auto failed = lines_starting("UI: status checker failed to start: ");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].starts_with("UI: status checker failed to start: Failed to get local addr: ")) << failed[0];
  EXPECT_TRUE(lines_starting("UI: status checker started").empty());
  EXPECT_EQ(lines_starting("INIT:").size(), 1u) << "init goes on";
}

// The socket's identity: the same socket through any of its descriptors.
ino_t socket_inode(int fd) {
  struct stat st {};
  // 0 stands for a descriptor that fstat cannot read.
  return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

TEST_F(NetworkStartup, TheQueryWorkerAndTheNetworkThreadShareOneSocket) {
  app->services->set_service_clients(std::make_shared<service_client::ServiceClients>());
  std::optional<ino_t> thread_socket;
  // Replaces the fixture's starter so that the inode is taken while the thread's descriptor is
  // still open. The close-on-exec flag is checked as well, since a duplicated descriptor does not
  // inherit it by itself.
  app->network_starter = [&](network::status::NetworkStart, base::UniqueFd socket) {
    thread_socket = socket_inode(socket.get());
    EXPECT_NE(::fcntl(socket.get(), F_GETFD) & FD_CLOEXEC, 0);
    auto [senders, receivers] = network::status::network_request_channels();
    auto [events, events_rx] = network::status::status_channel();
    return network::status::NetworkThread{std::move(senders), std::move(events_rx), std::thread()};
  };
  app->init(ctx);
  ASSERT_TRUE(app->lookup.query);
  const std::shared_ptr<base::UniqueFd> held = app->lookup.socket->share();
  ASSERT_TRUE(held);
  EXPECT_EQ(local_port_of(held->get()), app->peer_port);
  ASSERT_TRUE(thread_socket);
  // Equal ports alone would not prove sharing, because two sockets can be bound to one port; equal
  // inodes do.
  EXPECT_EQ(*thread_socket, socket_inode(held->get()));
  EXPECT_GE(held.use_count(), 3) << "the holder, the query worker and this test";
}

// Records each probe start instead of running one, and returns an empty thread so there is nothing
// to wait for. The starter captures this object by address, so the object must stay in place for
// as long as the starter may be called.
struct PortmapProbes {
  std::vector<std::shared_ptr<std::atomic<bool>>> cancels;
  std::vector<std::uint16_t> ports;
  // Whether every earlier probe was cancelled when each probe started.
  std::vector<bool> earlier_cancelled;

  PortmapStarter starter() {
    return [this](std::shared_ptr<std::atomic<bool>> cancel, std::uint16_t port) {
      // Starts as true, so the first probe, with none before it, records true. The check runs
      // before the new token is added; otherwise a probe would count its own uncancelled token.
      bool all = true;
      for (const auto& c : cancels) all = all && c->load();
      earlier_cancelled.push_back(all);
      cancels.push_back(cancel);
      ports.push_back(port);
      return std::thread();
    };
  }
};

TEST_F(NetworkStartup, EachPortmapProbeCancelsTheOneBefore) {
  app->services->set_service_clients(std::make_shared<service_client::ServiceClients>());
  PortmapProbes probes;
  app->portmap_starter = probes.starter();
  app->init(ctx);
  ASSERT_EQ(probes.ports, std::vector<std::uint16_t>{app->peer_port}) << "init starts one probe on the bound port";
  EXPECT_FALSE(probes.cancels[0]->load());
  spawn_portmap_probe(*app);
  ASSERT_EQ(probes.cancels.size(), 2u);
  // The second true is the one that matters: the first token was already set when the second probe
  // started, not some time afterwards.
  EXPECT_EQ(probes.earlier_cancelled, (std::vector<bool>{true, true}));
  EXPECT_FALSE(probes.cancels[1]->load());
  EXPECT_EQ(app->portmap_cancel, probes.cancels[1]);
}

// Without a query the call returns with the current token neither replaced nor set, so a probe
// that is already running would not be cancelled for nothing.
TEST_F(NetworkStartup, WithoutTheHandleQueryNoPortmapProbeStartsAndTheTokenStays) {
  PortmapProbes probes;
  app->portmap_starter = probes.starter();
  app->init(ctx);
  EXPECT_TRUE(probes.ports.empty());
  auto token = std::make_shared<std::atomic<bool>>(false);
  app->portmap_cancel = token;
  spawn_portmap_probe(*app);
  EXPECT_EQ(app->portmap_cancel, token);
  EXPECT_FALSE(token->load());
}

TEST_F(NetworkStartup, TheProgramsPortmapThreadSaysThereIsNoGateway) {
  app->services->set_service_clients(std::make_shared<service_client::ServiceClients>());
  app->init(ctx);
  // Joining makes the count below final, as the thread can log nothing more.
  app->portmap_thread.join();
  EXPECT_EQ(lines_starting("PORTMAP: ").size(), 1u);
}

TEST_F(NetworkStartup, TheInboxIsDrainedOnlyForAKnownIdentity) {
  app->services->set_service_clients(std::make_shared<service_client::ServiceClients>());
  std::vector<std::function<void()>> bodies;
  // Reports the thread as started but only keeps its body, so the test can count the starts and
  // run the body itself, without waiting.
  app->thread_starter = [&](std::string, std::function<void()> body) {
    bodies.push_back(std::move(body));
    return true;
  };
  app->init(ctx);
  EXPECT_TRUE(bodies.empty()) << "no session and no attestation: no inbox drain";
  // The first app is destroyed before the second is built, and the second needs its clients and
  // starter set again.
  app.reset();

  app = testing::make_test_app(testing::services_with_keys(clock));
  app->services->set_service_clients(std::make_shared<service_client::ServiceClients>());
  // The session file yields no roots, so the session comes from live_session, which is filled
  // before init looks for an identity.
  app->session_file.open = [] { return std::optional<SessionRoots>(); };
  app->thread_starter = [&](std::string, std::function<void()> body) {
    bodies.push_back(std::move(body));
    return true;
  };
  app->live_session.emplace();
  app->init(ctx);
  ASSERT_EQ(bodies.size(), 1u);
  bodies[0]();  // the shipped service is a closed port: the drain fails at once
  EXPECT_FALSE(app->worker_channels->inbox.rx.try_recv()) << "a failed drain posts nothing";
  EXPECT_EQ(lines_starting("INBOX: drain failed: Network error: inbox_drain request failed: ").size(), 1u);
}

// The tick's pump drains the events once the identity is there; until then they wait.
TEST_F(NetworkStartup, NetworkEventsWaitForTheIdentityAndAreThenAppliedByTheTick) {
  app->init(ctx);
  ASSERT_TRUE(kept_events);
  // Plays the network thread's part by posting through the sender that the starter kept.
  network::status::send_wake_event(*kept_events, network::status::Online{});
  app->tick(ctx);
  // The tick before the identity must leave the event queued, neither applying nor losing it.
  EXPECT_EQ(app->network_events->size(), 1u);
  app->identity.user_identity_seed.emplace();
  app->tick(ctx);
  EXPECT_EQ(app->network_events->size(), 0u);
  // An empty queue would also fit an event thrown away unread; this line shows that the tick
  // really handled it.
  EXPECT_EQ(testing::log_lines_starting("Status: presence verdict"),
            std::vector<std::string>{"Status: presence verdict from device 00000000 matched no contact (their fold "
                                     "ahead of ours, or a departed device) \u2014 dropped"});
}

}  // namespace
}  // namespace qorvat::ui
