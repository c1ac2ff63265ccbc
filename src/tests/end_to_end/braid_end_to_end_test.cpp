// Two devices of one friendship, in one process: every message goes through a
// real "qorvat-braid" worker both ways, and both devices advance the sender's
// lane alike, so their windows must stay byte-equal.

#include <atomic>
#include <chrono>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "base/testing/eventually.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/chain_upkeep.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/types/receive_marks.hpp"
#include "qorvat/app/lifecycle/braid_jobs.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/proxy_wake.hpp"
#include "vimra/window_shell.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using types::Id32;
using types::Key32;

// Two Device objects hand Frames to each other on the test thread: send posts an encrypt job and
// waits for its result, and receive picks the frame's era, then either decrypts through a second
// job or buffers the frame. Both sides finish a message by calling advance_for with the same
// label, time and hashes, which is what keeps their lanes equal. The devices share one worker, one
// time base and one wake counter. A lane must be opened before a job uses it, and the received
// hash must be recorded before replay looks for frames that were waiting on it.
struct CountingProxy : vimra::EventLoopProxy {
  bool send_event(vimra::UserEvent event) override {
    // Other events are accepted but not counted, so the totals the tests compare with the job
    // counts cover this value alone.
    if (event == 4) ++wakes;
    return true;
  }
  // Atomic because the jobs carry the wake to the worker while the test thread reads the count.
  std::atomic<int> wakes{0};
};

// What a chat frame carries of the braid.
struct Frame {
  Id32 label{};
  Id32 prev{};
  std::optional<std::uint32_t> era_tag;
  std::int64_t time = 0;
  base::Bytes ciphertext;
  base::Bytes plaintext;  // what the sender meant, for the check
};

template <class T>
T take(base::Receiver<T>& rx) {
  // The wait is bounded from the moment of the call, so a slow earlier step does not shorten it.
  auto got = rx.recv_until(std::chrono::steady_clock::now() + base::testing::kEventBound);
  EXPECT_TRUE(got.has_value());
  return std::move(*got);
}

Key32 key(std::uint8_t v) { return Key32(std::span<const std::uint8_t, 32>(filled(v))); }

// The lane advance both devices make for one message, and the ident kept after it.
void advance_for(types::FriendshipChains& c, const Id32& label, std::int64_t time, const Id32& prev,
                 const Id32& msg_hp, const Id32& plaintext_hash) {
  // The order of the parts matters as much as their values: sender and receiver both come through
  // here, so neither can mix them differently.
  const base::ByteView parts[] = {prev, msg_hp};
  types::advance_lane(c, label, qxd::OrvenTime::e6(time), parts, plaintext_hash);
  // Only the first 8 bytes of the message hash are kept. The next decrypt on this lane passes them
  // to its job, so they must be replaced once per message, on both sides.
  types::set_last_ident(c, label, base::ByteView(msg_hp).first(8));
}

class Device {
 public:
  Device(qorvat::app::JobWorker& worker, crypto::EventWake wake, network::TimeBase& time_base, std::uint8_t label_seed)
      : worker_(worker), wake_(std::move(wake)), time_base_(time_base), next_label_(label_seed) {
    // Everything set here is the same for both devices, so they start from equal chains and differ
    // only in the labels they will give their lanes.
    chains = types::make_friendship_chains(filled(0xF1), {filled(0xA), filled(0xB)}, {}, {}, {}, {}, {});
    chains.lane_root = key(0x51);
    chains.era_index = 1;
  }

