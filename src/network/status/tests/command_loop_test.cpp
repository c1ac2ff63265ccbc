/*
 * Drives a CommandLoop by hand and checks what leaves it. A test calls set_up(), puts requests
 * into the channels of `requests`, and lets cycle() make one pass; the datagrams, relay copies,
 * log lines and waits it caused are then read back from the fixture's recording objects. Transfer
 * state lives in loop->handles().transfers and survives from one cycle to the next, so a test that
 * depends on an idle loop clears it first. Coroutines that are spawned or started as relay tasks
 * make progress only while run() drives the io_context, and their waits end by advancing `timers`
 * or by a request.
 */
#include <gtest/gtest.h>

#include <variant>

#include "loop_fixture.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/pt/testing/tcp_listener.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/wire/lan_discovery.hpp"
#include "qorvat/network/wire/zemk_message.hpp"

namespace qorvat::network::status::testing {
namespace {

// Runs one loop per table row and compares the complete log and the complete task list, so an
// extra line or a task started out of order fails as well. The two rows that refuse the socket
// expect the buffer line first and no task: the buffer is reported before the takeover, and
// nothing may start once that fails.
TEST_F(LoopTest, SetUpLogsItsStepsAndStartsTheTasksInOrder) {
  using Step = SocketSetupError::Step;
  struct Case {
    const char* name;
    // Bytes the socket reports for its receive buffer; when empty, no buffer line is expected at
    // all.
    std::optional<std::size_t> granted;
    // The takeover step that fails. When empty, set_up() must return true.
    std::optional<Step> refuse;
    // Without a port the loop listens on 4383.
    std::optional<std::uint16_t> port;
    bool refuse_v6, refuse_v4;
    std::optional<Ipv4Octets> local_ip;
    std::vector<std::string> want_lines;
    std::vector<std::string> want_tasks;
  };
  const std::vector<std::string> all = {"lan4", "lan6", "tcp", "sender", "pipe", "receiver"};
  // A failed TCP bind is not fatal: the list merely lacks "tcp", and the later tasks keep their
  // order.
  const std::vector<std::string> no_tcp = {"lan4", "lan6", "sender", "pipe", "receiver"};
  // The rows grant 2 << 20 = 2097152 bytes, and 2097152 / 1024 gives the 2048 KB shown here.
  const std::string buffer = "Status: socket receive buffer 2048 KB (asked 4096 KB)";
  const std::vector<Case> cases = {
      {"dual stack", std::size_t{2} << 20, {}, 5000, false, false, {},
       {buffer, "Status: TCP listening on [::]:5000  (dual-stack)"}, all},
      {"no port: 4383, buffer unreadable", {}, {}, {}, false, false, {},
       {"Status: TCP listening on [::]:4383  (dual-stack)"}, all},
      {"IPv4 only, unknown local address", std::size_t{2} << 20, {}, 5000, true, false, {},
       {buffer, "Status: TCP listening on 0.0.0.0:5000 (IPv4 only)"}, all},
      {"IPv4 only on the local address", std::size_t{2} << 20, {}, 5000, true, false, Ipv4Octets{192, 168, 1, 7},
       {buffer, "Status: TCP listening on 192.168.1.7:5000 (IPv4 only)"}, all},
      {"no TCP at all", std::size_t{2} << 20, {}, 5000, true, true, {},
       {buffer, "Status: Failed to bind TCP: " + std::make_error_code(std::errc::address_in_use).message()}, no_tcp},
      {"clone fails", std::size_t{2} << 20, Step::clone, 5000, false, false, {},
       {buffer, "Status: Failed to clone socket: " + std::make_error_code(std::errc::too_many_files_open).message()},
       {}},
      {"convert fails", std::size_t{2} << 20, Step::convert, 5000, false, false, {},
       {buffer, "Status: Failed to convert socket for the async runtime: " +
                    std::make_error_code(std::errc::too_many_files_open).message()},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log, the fake socket and the task list are shared by the rows, so what the previous row
    // left has to go before the next loop is built.
    logging::clear_log();
    peer_socket->granted = c.granted;
    // Reset first, because a row without a refusal would otherwise inherit the one before it.
    peer_socket->refuse.reset();
    if (c.refuse) peer_socket->refuse = SocketSetupError{*c.refuse, std::make_error_code(std::errc::too_many_files_open)};
    peer_socket->port = c.port;
    tcp->refuse_v6 = c.refuse_v6;
    tcp->refuse_v4 = c.refuse_v4;
    tasks->started.clear();
    auto [tx, rx] = network_request_channels();
    // Made anew for each row, since the loop takes the record by move.
    NetworkStart s = start_record();
    s.local_ip = c.local_ip;
    CommandLoop l(io, std::move(s), std::move(rx));
    EXPECT_EQ(l.set_up(), !c.refuse);
    EXPECT_EQ(lines(), c.want_lines);
    EXPECT_EQ(tasks->started, c.want_tasks);
  }
}

// Beacons are drained in the cycle: the unicast one, then one without a target
// through both groups and the broadcast of the local address.
TEST_F(LoopTest, ACycleSendsTheWaitingLanBeacons) {
  local_ip->set(Ipv4Octets{192, 168, 1, 23});
  ASSERT_TRUE(set_up());
  ASSERT_TRUE(requests->lan_beacons.send(LanBeaconRequest{SocketAddr::v4({10, 0, 0, 5}, 5000), filled(0xB0), 4383}));
  // No target: this one request accounts for the last three of the four expected datagrams, while
  // the targeted request yields just the first.
  ASSERT_TRUE(requests->lan_beacons.send(LanBeaconRequest{std::nullopt, filled(0xB0), 4383}));
  ASSERT_TRUE(cycle());
  std::vector<std::string> to;
  for (const auto& s : beacon_sockets->sent) to.push_back(s.to.to_text());
  EXPECT_EQ(to, (std::vector<std::string>{"10.0.0.5:5000", "239.104.199.144:4384", "[ff02::68c7:9014]:4384",
                                          "192.168.1.255:4384"}));
  for (const auto& s : beacon_sockets->sent) {
    auto found = wire::parse_lan_discovery(s.bytes, SocketAddr::v4({192, 168, 1, 40}, 1), filled(0x01), *local_ip);
    ASSERT_TRUE(found.has_value());
    // The key announced is the identity's own, not the 0xB0 key carried in the request.
    EXPECT_EQ(std::get<wire::LanPeerDiscovered>(*found).device_key, identity.public_key());
  }
  EXPECT_TRUE(socket->sent().empty());  // nothing on the peer socket
}

// The requests are queued in roughly the reverse of the order in which they must be served, so the
// result can only come from the loop's own order and not from the order of arrival.
TEST_F(LoopTest, ACycleServesEveryChannelInItsFixedOrder) {
  ASSERT_TRUE(set_up());
  // The last octet is the expected place among the datagrams: chat 1, prepared frame 2,
  // acknowledgement 3, avatar request 4, avatar response 5, transfer 6.
  auto at = [](std::uint8_t n) { return SocketAddr::v4({10, 0, 0, n}, 4000); };
  // Too big for a single packet, so it leaves an outbound entry that the clear can be seen to
  // remove.
  base::Bytes big(3000, 0x55);
  // Queued before the transfer it targets. Were it also served before it, the transfer to at(6)
  // would survive and the last check would fail.
  ASSERT_TRUE(requests->pt_clear_targets.send(at(6)));
  ASSERT_TRUE(requests->pt_transfer.send(PtTransferRequest{big, at(6)}));
  ASSERT_TRUE(requests->avatar_response.send(AvatarResponseSend{{1, 2, 3}, at(5), filled(5)}));
  ASSERT_TRUE(requests->avatar_request.send(AvatarRequestSend{at(4), filled(4)}));
  ASSERT_TRUE(requests->ack.send(AckSendRequest{{}, at(3), filled(3), filled(1), 1, filled(2)}));
  ASSERT_TRUE(requests->pt.send(PtSendRequest{{7, 7, 7}, {}, at(2), {}, filled(2), {}}));
  ASSERT_TRUE(requests->chat.send(ChatSendRequest{{1}, {}, {}, at(1), {}, filled(1), filled(1), filled(1), filled(1), 9}));
  ASSERT_TRUE(requests->pb_req_targets.send(at(9)));
  // The same target twice gives two "pb_req" entries: duplicates are served, not merged.
  ASSERT_TRUE(requests->pb_req_targets.send(at(9)));
  ASSERT_TRUE(requests->ping.send(PingRequest{}));
  ASSERT_TRUE(cycle());
  EXPECT_EQ(*duties_log, (std::vector<std::string>{"ping", "pb_req", "pb_req", "liveness"}));
  EXPECT_EQ(sent_to(), (std::vector<SocketAddr>{at(1), at(2), at(3), at(4), at(5), at(6)}));
  EXPECT_TRUE(timers->asked().empty()) << "a waiting ping skips the sleep";
  // The clear came after the transfer was started: nothing of it is left.
  loop->handles().transfers->with([&](pt::PtState& s) {
    for (const auto& t : s.outbound) EXPECT_NE(t.peer, at(6));
  });
}

TEST_F(LoopTest, TheLoopWaitsOnlyWithoutAPingAndEndsWhenThePingChannelCloses) {
  ASSERT_TRUE(set_up());
  ASSERT_TRUE(cycle());
  EXPECT_EQ(timers->asked(), (std::vector<std::chrono::nanoseconds>{kIdleWait})) << "nothing in flight";
  ASSERT_TRUE(requests->ping.send(PingRequest{}));
  ASSERT_TRUE(cycle());
  // Still the one wait from the first cycle, so the cycle that found a ping asked for none.
  EXPECT_EQ(timers->asked().size(), 1u);

  // A ping whose frame failed starts the cycle again at the ping.
  duties->ping_builds = false;
  ASSERT_TRUE(requests->ping.send(PingRequest{}));
  ASSERT_TRUE(cycle());
  // "ping" being the last entry shows that the cycle stopped there and did not go on to the
  // liveness duty.
  EXPECT_EQ(duties_log->back(), "ping");

  // Closing another channel changes nothing; closing the ping channel ends the loop.
  requests->chat = base::channel<ChatSendRequest>().first;
  ASSERT_TRUE(cycle());
  auto [ping_tx, ping_rx] = base::channel<PingRequest>();
  (void)ping_rx;
  // The same replacement for ping: the loop's receiver loses its sender, and cycle() reports the
  // end by returning false.
  requests->ping = std::move(ping_tx);
  EXPECT_FALSE(cycle());
}

TEST_F(LoopTest, NetworkCommandLoopEndsOnlyWithThePingChannel) {
  NetworkStart s = start_record();
  // The channels share the bell of the start record, which lets a request or a close wake the
  // loop's wait. It has to be read here, before `s` is moved into the coroutine.
  auto [tx, rx] = network_request_channels(s.bell);
  bool ended = false;
  boost::asio::co_spawn(io, network_command_loop(io, std::move(s), std::move(rx)), [&](std::exception_ptr e) {
    // True only if the coroutine finished without an exception.
    ended = !e;
  });
  // Three full idle waits run out with the ping sender still alive; the loop has to go round again
  // each time.
  for (int i = 0; i < 3; ++i) {
    run();
    timers->advance(kIdleWait);
  }
  run();
  EXPECT_FALSE(ended);
  { auto drop = std::move(tx.ping); }
  // The block above destroyed the ping sender while the other senders in `tx` live on. The clock
  // is not advanced again, so the close itself must end the wait.
  run();
  EXPECT_TRUE(ended) << "the last ping sender going ends the wait";
}

// The idle wait ends with the first request on any channel, without the clock
// moving; with nothing sent it lasts exactly its second.
TEST_F(LoopTest, AnIdleLoopWaitsForTheNextRequestAtMostASecond) {
  ASSERT_TRUE(set_up());
  // Starts a cycle without requiring it to finish. `more` stays empty while the cycle is parked
  // and then receives its result; it is captured by reference, so it must outlive the cycle.
  auto spawn_cycle = [&](std::optional<bool>& more) {
    boost::asio::co_spawn(io, loop->cycle(), [&more](std::exception_ptr e, bool r) {
      if (e) std::rethrow_exception(e);
      more = r;
    });
    run();
  };
  struct Case {
    const char* what;
    std::function<void()> send;
  };
  const SocketAddr to = SocketAddr::v4({10, 0, 0, 1}, 4000);
  // The order of the rows matters. A request that ends a wait stays queued for the next cycle, and
  // a waiting ping skips the wait, so a row after the ping would find its cycle already finished.
  const Case cases[] = {
      {"chat", [&] { (void)requests->chat.send(ChatSendRequest{{1}, {}, {}, to, {}, filled(1), filled(1), filled(1), filled(1), 9}); }},
      {"lan beacon", [&] { (void)requests->lan_beacons.send(LanBeaconRequest{std::nullopt, filled(0xB0), 4383}); }},
      {"phonebook target", [&] { (void)requests->pb_req_targets.send(to); }},
      {"ping", [&] { (void)requests->ping.send(PingRequest{}); }},  // last: the next cycle takes it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A transfer in flight would make the loop take its short sleep instead of the idle wait.
    loop->handles().transfers->with([](pt::PtState& s) { s.outbound.clear(); s.queue.clear(); s.single_packets.clear(); });
    std::optional<bool> more;
    spawn_cycle(more);
    // Tests whether the optional is empty, not the bool inside: a cycle that had ended with false
    // would fail here too.
    ASSERT_FALSE(more) << "the loop waits";
    c.send();
    run();
    EXPECT_EQ(more, true) << "the request ended the wait";
  }
  ASSERT_TRUE(cycle());  // takes the ping without waiting
  loop->handles().transfers->with([](pt::PtState& s) { s.outbound.clear(); s.queue.clear(); s.single_packets.clear(); });

  std::optional<bool> more;
  spawn_cycle(more);
  // One millisecond short of the wait, so at 999 ms the cycle must still be parked and at 1000 ms
  // it must be done.
  timers->advance(kIdleWait - 1ms);
  run();
  EXPECT_FALSE(more);
  timers->advance(1ms);
  run();
  EXPECT_EQ(more, true);
}

TEST_F(LoopTest, WithATransferInFlightTheLoopSleepsItsShortSleep) {
  ASSERT_TRUE(set_up());
  ASSERT_TRUE(requests->pt_transfer.send(PtTransferRequest{base::Bytes(3000, 0x55), SocketAddr::v4({10, 0, 0, 6}, 4000)}));
  ASSERT_TRUE(cycle());  // the request rang the bell: no wait, and the transfer starts
  // No new request this time, but the transfer is still in flight, hence the short sleep rather
  // than the idle wait.
  ASSERT_TRUE(cycle());
  EXPECT_EQ(timers->asked().back(), kIdleSleep);
}

// The loop compares the address with the one it saw last and raises the retry once per difference,
// so a cycle that sees the same address again must leave the count alone.
TEST_F(LoopTest, AChangeOfTheLocalAddressAsksTheRelayPipeToTryAgain) {
  int raised = 0;
  pipe_retry->listen([&] { ++raised; });
  local_ip->set(Ipv4Octets{192, 168, 1, 23});
  ASSERT_TRUE(set_up());
  ASSERT_TRUE(cycle());
  ASSERT_TRUE(cycle());
  EXPECT_EQ(raised, 0) << "the first address seen is no change";
  local_ip->set(Ipv4Octets{10, 0, 0, 8});
  ASSERT_TRUE(cycle());
  EXPECT_EQ(raised, 1);
  ASSERT_TRUE(cycle());
  EXPECT_EQ(raised, 1);
  local_ip->set(std::nullopt);
  ASSERT_TRUE(cycle());
  EXPECT_EQ(raised, 2) << "losing the address is a change too";
}

TEST_F(LoopTest, NetworkCommandLoopEndsAtOnceWhenTheSocketCannotBeTakenOver) {
  peer_socket->refuse =
      SocketSetupError{SocketSetupError::Step::clone, std::make_error_code(std::errc::bad_file_descriptor)};
  // `tx` stays in scope to the end of the test, so a closed ping channel cannot be what ends the
  // loop.
  auto [tx, rx] = network_request_channels();
  bool ended = false;
  boost::asio::co_spawn(io, network_command_loop(io, start_record(), std::move(rx)), [&](std::exception_ptr e) {
    ended = !e;
  });
  run();
  EXPECT_TRUE(ended) << "the ping channel is still open";
  // No wait was ever asked for: the loop ended before its first idle wait.
  EXPECT_TRUE(timers->asked().empty());
  EXPECT_TRUE(tasks->started.empty());
  const std::vector<std::string> want = {
      "Status: socket receive buffer 2048 KB (asked 4096 KB)",
      "Status: Failed to clone socket: " + std::make_error_code(std::errc::bad_file_descriptor).message()};
  EXPECT_EQ(lines(), want);
}

// The program's slot outlives the thread's runtime: a queue left in it would
// keep the sender's wait, and with it the socket, past the io_context.
TEST_F(LoopTest, AnEndedLoopTakesItsQueueOutOfTheSlotAndLetsGoOfTheSocket) {
  ASSERT_TRUE(set_up());
  const SocketAddr to = SocketAddr::v4({10, 0, 0, 1}, 4000);
  ASSERT_TRUE(outgoing->send({1}, to));
  run();
  // Shows that the queue in the slot worked while the loop lived, which gives the refused send
  // further down its meaning.
  ASSERT_EQ(socket->sent().size(), 1u);
  // A weak pointer watches the socket without keeping it alive. The fixture's own references are
  // dropped next, so that whatever still holds the socket after the reset would have to come from
  // the loop or its tasks.
  std::weak_ptr<udp::MemorySocket> held = socket;
  socket.reset();
  peer_socket.reset();
  loop.reset();
  // Lets the tasks of the ended loop wake up and finish; what they hold is released only then.
  run();
  EXPECT_FALSE(outgoing->send({2}, to)) << "the ended loop's queue is still in the slot";
  EXPECT_TRUE(held.expired()) << "the socket outlives the loop";
}

// The chat frame the loop built: a "msg" frame signed over chat_frame_digest.
void expect_signed_chat(base::ByteView frame, const ChatSendRequest& r, const Key32& signer) {
  auto m = wire::from_qxd_bytes(frame);
  ASSERT_TRUE(m);
  const auto* msg = std::get_if<wire::Msg>(&*m);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->data, r.data);
  EXPECT_EQ(msg->tok, r.tok);
  EXPECT_EQ(msg->era, r.era);
  EXPECT_EQ(msg->head.signer, signer);
  EXPECT_EQ(msg->head.timestamp, static_cast<std::int64_t>(r.orven_time));
  // `lane` and `prev` are not compared above; a wrong value in either shows up here as a signature
  // that does not verify.
  const Key32 digest = wire::chat_frame_digest(r.tok, r.lane, r.prev, r.era, msg->head.timestamp, r.data);
  EXPECT_TRUE(primitives::ed25519_verify(signer, digest, msg->head.signature));
}

TEST_F(LoopTest, AChatGoesToBothAddressesOnceAndToEveryRelayKey) {
  ASSERT_TRUE(set_up());
  // One size that fits a single packet and one that does not; both must produce one datagram per
  // address in the first cycle.
  for (const std::size_t size : {std::size_t{500}, std::size_t{3072}}) {
    SCOPED_TRACE(size);
    socket->clear_sent();
    relay->clear();
    ChatSendRequest r;
    r.data = base::Bytes(size, static_cast<std::uint8_t>(size));
    r.relay_keys = {filled(0xA1), filled(0xA2)};
    r.era = 7;
    r.addr = SocketAddr::v4({10, 0, 0, static_cast<std::uint8_t>(size % 200)}, 4383);
    r.alt = SocketAddr::v4({192, 168, 0, 9}, 4383);
    // Differs from both relay keys, so the recipients checked below prove that the copies follow
    // `relay_keys` and not this key.
    r.recipient_key = filled(0xB0);
    r.tok = filled(0x01);
    r.lane = filled(0x02);
    r.prev = filled(0x03);
    r.orven_time = 123456789;
    ASSERT_TRUE(requests->chat.send(r));
    ASSERT_TRUE(cycle());
    const auto sent = socket->sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].to, r.addr);
    EXPECT_EQ(sent[1].to, *r.alt);
    EXPECT_EQ(sent[0].bytes, sent[1].bytes);
    ASSERT_EQ(relay->sent().size(), 2u);
    EXPECT_EQ(relay->sent()[0].recipient, filled(0xA1));
    EXPECT_EQ(relay->sent()[1].recipient, filled(0xA2));
    EXPECT_EQ(relay->sent()[0].sender, identity.public_key());
    EXPECT_EQ(relay->sent()[0].frame, relay->sent()[1].frame);
    // The relay copy carries the whole frame at either size, so it can be decoded directly.
    expect_signed_chat(relay->sent()[0].frame, r, identity.public_key());
    if (size <= 1024) {
      EXPECT_EQ(sent[0].bytes, relay->sent()[0].frame) << "a small frame is its own single packet";
    }
    EXPECT_TRUE(logged("Status: Sending CHAT_MESSAGE to " + r.addr.to_text() + " (tok 01010101...) via PT"));
  }
}

