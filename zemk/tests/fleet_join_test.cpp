/*
 * Drives a device's request to join a fleet from signing to listing, against an in-process
 * service. A joiner signs and posts a request with the handle seed, the service checks it against
 * the identity key the genesis names, and a member's listing checks it again and leaves out what
 * does not hold. The later tests run the watcher that repeats this listing between notices, and
 * the job that posts a membership snapshot. A step that signs again may first have to move the
 * fixture's clock.
 */
#include "zemk/fleet_join.hpp"

#include <gtest/gtest.h>

#include "fleet_chain_util.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/fleet_sync.hpp"
#include "zemk/pair.hpp"
#include "zemk/testing/fake_join_desk.hpp"

namespace zemk {
namespace {

using namespace zemk::testing;
using qxd::Kind;
using qxd::QxdType;

const std::array<std::uint8_t, 32> kSeed = filled32(0x77);  // the handle seed; its key is the genesis identity
const std::array<std::uint8_t, 32> kNoNonce{};

// Each test starts with a fleet of one member whose genesis is already stored; the joiner is not
// in the chain. desk is built from service, so service has to stay declared before it.
class JoinTest : public ::testing::Test {
 protected:
  FakeZemkService service;
  FakeJoinDesk desk{service};
  base::ManualClock clock;
  DeviceSigner member = ed_device(0xA1);
  DeviceSigner joiner = ed_device(0xD4);
  ChainBuilder chain;
  Key32 identity = bind_identity_key(kSeed).public_key();