  Frame send(base::ByteView plaintext, std::int64_t time) {
    // A label is made at the first send and again after a rotation has cleared it. Alice, seeded
    // with 0x10, fills her first label with 0x10 and the one after the rotation with 0x11.
    if (!chains.our_label) chains.our_label = filled(next_label_++);
    EXPECT_TRUE(types::open_lane(chains, *chains.our_label, types::kCurrentEra));
    auto [tx, rx] = base::channel<crypto::ChainEncryptResult>();
    EXPECT_TRUE(post_braid_job(worker_, crypto::ChainEncryptJob{chains, base::SecretBytes(plaintext.begin(), plaintext.end()),
                                                                time, std::move(tx), wake_, base::Opaque::of(time)}));
    auto r = take(rx);
    // The time travels through the job as opaque context and has to come back unchanged with the
    // result.
    EXPECT_EQ(*r.send_context.get<std::int64_t>(), time);
    EXPECT_TRUE(r.ciphertext);
    // Applying the result: the sender's lane moves as the receiver's will.
    advance_for(chains, r.lane_id, r.orven_time, r.prev_msg_hp, r.msg_hp, r.plaintext_hash);
    // Set before the next send, whose job is built from these chains; the receiver will compare
    // that frame's predecessor hash with the last message it took in.
    chains.last_sent_hash = r.msg_hp;
    ++jobs;
    return Frame{r.lane_id, r.prev_msg_hp, r.era_tag, time, std::move(*r.ciphertext),
                 base::Bytes(plaintext.begin(), plaintext.end())};
  }

  enum class Taken { decrypted, buffered, unknown_chain };

  // Takes a frame in as the drain and the message code do; replays buffered
  // frames once their predecessor is in.
  Taken receive(const Frame& f) {
    // The era comes from what the chains know of this label together with the frame's tag, so an
    // old lane can still be found after this device has rotated.
    auto status = types::era_status_from_tag(types::peer_era_status(chains, f.label), f.era_tag, chains);
    if (status == types::EraStatus::pending) {
      // The peer's first frame of the pending era makes it current.
      EXPECT_TRUE(types::rotate_era(chains, time_base_));
      ++rotations;
      // The status was worked out before the rotation, so it is corrected here; otherwise
      // open_lane below would be asked for a pending era that has just become current.
      status = types::EraStatus::current;
    }
    // Returning before open_lane keeps a frame of a dropped era from opening a lane under its old
    // label.
    if (status == types::EraStatus::none) return Taken::unknown_chain;
    EXPECT_TRUE(types::open_lane(chains, f.label, static_cast<std::uint8_t>(status)));
    // A true result means the frame does not follow the last message received on this lane; replay
    // reads the result the same way.
    if (types::check_prev_hash(chains, f.label, f.prev)) {
      types::buffer_gap_frame(chains, types::GapEntry{f.ciphertext, f.label, f.time, f.prev, {}});
      // The gap entry has no place for the expected plaintext, so it is kept beside it. Label and
      // time identify a frame because the tests raise the time before each send.
      held[{f.label, f.time}] = f.plaintext;
      return Taken::buffered;
    }
    decrypt(f.label, f.prev, f.ciphertext, f.time, f.plaintext);
    replay();
    return Taken::decrypted;
  }

  types::FriendshipChains chains;
  std::vector<base::Bytes> read;
  int jobs = 0;
  int rotations = 0;

 private:
  void decrypt(const Id32& label, const Id32& prev, base::ByteView ciphertext, std::int64_t time,
               const base::Bytes& meant) {
    auto [tx, rx] = base::channel<crypto::ChainDecryptResult>();
    // Read before advance_for replaces it: the job needs the ident left by the previous message,
    // not by this one.
    const auto ident = types::last_ident_of(chains, label);
    EXPECT_TRUE(post_braid_job(
        worker_, crypto::ChainDecryptJob{std::move(tx), *types::lane_of(chains, label), label, prev, {},
                                         base::Bytes(ident.begin(), ident.end()),
                                         base::Bytes(ciphertext.begin(), ciphertext.end()), time, wake_}));
    auto r = take(rx);
    ++jobs;
    const base::Bytes plaintext(r.plaintext.begin(), r.plaintext.end());
    EXPECT_EQ(plaintext, meant);
    // The receiver derives both hashes from what it decrypted instead of taking them from the
    // sender. Were either to differ, the lanes would part here and the next frame would fail its
    // predecessor check.
    const Id32 plaintext_hash = primitives::blake3(plaintext);
    const Id32 msg_hp = crypto::message_hash(prev, plaintext_hash, time);
    advance_for(chains, label, time, prev, msg_hp, plaintext_hash);
    types::set_last_received_hash(chains, label, msg_hp);
    types::set_last_received_time(chains, label, time);
    read.push_back(plaintext);
  }