TEST_F(LoopTest, AnAcknowledgementSignsItsTimeLittleEndianAndHasNoSecondAddress) {
  ASSERT_TRUE(set_up());
  AckSendRequest r{{filled(0xA1)}, SocketAddr::v4({10, 0, 0, 2}, 4383), filled(0xB0), filled(0x0C), 1, filled(0x0D)};
  ASSERT_TRUE(requests->ack.send(r));
  ASSERT_TRUE(cycle());
  ASSERT_EQ(socket->sent().size(), 1u);
  EXPECT_EQ(socket->sent()[0].to, r.addr);
  ASSERT_EQ(relay->sent().size(), 1u);
  auto m = wire::from_qxd_bytes(relay->sent()[0].frame);
  ASSERT_TRUE(m);
  const auto* ack = std::get_if<wire::Ack>(&*m);
  ASSERT_NE(ack, nullptr);
  base::Bytes signed_input(r.tok.begin(), r.tok.end());
  // The time 1 as eight bytes, lowest first. In the opposite order the 1 would come last, the hash
  // would differ and the verification would fail.
  for (std::uint8_t b : {1, 0, 0, 0, 0, 0, 0, 0}) signed_input.push_back(b);
  signed_input.insert(signed_input.end(), r.hash.begin(), r.hash.end());
  for (char c : std::string_view("ack")) signed_input.push_back(static_cast<std::uint8_t>(c));
  EXPECT_TRUE(primitives::ed25519_verify(identity.public_key(), primitives::blake3(signed_input), ack->head.signature));
  EXPECT_EQ(ack->time, 1);
  EXPECT_TRUE(logged("Status: Sending MESSAGE_ACK to 10.0.0.2:4383 (orven_time 1) via PT"));
}