  void SetUp() override {
    // The genesis names the identity key the service checks requests with.
    FleetOp g = chain.op(FleetOpKind::genesis, key_of(member));
    g.identity = identity;
    chain.push(std::move(g), member);
    service.store_fleet_chain(chain.hp, chain.ops);
  }
  std::expected<std::vector<BindRequest>, std::string> list() {
    return list_bind_requests(service.endpoint(), member, chain.hp, identity, clock);
  }
  // A `req` value list of a request by `d` at `t` (made as a joiner would sign
  // it), with the device's Ed25519-only bundle as its sixth value.
  std::vector<QxdType> req_values(const DeviceSigner& d, std::int64_t t) {
    auto s = bind_request_section(d, kSeed, chain.hp, kNoNonce, t);
    std::vector<QxdType> v;
    // The outer loop over the names fixes the order whatever order the section has, so later edits
    // can count on 0 dk, 1 t, 2 ds, 3 is and 4 nh, with the bundle pushed last as 5.
    for (const char* name : {"dk", "t", "ds", "is", "nh"}) {
      for (const auto& f : s.fields) {
        if (f.name == name) v.push_back(f.values.front());
      }
    }
    const auto dk = key_of(d);
    const std::vector<SchemeEntry> bundle{{kSchemeEd25519, base::Bytes(dk.begin(), dk.end())}};
    v.push_back(QxdType::bytes(Kind::ge, encode_sig_list_u16(bundle)));
    return v;
  }
};

TEST_F(JoinTest, RequestMessageAndSection) {
  const std::int64_t t = 123'456'789;
  const auto m = bind_request_message(chain.hp, key_of(joiner), t);
  // 17 bytes of label, 32 of hp, 32 of device key and 8 of time make 89, so the time starts at 17
  // + 64 = 81.
  ASSERT_EQ(m.size(), 89u);
  EXPECT_EQ(std::string(m.begin(), m.begin() + 17), "QORVAT_BINDREQ_v1");
  EXPECT_EQ(m, bind_request_message(chain.hp, key_of(joiner), t));
  EXPECT_EQ(base::load_u64_le(m.data() + 81), static_cast<std::uint64_t>(t));

  // The Ed25519 key alone: one 64-byte scheme-0 signature and no bundle.
  auto alone = bind_request_section(ed_device(0xE5), kSeed, chain.hp, kNoNonce, t);
  bool has_kb = false;
  for (const auto& f : alone.fields) {
    if (f.name == "kb") has_kb = true;
    if (f.name == "ds") {
      auto eggs = qxd::parse_egg_list(*f.values.front().bytes_payload());
      ASSERT_TRUE(eggs && eggs->size() == 1);
      EXPECT_EQ((*eggs)[0].scheme, 0);
      EXPECT_EQ((*eggs)[0].signature.size(), 64u);
    }
    if (f.name == "nh") {
      EXPECT_EQ(*f.values.front().as_bytes32(), Key32{});
    }
  }
  EXPECT_FALSE(has_kb);
  // A pairing nonce gives the tag over dk and t.
  const auto nonce = filled32(0x99);
  auto tagged = bind_request_section(joiner, kSeed, chain.hp, nonce, t);
  for (const auto& f : tagged.fields) {
    if (f.name == "nh") {
      EXPECT_EQ(*f.values.front().as_bytes32(), nfc_pair_tag(nonce, key_of(joiner), t));
    }
  }
}

TEST_F(JoinTest, PostedRequestIsListedVerified) {
  EXPECT_EQ(list()->size(), 0u);  // "not_found" is an empty list
  const DeviceSigner full = DeviceSigner::full(derived_keys());
  auto t = send_bind_request(service.endpoint(), full, kSeed, chain.hp, kNoNonce, clock);
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(*t, qxd::OrvenTime::now(clock));
  clock.advance(std::chrono::seconds(1));  // a signed request is good for one use
  auto listed = list();
  ASSERT_TRUE(listed.has_value()) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  const BindRequest& r = (*listed)[0];
  EXPECT_EQ(r.dk, key_of(full));
  EXPECT_EQ(r.t, *t);
  EXPECT_EQ(r.kb, full.key_bundle());
  EXPECT_EQ(r.ds.size(), 3u);
  EXPECT_TRUE(verify_fleet_request(r, chain.hp, identity));

  // A request signed with another handle's identity key is refused by the service.
  auto wrong = send_bind_request(service.endpoint(), full, filled32(0x78), chain.hp, kNoNonce, clock);
  EXPECT_EQ(wrong.error(), "zemk bindreq_put bad_request: join request does not verify");

  // The joiner withdraws; a second withdrawal only logs.
  withdraw_bind_request(service.endpoint(), full, chain.hp, "cancel", clock);
  EXPECT_TRUE(desk.pending(chain.hp).empty());
  // Without a new time the second withdrawal would repeat the first signed request. The count of 2
  // below shows that both reached the service.
  clock.advance(std::chrono::seconds(1));
  withdraw_bind_request(service.endpoint(), full, chain.hp, "cancel", clock);
  EXPECT_EQ(service.count("bindreq_withdraw"), 2u);
}

TEST_F(JoinTest, RefusalTexts) {
  service.on("bindreq_put", [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("device_owned"); });
  EXPECT_EQ(send_bind_request(service.endpoint(), joiner, kSeed, chain.hp, kNoNonce, clock).error(),
            "this device is still enrolled in another identity's fleet — wipe it (Settings → Security), or remove "
            "it from that fleet, before joining a different one");
  service.inject(FakeZemkService::Fault::unavailable, "bindreq_list");
  EXPECT_EQ(list().error(), "ZEMK transport 503");
  // Only members may list.
  EXPECT_EQ(list_bind_requests(service.endpoint(), ed_device(0xC3), chain.hp, identity, clock).error(),
            "zemk bindreq_list not_member: signer is not a member of this fleet");
}

TEST_F(JoinTest, ListingSkipsWhatIsStaleMalformedOrUnverified) {
  const std::int64_t now = qxd::OrvenTime::now(clock);
  struct Case {
    const char* what;
    std::vector<QxdType> values;
    bool listed;
  };
  auto edit = [&](std::int64_t t, auto change) {
    auto v = req_values(joiner, t);
    change(v);
    return v;
  };
  auto same = [](std::vector<QxdType>&) {};
  // Both edges of the window count as inside: a time 300 s before or after now is listed, one tick
  // older is not. The last two values are read more leniently. A fifth value that is no hash reads
  // as zero and a sixth of another kind as no bundle, yet a sixth of the right kind whose bytes do
  // not parse drops the request.
  const std::vector<Case> cases = {
      {"exactly 300 s old", req_values(joiner, now - kBindRequestWindowTicks), true},
      {"300 s ahead", req_values(joiner, now + kBindRequestWindowTicks), true},
      {"300 s and a tick old", req_values(joiner, now - kBindRequestWindowTicks - 1), false},
      {"float time", edit(now, [](auto& v) { v[1] = QxdType::e(qxd::OrvenTime::f6(1.0)); }), false},
      {"three values", edit(now, [](auto& v) { v.erase(v.begin() + 3, v.end()); }), false},
      {"short dk", edit(now, [](auto& v) { v[0] = QxdType::bytes(Kind::ke, base::Bytes(31, 1)); }), false},
      {"ds not an egg list", edit(now, [](auto& v) { v[2] = QxdType::bytes(Kind::ge, base::Bytes{9}); }), false},
      {"identity signature altered", edit(now, [](auto& v) {
         auto b = *v[3].bytes_payload();
         b[0] ^= 1;
         v[3] = QxdType::bytes(Kind::ge, b);
       }), false},
      {"fifth not a hash: zero nh", edit(now, [](auto& v) { v[4] = QxdType::u3(1); }), true},
      {"malformed bundle", edit(now, [](auto& v) { v[5] = QxdType::bytes(Kind::ge, base::Bytes{1, 0}); }), false},
      {"sixth of another kind: no bundle", edit(now, [](auto& v) { v[5] = QxdType::u3(1); }), true},
      {"good", edit(now, same), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With one planted request per service the listing holds exactly 1 or 0, and the listing call,
    // signed at an unmoved clock, is each service's first.
    FakeZemkService fresh;
    FakeJoinDesk fresh_desk(fresh);
    fresh.store_fleet_chain(chain.hp, chain.ops);
    // Planted on the desk directly, since bindreq_put would not take a request that does not
    // verify.
    fresh_desk.plant_request(chain.hp, c.values);
    auto listed = list_bind_requests(fresh.endpoint(), member, chain.hp, identity, clock);
    ASSERT_TRUE(listed.has_value()) << listed.error();
    ASSERT_EQ(listed->size(), c.listed ? 1u : 0u);
    if (c.listed && std::string_view(c.what).starts_with("fifth")) {
      EXPECT_EQ((*listed)[0].nh, Key32{});
    }
    if (c.listed && std::string_view(c.what).starts_with("sixth")) {
      EXPECT_FALSE((*listed)[0].kb.has_value());
    }
    if (std::string_view(c.what) == "good") {
      EXPECT_TRUE((*listed)[0].kb.has_value());
    }
  }
}

// Runs the watcher on a thread of its own, with the wait replaced by one that only a notice or a
// closed channel ends. A received event tells the test that a listing is done.
TEST_F(JoinTest, WatcherListsOnEveryNoticeAndStopsAtTheEndOfAWait) {
  auto [tx, rx] = base::channel<FleetDeviceEvent>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // Written by the watcher thread, hence the mutex; the loop at the end reads without it because
  // join comes first.
  std::vector<std::chrono::nanoseconds> waits;
  std::mutex waits_mu;
  // The desk belongs to the fixture, so its shared_ptr gets a deleter that does nothing. The
  // sender is moved in: once the watcher returns, no sender is left and the channel closes.
  BindWatchState state{std::move(tx), stop, chain.hp, ed_key(0xA1), base::Secret<32>(kSeed), service.endpoint(),
                       std::shared_ptr<BindNotices>(&desk, [](BindNotices*) {}),
                       [&](base::Receiver<NoticeWake>& wake, std::chrono::nanoseconds timeout) {
                         {
                           std::lock_guard lock(waits_mu);
                           waits.push_back(timeout);
                         }
                         return wake.recv() ? WakeWait::woken : WakeWait::closed;  // only notices wake it here
                       },
                       &base::system_clock()};
  std::thread watcher([state = std::move(state)]() mutable { watch_bind_requests(std::move(state)); });

  auto first = rx.recv();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->kind, FleetDeviceEvent::Kind::requests);
  EXPECT_TRUE(first->requests.empty());

  // Sent without the fixture's clock: the watcher reads the system clock, and a request more than
  // 300 s old would be skipped.
  ASSERT_TRUE(send_bind_request(service.endpoint(), joiner, kSeed, chain.hp, kNoNonce));
  auto second = rx.recv();
  ASSERT_TRUE(second.has_value());
  ASSERT_EQ(second->requests.size(), 1u);
  EXPECT_EQ(second->requests[0].dk, key_of(joiner));

  const std::size_t lists = service.count("bindreq_list");
  // The flag has to be set before the notice. In the other order the watcher could wake, see no
  // stop, list once more and then wait for a notice that never comes, and join would hang.
  stop->store(true);
  desk.notify("request", chain.hp);  // ends the wait
  watcher.join();
  EXPECT_EQ(service.count("bindreq_list"), lists);
  EXPECT_FALSE(rx.recv().has_value());  // the watcher dropped its sender
  for (auto w : waits) {
    EXPECT_GE(w, std::chrono::seconds(4));
    EXPECT_LT(w, std::chrono::seconds(8));
  }
}

// Here the watcher runs on the test's own thread and the wait never blocks. The course is list,
// pause, list, pause with stop set; the events queue in the channel until the call returns.
TEST_F(JoinTest, WatcherListsAgainAfterATimedOutPauseAndSleepsOnItsClockOnceNoticesEnd) {
  struct Case {
    const char* what;
    WakeWait outcome;
    bool sleeps;  // a fresh 4 to 8 s on the watcher's clock after each pause
  };
  for (const Case& c : {Case{"timed out", WakeWait::timed_out, false}, Case{"notices ended", WakeWait::closed, true}}) {
    SCOPED_TRACE(c.what);
    const std::chrono::nanoseconds slept_before = clock.slept();
    auto [tx, rx] = base::channel<FleetDeviceEvent>();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::chrono::nanoseconds> pauses;
    BindWatchState state{std::move(tx), stop, chain.hp, ed_key(0xA1), base::Secret<32>(kSeed), service.endpoint(),
                         nullptr,
                         [&](base::Receiver<NoticeWake>&, std::chrono::nanoseconds timeout) {
                           pauses.push_back(timeout);
                           // Lets the time of the pause pass as a real timeout would. This moves
                           // the clock without counting as sleep, so slept stays 0 here.
                           if (c.outcome == WakeWait::timed_out) clock.advance(timeout);
                           if (pauses.size() == 2) stop->store(true);
                           return c.outcome;
                         },
                         &clock};
    watch_bind_requests(std::move(state));

    std::size_t listings = 0;
    while (auto event = rx.try_recv()) {
      EXPECT_EQ(event->kind, FleetDeviceEvent::Kind::requests);
      ++listings;
    }
    EXPECT_EQ(listings, 2u) << "the first pause ends in the next listing";
    ASSERT_EQ(pauses.size(), 2u);
    for (auto p : pauses) {
      EXPECT_GE(p, std::chrono::seconds(4));
      EXPECT_LT(p, std::chrono::seconds(8));
    }
    const std::chrono::nanoseconds slept = clock.slept() - slept_before;
    if (c.sleeps) {
      // Once notices have ended a pause returns at once, and the watcher would list in a tight
      // loop if it did not sleep by itself. Two sleeps of 4 to under 8 s give 8 to under 16 s, so
      // it sleeps after the last pause too.
      EXPECT_GE(slept, std::chrono::seconds(8));
      EXPECT_LT(slept, std::chrono::seconds(16));
    } else {
      EXPECT_EQ(slept, std::chrono::nanoseconds(0));
    }
  }
}

TEST_F(JoinTest, MembershipSnapshot) {
  chain.add(member, joiner);  // never declared: mask 1
  chain.simple(FleetOpKind::lock, member, key_of(joiner));
  service.store_fleet_chain(chain.hp, chain.ops);
  auto [tx, rx] = base::channel<MembershipSnapshot>();
  int woken = 0;
  WakeHook wake = std::make_shared<const std::function<void(std::uint8_t)>>([&](std::uint8_t e) {
    EXPECT_EQ(e, kFleetWakeEvent);
    ++woken;
  });
  refresh_fleet_membership({tx, chain.hp, service.endpoint(), wake, &clock});
  auto snap = rx.try_recv();
  ASSERT_TRUE(snap.has_value());
  EXPECT_EQ(snap->members, (std::vector<MembershipEntry>{{key_of(member), 1}, {key_of(joiner), 1}}));
  // A locked device stays a member, so the joiner is in both lists.
  EXPECT_EQ(snap->locked, std::vector<Key32>{key_of(joiner)});
  EXPECT_EQ(snap->floor, 1);
  EXPECT_EQ(woken, 1);

  // No chain, or a fetch that fails: nothing posted, no wake.
  refresh_fleet_membership({tx, filled32(0x12), service.endpoint(), wake, &clock});
  service.inject(FakeZemkService::Fault::connect, "fleet_get");
  refresh_fleet_membership({tx, chain.hp, service.endpoint(), wake, &clock});
  // The test still holds tx, so an idle channel reports empty rather than closed.
  EXPECT_EQ(rx.try_recv().error(), base::RecvError::empty);
  EXPECT_EQ(woken, 1);
}

}  // namespace
}  // namespace zemk