  // Scans again after each decrypted frame, since that one may be the predecessor of an entry
  // already passed over. With third and second buffered and first just read, the first scan skips
  // third and takes second, the next takes third, and the last finds nothing and ends the loop.
  void replay() {
    for (bool again = true; again;) {
      again = false;
      for (auto it = chains.gap_buffer.begin(); it != chains.gap_buffer.end(); ++it) {
        if (types::check_prev_hash(chains, it->label, it->prev_hash)) continue;
        // Moved out before the erase, which destroys the element and leaves the iterator unusable;
        // hence also the break after the decrypt.
        const types::GapEntry e = std::move(*it);
        chains.gap_buffer.erase(it);
        decrypt(e.label, e.prev_hash, e.ciphertext, e.orven_time, held.at({e.label, e.orven_time}));
        again = true;
        break;
      }
    }
  }

  qorvat::app::JobWorker& worker_;
  crypto::EventWake wake_;
  network::TimeBase& time_base_;
  // The seeds 0x10 and 0x80 lie 112 apart, so the few labels a test makes cannot collide between
  // the devices.
  std::uint8_t next_label_;
  std::map<std::pair<Id32, std::int64_t>, base::Bytes> held;
};

base::Bytes text_of(int n, std::size_t size) {
  base::Bytes b(size);
  // The pattern wraps at 256 and also works for negative n: n = 1 starts at 31, n = -1 at 225.
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(n * 31 + i);
  return b;
}

struct BraidEndToEnd : base::testing::SandboxTest {
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
  void expect_same_lane(const Device& x, const Device& y, const Id32& label) {
    const auto* a = types::lane_of(x.chains, label);
    const auto* b = types::lane_of(y.chains, label);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->window, b->window);
    EXPECT_EQ(types::position_of(x.chains, label), types::position_of(y.chains, label));
    EXPECT_TRUE(std::ranges::equal(types::last_ident_of(x.chains, label), types::last_ident_of(y.chains, label)));
  }

  base::ManualClock clock;
  network::TimeBase time_base{clock};
  std::shared_ptr<CountingProxy> proxy = std::make_shared<CountingProxy>();
  // Declared before the devices, which hold references to it, and optional so that a test can end
  // it early. After the reset no device may send or receive.
  std::optional<qorvat::app::JobWorker> worker{qorvat::app::spawn_job_worker("qorvat-braid")};
  Device alice{*worker, proxy_wake(proxy), time_base, 0x10};
  Device bob{*worker, proxy_wake(proxy), time_base, 0x80};
  std::int64_t now = 1'000'000;
};

TEST_F(BraidEndToEnd, AThousandMessagesEachWay) {
  // Sizes run from 1 to 300 bytes one way and from 200 to 296 the other, so lengths vary
  // independently of the position in the lane.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(bob.receive(alice.send(text_of(i, 1 + i % 300), ++now)), Device::Taken::decrypted) << i;
    ASSERT_EQ(alice.receive(bob.send(text_of(-i, 200 + i % 97), ++now)), Device::Taken::decrypted) << i;
  }
  expect_same_lane(alice, bob, *alice.chains.our_label);
  expect_same_lane(alice, bob, *bob.chains.our_label);
  EXPECT_EQ(types::position_of(bob.chains, *alice.chains.our_label), 1000u);
  EXPECT_EQ(bob.read.size(), 1000u);
  EXPECT_EQ(alice.read.size(), 1000u);
  worker.reset();  // every job has run
  EXPECT_EQ(proxy->wakes.load(), alice.jobs + bob.jobs);
  // 1000 rounds of two messages, each with one encrypt and one decrypt job, make 4000.
  EXPECT_EQ(alice.jobs + bob.jobs, 4000);
}

TEST_F(BraidEndToEnd, AFrameAheadOfItsPredecessorWaitsAndIsReplayed) {
  const Frame first = alice.send(text_of(1, 40), ++now);
  const Frame second = alice.send(text_of(2, 41), ++now);
  const Frame third = alice.send(text_of(3, 42), ++now);
  EXPECT_EQ(bob.receive(third), Device::Taken::buffered);
  EXPECT_EQ(bob.receive(second), Device::Taken::buffered);
  EXPECT_EQ(bob.chains.gap_buffer.size(), 2u);
  EXPECT_EQ(bob.receive(first), Device::Taken::decrypted);
  EXPECT_TRUE(bob.chains.gap_buffer.empty());
  EXPECT_EQ(bob.read, (std::vector<base::Bytes>{first.plaintext, second.plaintext, third.plaintext}));
  expect_same_lane(alice, bob, first.label);
}