TEST_F(LoopTest, WithoutADirectSendTheRelayCopiesStillGoOut) {
  ASSERT_TRUE(set_up());
  const SocketAddr peer = SocketAddr::v4({10, 0, 0, 3}, 4383);
  // An unspecified address: relay copies only.
  ChatSendRequest chat;
  chat.data = {1, 2, 3};
  chat.relay_keys = {filled(0xA1), filled(0xA2)};
  chat.addr = SocketAddr::v4({0, 0, 0, 0}, 4383);
  // A usable second address, so the empty socket below shows that an unspecified main address
  // holds back both direct sends.
  chat.alt = peer;
  ASSERT_TRUE(requests->chat.send(chat));
  ASSERT_TRUE(cycle());
  EXPECT_TRUE(socket->sent().empty());
  EXPECT_EQ(relay->sent().size(), 2u);

  // A transfer queued behind a full window: no datagram, the relay copies go out.
  loop->handles().transfers->with([&](pt::PtState& s) {
    // Fills the window by writing to the transfer state directly, so the next transfer to this
    // peer has to queue.
    for (std::size_t i = 0; i < pt::kWindowTransfers; ++i) {
      pt::pt_start_outbound(s, peer, std::nullopt, base::Bytes(3000, 1), filled(0xB0));
    }
  });
  socket->clear_sent();
  relay->clear();
  // Called directly rather than through a cycle, so that no service of the transfers already in
  // the window mixes its datagrams into the result.
  loop->send_prepared(PtSendRequest{base::Bytes(3000, 2), {filled(0xA3)}, peer, {}, filled(0xB0), {}});
  run();
  EXPECT_TRUE(socket->sent().empty());
  ASSERT_EQ(relay->sent().size(), 1u);
  EXPECT_EQ(relay->sent()[0].recipient, filled(0xA3));
  EXPECT_EQ(loop->handles().transfers->with([](pt::PtState& s) { return s.queue.size(); }), 1u);
}

