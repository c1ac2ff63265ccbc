/*
 * Checks the names of the status events, the sending of an event together with its wake-up, and
 * the small functions the receiver relies on. In the wake tests an event goes into a channel and
 * the wake handle is called after it, and a failure of one must not hold back the other. The
 * helper tests need no loop or socket: they pass in addresses, lists, times and keys and look at
 * what comes back. Log lines are shared by the whole process, so the tests that read them clear
 * the log first.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"
#include "qorvat/network/status/status_sender.hpp"
#include "qorvat/network/wire/zemk_message.hpp"

namespace qorvat::network::status {
namespace {

using base::testing::filled;

// The names are looked up by the event's place in the variant, so the list of names and the list
// of kinds must keep the same order.
TEST(StatusUpdateNames, FollowTheDeclarationOrder) {
  EXPECT_EQ(status_update_name(Online{}), "Online");
  EXPECT_EQ(status_update_name(MessageAck{}), "MessageAck");
  EXPECT_EQ(status_update_name(PTReceived{}), "PTReceived");
  EXPECT_EQ(status_update_name(WfdCredReceived{}), "WfdCredReceived");
  // A kind added or removed ahead of this one shifts its index and fails here, a reminder to
  // change the names along with it.
  EXPECT_EQ(StatusUpdate(LanPeerDiscovered{}).index(), 34u);
  // A set drops duplicates, so its size matches the number of kinds only if no name occurs twice.
  EXPECT_EQ(std::set<std::string_view>(kStatusUpdateNames.begin(), kStatusUpdateNames.end()).size(),
            kStatusUpdateKinds);
}

struct WakeTest : base::testing::SandboxTest {
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
};

// The receiver is destroyed before the send, so the event has nowhere to go. The wake handle is
// still called exactly once, and the loss leaves no log line.
TEST_F(WakeTest, AnEventAfterTheReceiverIsGoneIsDroppedAndTheWakeIsStillTried) {
  logging::clear_log();
  auto [tx, rx] = base::channel<StatusUpdate>();
  { auto gone = std::move(rx); }
  int wakes = 0;
  StatusSender sender{std::move(tx), std::make_shared<const WakeHandle>([&](std::uint32_t code) {
                        EXPECT_EQ(code, kNetworkWakeCode);
                        ++wakes;
                        return std::expected<void, WakeError>{};
                      })};
  send_wake_event(sender, PTSendComplete{});
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(logging::read_log_texts().empty());
}

// The handle reads awake by reference at each call, so the same sender fails twice and then
// succeeds. Three events are queued and two lines logged: a failed wake loses no event.
TEST_F(WakeTest, AFailingWakeHandleLogsOncePerEvent) {
  logging::clear_log();
  auto [tx, rx] = base::channel<StatusUpdate>();
  bool awake = false;
  StatusSender sender{std::move(tx), wake_handle_from([&] { return awake; })};
  send_wake_event(sender, WfdGroupDown{});
  send_wake_event(sender, WfdGroupDown{});
  awake = true;
  send_wake_event(sender, WfdGroupDown{});
  EXPECT_EQ(rx.size(), 3u);  // the events stay for the next tick
  const std::string line = "Status: Failed to send wake event: WakeError { event_type: \"user event\" }";
  EXPECT_EQ(logging::read_log_texts(), (std::vector<std::string>{line, line}));
}

// An IPv4 address mapped into IPv6 becomes the plain IPv4 one with the same port, and the two
// extra values given with it are gone. That way one peer compares equal whichever form its address
// arrives in. A true IPv6 address such as ::1 stays as it is, and its text has brackets to set the
// port apart.
TEST(ReceiverHelpers, CanonicalAddressesAndTheirText) {
  const SocketAddr mapped = SocketAddr::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 5}, 4383, 7, 2);
  EXPECT_EQ(canonical_socket_addr(mapped), SocketAddr::v4({10, 0, 0, 5}, 4383));
  Ipv6Octets one{};
  one[15] = 1;
  EXPECT_EQ(canonical_socket_addr(SocketAddr::v6(one, 4383)), SocketAddr::v6(one, 4383));
  EXPECT_EQ(socket_addr_text(SocketAddr::v6(one, 4383)), "[::1]:4383");
  EXPECT_EQ(socket_addr_text(canonical_socket_addr(mapped)), "10.0.0.5:4383");
}

// At 59.9 s an entry stays and at exactly 60 s it goes. An entry stamped 5 s ahead of now has a
// negative age and stays. The survivors keep their order.
TEST(ReceiverHelpers, PruneKeepsWhatIsYoungerThanSixtySeconds) {
  const auto now = base::Clock::Monotonic(std::chrono::hours(1));
  std::vector<SeenEntry> seen = {{filled(1), now - std::chrono::milliseconds(59'900)},
                                 {filled(2), now - std::chrono::seconds(60)},
                                 {filled(3), now + std::chrono::seconds(5)},
                                 {filled(4), now - std::chrono::seconds(61)}};
  prune_stale_seen(seen, now);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].key, filled(1));
  EXPECT_EQ(seen[1].key, filled(3));
}

// The third call repeats the first id, so it overwrites that entry in place: the list stays at two
// and the entry at index 0 holds the newer value and address.
TEST(ReceiverHelpers, ProbesAreKeptOncePerId) {
  std::vector<ProbeEntry> probes;
  const auto t = base::Clock::Monotonic(std::chrono::seconds(1));
  record_sent_probe(probes, filled(1), filled(2), SocketAddr::v4({1, 1, 1, 1}, 1), t);
  record_sent_probe(probes, filled(3), filled(2), SocketAddr::v4({1, 1, 1, 1}, 1), t);
  record_sent_probe(probes, filled(1), filled(9), SocketAddr::v4({2, 2, 2, 2}, 2), t + std::chrono::seconds(1));
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].value, filled(9));
  EXPECT_EQ(probes[0].addr, SocketAddr::v4({2, 2, 2, 2}, 2));
}

// Both entries of the key go, not only the first one found, and the second values 2 and 4 show
// which entries are left and in what order.
TEST(ReceiverHelpers, ForgettingAKeyKeepsTheOthersInOrder) {
  std::vector<std::pair<Key32, std::uint64_t>> counts = {
      {filled(1), 1}, {filled(2), 2}, {filled(1), 3}, {filled(3), 4}};
  forget_key_entries(counts, filled(1));
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0].second, 2u);
  EXPECT_EQ(counts[1].second, 4u);
}

// The same signature is tried with the right key, with a key that is no point and over another
// message. A bad key must give a plain false, as any failed check does.
TEST(ReceiverHelpers, AKeyOffTheCurveVerifiesNothing) {
  const auto key = primitives::Ed25519KeyPair::from_seed(filled(9));
  const Key32 message = filled(7);
  const Sig64 sig = key.sign(message);
  EXPECT_TRUE(ed25519_verify32(message, key.public_key(), sig));
  Key32 off{};
  off.fill(0xFF);  // y above the field prime: no point
  EXPECT_FALSE(ed25519_verify32(message, off, sig));
  EXPECT_FALSE(ed25519_verify32(filled(8), key.public_key(), sig));
}

// The signature covers a digest of the probe's hash and the observed address together. It
// therefore does not verify over the hash alone, nor when the port is 5001 instead of 5000, so an
// address altered on the way is noticed.
TEST(ReceiverHelpers, APunchAnswerIsSignedOverTheProbesHashAndTheAddressItTells) {
  const auto key = primitives::Ed25519KeyPair::from_seed(filled(9));
  const SocketAddr seen = SocketAddr::v4({203, 0, 113, 4}, 5000);
  const base::Bytes doc = build_punch_ack(key, key.public_key(), filled(0x5A), seen, 1234);
  auto parsed = wire::parse_punch_message(doc);
  ASSERT_TRUE(parsed);
  const auto& ack = std::get<wire::PunchAck>(*parsed);
  EXPECT_EQ(ack.observed, seen);
  EXPECT_EQ(ack.head.provenance, filled(0x5A));
  EXPECT_EQ(ack.head.timestamp, 1234);
  EXPECT_TRUE(ed25519_verify32(wire::answer_digest(filled(0x5A), seen, {}, {}), key.public_key(), ack.head.signature));
  EXPECT_FALSE(ed25519_verify32(filled(0x5A), key.public_key(), ack.head.signature));
  EXPECT_FALSE(ed25519_verify32(wire::answer_digest(filled(0x5A), SocketAddr::v4({203, 0, 113, 4}, 5001), {}, {}),
                                key.public_key(), ack.head.signature));
}

}  // namespace
}  // namespace qorvat::network::status