TEST_F(BraidEndToEnd, EraRotationMidStreamKeepsOldFramesReadableUntilTheDrop) {
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(bob.receive(alice.send(text_of(i, 64), ++now)), Device::Taken::decrypted);
    ASSERT_EQ(alice.receive(bob.send(text_of(i, 64), ++now)), Device::Taken::decrypted);
  }
  // Copied now because the rotation clears our_label, while the old lane is still checked by this
  // label later.
  const Id32 alice_old = *alice.chains.our_label;

  // Alice answers the era request: the new era waits for her response's acknowledgement.
  types::PendingEra era;
  era.index = 2;
  era.root = key(0x52);
  era.tag = types::era_tag_of_key(era.root.span());
  era.resp_osc = ++now;
  ASSERT_TRUE(types::set_pending_era(alice.chains, era));
  // Bob takes the response in and rotates at once.
  era.resp_osc.reset();
  ASSERT_TRUE(types::set_pending_era(bob.chains, era));
  ASSERT_TRUE(types::rotate_era(bob.chains, time_base));

  // Alice still sends in the old era; her frames overtake Bob's first new one.
  const Frame old1 = alice.send(text_of(100, 80), ++now);
  const Frame old2 = alice.send(text_of(101, 80), ++now);
  // The tag is derived from the root key, so it shows which era's root a frame belongs to: Alice
  // has only stored the new era, not rotated.
  EXPECT_EQ(old1.era_tag, types::era_tag_of_key(key(0x51).span()));
  const Frame bob_new = bob.send(text_of(200, 80), ++now);
  EXPECT_EQ(bob_new.era_tag, era.tag);
  const Frame old3 = alice.send(text_of(102, 80), ++now);

  EXPECT_EQ(bob.receive(old1), Device::Taken::decrypted);
  EXPECT_EQ(types::peer_era_status(bob.chains, alice_old), types::EraStatus::retired);
  // Bob's first new-era frame makes Alice rotate.
  EXPECT_EQ(alice.receive(bob_new), Device::Taken::decrypted);
  EXPECT_EQ(alice.rotations, 1);
  EXPECT_EQ(types::era_tag(alice.chains), era.tag);
  EXPECT_FALSE(alice.chains.our_label);

  // Old-era frames still in flight stay readable on the retired lane.
  EXPECT_EQ(bob.receive(old2), Device::Taken::decrypted);
  EXPECT_EQ(bob.receive(old3), Device::Taken::decrypted);
  // Eight messages have passed on this lane by now, five before the era change and three after it,
  // with Bob reading the last three on a retired lane.
  expect_same_lane(alice, bob, alice_old);

  // Both now talk in the new era.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(bob.receive(alice.send(text_of(300 + i, 50), ++now)), Device::Taken::decrypted);
    ASSERT_EQ(alice.receive(bob.send(text_of(400 + i, 50), ++now)), Device::Taken::decrypted);
  }
  EXPECT_NE(*alice.chains.our_label, alice_old);
  expect_same_lane(alice, bob, *alice.chains.our_label);
  expect_same_lane(alice, bob, *bob.chains.our_label);

  // Once the retired era is dropped, a late old-era frame has no chain.
  ASSERT_TRUE(types::drop_prior_era_lanes(bob.chains));
  EXPECT_FALSE(types::lane_of(bob.chains, alice_old));
  // This frame was readable a moment ago; it is now turned away by its era, before its predecessor
  // hash is looked at and without posting a job.
  EXPECT_EQ(bob.receive(old3), Device::Taken::unknown_chain);
  worker.reset();
  EXPECT_EQ(proxy->wakes.load(), alice.jobs + bob.jobs);
}

}  // namespace
}  // namespace qorvat::ui