TEST_F(LoopTest, ProgressIsPostedWithItsTagOnlyWhenItChangesAndOnceEmptyAtTheEnd) {
  ASSERT_TRUE(set_up());
  // Both transfers go to this one address, so a single clear further down removes them together.
  const SocketAddr peer = SocketAddr::v4({127, 0, 0, 1}, 9);  // a TCP fallback is refused at once
  ASSERT_TRUE(requests->pt.send(PtSendRequest{base::Bytes(5000, 3), {}, peer, {}, filled(0xB0), filled(0x7A)}));
  ASSERT_TRUE(requests->pt.send(PtSendRequest{base::Bytes(5000, 4), {}, peer, {}, filled(0xB0), {}}));
  ASSERT_TRUE(cycle());
  EXPECT_TRUE(taken().empty()) << "no snapshot before 500 ms";
  std::vector<AttachProgress> posted;
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(cycle());
    for (auto& e : taken()) {
      ASSERT_TRUE(std::holds_alternative<AttachProgress>(e));
      posted.push_back(std::get<AttachProgress>(e));
    }
  }
  ASSERT_EQ(posted.size(), 1u) << "unchanged snapshots are not posted again";
  ASSERT_EQ(posted[0].transfers.size(), 2u);
  // The 5000 bytes count as five parts, and the count stays at 0 because nobody answers. That is
  // why thirty cycles post a single snapshot.
  EXPECT_EQ(posted[0].transfers[0], (TransferProgress{peer, 0, 5, true, filled(0x7A)}));
  EXPECT_EQ(posted[0].transfers[1], (TransferProgress{peer, 0, 5, true, std::nullopt}));

  ASSERT_TRUE(requests->pt_clear_targets.send(peer));
  // Thirty cycles again, to show that the empty snapshot is posted once and not repeated.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(cycle());
  const auto end = taken();
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(std::get<AttachProgress>(end[0]).transfers.size(), 0u);
}

TEST_F(LoopTest, ATransferNobodyAnswersFallsBackToTheRelayWithItsLine) {
  ASSERT_TRUE(set_up());
  const SocketAddr peer = SocketAddr::v4({127, 0, 0, 1}, 9);
  // No relay keys are given, so anything the relay receives must be the fallback, addressed to the
  // recipient key 0xB7.
  ASSERT_TRUE(requests->pt.send(PtSendRequest{base::Bytes(5000, 5), {}, peer, {}, filled(0xB7), {}}));
  // The bound turns a fallback that never comes into a failed assertion below instead of an
  // endless loop.
  for (int i = 0; i < 4000 && relay->sent().empty(); ++i) ASSERT_TRUE(cycle());
  ASSERT_FALSE(relay->sent().empty());
  EXPECT_EQ(relay->sent()[0].recipient, filled(0xB7));
  EXPECT_EQ(relay->sent()[0].frame, base::Bytes(5000, 5));
  EXPECT_TRUE(logged("PT: Relaying to b7b7b7b7 via /conduit"));
}

TEST_F(LoopTest, ARelayReportingTheRecipientOfflineDropsItsTransfers) {
  ASSERT_TRUE(set_up());
  const SocketAddr peer = SocketAddr::v4({10, 0, 0, 6}, 4383);
  loop->handles().transfers->with(
      [&](pt::PtState& s) { pt::pt_start_outbound(s, peer, std::nullopt, base::Bytes(3000, 1), filled(0xB0)); });
  // The scripted answers are used up in order: the first send is told "locked out", the second
  // "offline", and the third finds none left and succeeds.
  relay->answer(zemk::relay_failure(std::string(zemk::kRelayLockedOut)));
  relay->answer(zemk::relay_offline());
  auto outbound = [&] { return loop->handles().transfers->with([](pt::PtState& s) { return s.outbound.size(); }); };
  logging::clear_log();
  pt_relay_send_task(loop->handles().relay, {1}, filled(0xB0), peer, identity, loop->handles().transfers);
  run();
  EXPECT_EQ(outbound(), 1u) << "a locked-out refusal leaves the transfers";
  EXPECT_EQ(lines(), std::vector<std::string>{"PT: Relay send failed: relay: recipient is locked out"});
  logging::clear_log();
  pt_relay_send_task(loop->handles().relay, {1}, filled(0xB0), peer, identity, loop->handles().transfers);
  run();
  // Only the offline answer clears the transfers to the peer; the refusal before it left the count
  // at 1.
  EXPECT_EQ(outbound(), 0u);
  EXPECT_EQ(lines(), (std::vector<std::string>{"PT: Cleared 1 outbound transfers to 10.0.0.6:4383 (forced)",
                                               "PT: relay says recipient offline — parking the ladder to 10.0.0.6:4383 "
                                               "(re-serves on the came-online edge)"}));
  logging::clear_log();
  pt_relay_send_task(loop->handles().relay, {1}, filled(0xB0), peer, identity, loop->handles().transfers);
  run();
  EXPECT_EQ(lines(), std::vector<std::string>{"PT: Relay send succeeded"});
}

TEST_F(LoopTest, EveryRelayTaskSendsWithItsOwnCopyOfTheKeysAndTheFrame) {
  ASSERT_TRUE(set_up());
  const std::vector<void (*)(const RelayContext&, base::Bytes, const primitives::Ed25519KeyPair&, const Key32&)> tasks = {
      relay_ack_task,   relay_history_task, relay_chat_task,           relay_ping_task,
      relay_silent_task, relay_reply_task,  phonebook_push_answer_task};
  std::uint8_t n = 0;
  for (auto task : tasks) {
    // `n` is raised here, before filled(n) in the call, so frame {0x52, 1} goes with key
    // filled(1), and so on.
    base::Bytes frame = {0x52, ++n};
    // The key is a temporary that is gone after this statement, while the task first runs in run()
    // below. A task that kept the reference instead of a copy would read a dead object.
    task(loop->handles().relay, frame, identity, filled(n));
  }
  EXPECT_TRUE(relay->sent().empty()) << "a task only starts on the runtime";
  run();
  const auto sent = relay->sent();
  ASSERT_EQ(sent.size(), tasks.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].sender, identity.public_key());
    EXPECT_EQ(sent[i].recipient, filled(static_cast<std::uint8_t>(i + 1)));
    EXPECT_EQ(sent[i].frame, (base::Bytes{0x52, static_cast<std::uint8_t>(i + 1)}));
  }
}

TEST_F(LoopTest, ARelayFailureIsLoggedWithTheKeyPrefixOfItsKind) {
  ASSERT_TRUE(set_up());
  struct Case {
    RelayFrameKind kind;
    // The exact line expected; empty means that the failure must leave no line at all.
    std::optional<std::string> line;
  };
  const std::vector<Case> cases = {{RelayFrameKind::chat, "RELAY: chat to c1c1c1c1 failed: boom"},
                                   {RelayFrameKind::ack, "RELAY: ack to c1c1c1c1 failed: boom"},
                                   {RelayFrameKind::history, "RELAY: history to c1c1c1c1 failed: boom"},
                                   {RelayFrameKind::ping, "RELAY: ping to c1c1c1c1 failed: boom"},
                                   {RelayFrameKind::reply, "RELAY: reply to c1c1c1c1 failed: boom"},
                                   {RelayFrameKind::phonebook_answer, "PHONEBOOK: push answer failed: boom"},
                                   {RelayFrameKind::silent, std::nullopt}};
  for (const Case& c : cases) {
    logging::clear_log();
    // One scripted answer per row, used up by the single send that follows.
    relay->answer(zemk::relay_failure("boom"));
    relay_frame_task(loop->handles().relay, c.kind, {1, 2}, identity, filled(0xC1));
    run();
    EXPECT_EQ(lines(), c.line ? std::vector<std::string>{*c.line} : std::vector<std::string>{});
  }
  // Without a relay every copy fails with its line.
  logging::clear_log();
  // A null relay pointer must end in the same kind of failure line, not in a crash.
  relay_frame_task(RelayContext{nullptr, io.get_executor(), {}, {}}, RelayFrameKind::chat, {1}, identity, filled(0xC1));
  run();
  EXPECT_EQ(lines(), std::vector<std::string>{"RELAY: chat to c1c1c1c1 failed: relay: no relay service"});
}

}  // namespace
}  // namespace qorvat::network::status::testing

namespace qorvat::network::status::testing {
namespace {

TEST_F(LoopTest, ATransferNobodyAnswersOverUdpGoesToTheTcpSenderAndReachesALoopbackListener) {
  // Port 0 lets the system pick a free one; the peer address below takes the real port from the
  // listener.
  auto listener = pt::testing::TcpListener::open(0);
  ASSERT_TRUE(listener) << listener.error();
  std::vector<SocketAddr> asked;
  tcp_send = [&](const LoopHandles&, base::Bytes frame, const SocketAddr& to) {
    // Recorded before the send, so the loop below stops at the first fallback even if the send
    // itself fails.
    asked.push_back(to);
    EXPECT_TRUE(pt::testing::tcp_send_blocking(frame, to));
  };
  ASSERT_TRUE(set_up());
  const SocketAddr peer = SocketAddr::v4({127, 0, 0, 1}, (*listener)->port());
  const base::Bytes frame(5000, 6);
  ASSERT_TRUE(requests->pt.send(PtSendRequest{frame, {}, peer, {}, filled(0xB8), {}}));
  for (int i = 0; i < 4000 && asked.empty(); ++i) ASSERT_TRUE(cycle());
  ASSERT_EQ(asked, std::vector<SocketAddr>{peer});
  // The bytes travel over a real loopback connection, which the fixture's clock does not control,
  // so their arrival has to be waited for before they are read.
  ASSERT_TRUE((*listener)->wait_for(1));
  // TCP carries the frame whole, as it was given in the request, not in the parts used over UDP.
  EXPECT_EQ((*listener)->received().at(0), frame);
}

// `tcp_send` is left unset here, so the fallback has nothing to call and must report that in the
// log.
TEST_F(LoopTest, WithoutATcpSenderTheFallbackFailsWithItsLine) {
  ASSERT_TRUE(set_up());
  const SocketAddr peer = SocketAddr::v4({127, 0, 0, 1}, 9);
  ASSERT_TRUE(requests->pt.send(PtSendRequest{base::Bytes(5000, 6), {}, peer, {}, filled(0xB8), {}}));
  const std::string line = "PT: TCP send failed to 127.0.0.1:9: no TCP sender";
  for (int i = 0; i < 4000 && !logged(line); ++i) ASSERT_TRUE(cycle());
  EXPECT_TRUE(logged(line));
}

}  // namespace
}  // namespace qorvat::network::status::testing
