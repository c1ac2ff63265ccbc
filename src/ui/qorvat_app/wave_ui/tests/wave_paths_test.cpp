// Where a call's signals and media go: the express fan-out's paths and relay
// devices, the address scopes, the spool's names and register, and a spool
// dropped unkept leaving nothing behind.

#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
namespace conv = conversation;
namespace calls = ui::wave_ui;
using conv::CallSignalKind;
using network::SocketAddr;
using wave::WavePhase;

// The port defaults to 4383, which the expected path strings below spell out. Cases that differ by
// port alone pass their own.
SocketAddr v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port = 4383) {
  return SocketAddr::v4({a, b, c, d}, port);
}
// Writes each group high byte first, so 0x2001 becomes 0x20, 0x01. Eight groups fill the sixteen
// octets and the list must not hold more; a shorter one leaves the rest zero, so an empty list
// gives the unspecified address.
SocketAddr v6(std::initializer_list<std::uint16_t> groups, std::uint16_t port = 4383) {
  network::Ipv6Octets o{};
  std::size_t i = 0;
  for (std::uint16_t g : groups) {
    o[i++] = static_cast<std::uint8_t>(g >> 8);
    o[i++] = static_cast<std::uint8_t>(g & 0xFF);
  }
  return SocketAddr::v6(o, port);
}
// Ten zero octets, two of 0xFF and then the four IPv4 octets: the IPv4-mapped form ::ffff:a.b.c.d.
SocketAddr mapped(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return SocketAddr::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, a, b, c, d}, 4383);
}

TEST(WaveAddresses, PushUniqueKeepsOutDuplicatesLoopbackAndUnspecified) {
  struct Case {
    const char* name;
    SocketAddr addr;
    bool kept;
  } cases[] = {
      {"public IPv4", v4(203, 0, 113, 5), true},
      {"the same again", v4(203, 0, 113, 5), false},
      {"same host, other port", v4(203, 0, 113, 5, 4384), true},
      {"IPv4 loopback", v4(127, 0, 0, 1), false},
      {"IPv4 loopback elsewhere in 127/8", v4(127, 9, 9, 9), false},
      {"IPv4 unspecified", v4(0, 0, 0, 0), false},
      {"IPv6 loopback", v6({0, 0, 0, 0, 0, 0, 0, 1}), false},
      {"IPv6 unspecified", v6({}), false},
      {"mapped loopback", mapped(127, 0, 0, 1), false},
      {"mapped unspecified", mapped(0, 0, 0, 0), false},
      {"private IPv4", v4(192, 168, 1, 9), true},
      {"IPv6", v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 9}), true},
  };
  std::vector<SocketAddr> list;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case, since each kept address makes the list one longer.
    const std::size_t before = list.size();
    calls::push_unique_addr(list, c.addr);
    EXPECT_EQ(list.size(), before + (c.kept ? 1 : 0));
  }
  EXPECT_TRUE(calls::addr_list_contains(list, v4(192, 168, 1, 9)));
  // The host is in the list with port 4383, but the lookup compares the port as well.
  EXPECT_FALSE(calls::addr_list_contains(list, v4(192, 168, 1, 9, 1)));
}

TEST(WaveAddresses, LanScopeAndLanClassDifferWhereTheyShould) {
  // No public address of our own is given here, so the class is judged from the peer's address
  // alone.
  const std::optional<SocketAddr> none;
  struct Case {
    const char* name;
    SocketAddr addr;
    bool scoped, lan_class;
  } cases[] = {
      {"10/8", v4(10, 1, 2, 3), true, true},
      {"172.16/12", v4(172, 31, 0, 1), true, true},
      {"172.32 is public", v4(172, 32, 0, 1), false, false},
      {"192.168/16", v4(192, 168, 0, 1), true, true},
      {"carrier NAT 100.64/10", v4(100, 64, 1, 2), true, false},
      {"link-local", v4(169, 254, 0, 9), true, true},
      {"loopback", v4(127, 0, 0, 1), true, false},
      {"public IPv4", v4(198, 51, 100, 7), false, false},
      {"mapped private", mapped(10, 0, 0, 1), true, true},
      {"ULA", v6({0xfd12, 0x3456, 0, 0, 0, 0, 0, 1}), true, true},
      {"IPv6 link-local", v6({0xfe80, 0, 0, 0, 0, 0, 0, 1}), true, true},
      {"the sentinel", v4(0, 0, 0, 0, 0), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calls::lan_scope_of_addr(c.addr), c.scoped);
    EXPECT_EQ(calls::lan_class_addr(c.addr, none), c.lan_class);
  }
}

TEST(WaveAddresses, APublicIpv6PeerIsLanClassOnlyInsideOurOwnSlash64) {
  // The /64 is the first four groups, here 2001:db8:1:2. Our address ending in 5 shares them and
  // matches; the next one has 3 as its fourth group and does not.
  const SocketAddr peer = v6({0x2001, 0xdb8, 1, 2, 0, 0, 0, 9});
  EXPECT_TRUE(calls::lan_class_addr(peer, v6({0x2001, 0xdb8, 1, 2, 0, 0, 0, 5})));
  EXPECT_FALSE(calls::lan_class_addr(peer, v6({0x2001, 0xdb8, 1, 3, 0, 0, 0, 5})));
  EXPECT_FALSE(calls::lan_class_addr(peer, std::nullopt));
  EXPECT_FALSE(calls::lan_class_addr(peer, v4(198, 51, 100, 7))) << "our reflexive address is IPv4";
  // The two addresses share their first three octets, which still doesn't count: the shared-prefix
  // rule is for IPv6.
  EXPECT_FALSE(calls::lan_class_addr(v4(198, 51, 100, 7), v4(198, 51, 100, 8))) << "public IPv4 never";
}

TEST(WaveSpool, NamesFollowTheCallIdsByteOrder) {
  calls::CallId id{};
  // Steps of 0x11 from 0x01 give the bytes 01 12 23 34 45 56 67 78. All differ, so a swapped or
  // reversed order would show in the names.
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>(0x01 + 0x11 * i);
  EXPECT_EQ(calls::spool_entry_name(id), "wave.spool.0112233445566778");
  EXPECT_EQ(calls::spool_file_name(id), "wavespool-0112233445566778.tmp");
  // The first byte of the id is the highest of the number, so the hex digits read the same as in
  // the names. The log id is the first four bytes of that.
  EXPECT_EQ(calls::wave_short_id(id), 0x0112233445566778u);
  EXPECT_EQ(calls::wave_log_id(id), "01122334");
  calls::CallId zeros{};
  EXPECT_EQ(calls::wave_log_id(zeros), "00000000") << "always 8 digits";
  // The register is 72 bytes: a 32-byte key, a 32-byte identity key and the 8-byte offer time.
  // Distinct fills show where each part starts.
  const base::Bytes reg = calls::spool_register(base::Secret<32>(filled(0xAA)), filled(0xBB), 0x0102030405060708);
  ASSERT_EQ(reg.size(), 72u);
  EXPECT_EQ(reg[0], 0xAA);
  EXPECT_EQ(reg[32], 0xBB);
  EXPECT_EQ(reg[64], 0x08) << "the offer time little-endian";
  EXPECT_EQ(reg[71], 0x01);
}

// A's app alone is put to work here. B exists to give A a real friendship and contact, and hears
// nothing, because A's messaging.send is replaced by one that accepts and drops.
class WaveFanOut : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start_friends(a, b);
    ui::QorvatApp& app = *a.app;
    app.messaging.send = [](ui::AppState&, std::size_t, const ui::ChatMessage&) { return true; };
    app.messaging.push_history = [](ui::AppState&, std::size_t, std::span<const conv::MessageRow>, bool,
                                    const std::optional<conv::Id32>&) {};
    // Keeps the device and kind and drops the payload: the tests count how many relay sends there
    // were, not what was in them.
    app.call_seams.relay_express = [this](ui::AppState&, const ui::CallKey& device, base::Bytes, std::string kind) {
      relayed.emplace_back(device, kind);
    };
    app.call_seams.spawn_wave_engine = [this](ui::AppState&, wave::WaveEngineConfig config, const wave::EngineHandle&,
                                              base::Receiver<wave::AudioDatagram>, std::uint64_t) {
      engines.push_back(std::move(config));
      return true;
    };
    app.call_seams.runtime_folder = [this]() -> std::expected<std::filesystem::path, std::string> {
      return root() / "run";
    };
  }
  // Refers into the contacts vector, so the reference must not be used after contacts are added or
  // cleared.
  types::Contact& peer() { return a.app->contacts[0]; }
  // Waits until every job posted to `p`'s seal worker so far has run.
  static void drain_seal_worker(Peer& p) {
    // Shared between this function and the job, so the promise exists for as long as either of
    // them needs it.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ready = done->get_future();
    // If the worker refuses the job, the assertion returns before the wait. The wait would not end
    // otherwise, since `done` here keeps the unfulfilled promise alive.
    ASSERT_TRUE(qorvat::app::post_boxed_job(p.app->seal_worker, [done] { done->set_value(); }));
    ready.wait();
  }
  // The paths of the last "fired" line.
  static std::string fired_paths() {
    const std::vector<std::string> lines = log_lines_starting("WAVE: express ");
    // Searches from the newest line back and passes over express lines that report something else,
    // such as a skipped signal.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      const std::size_t open = it->find('['), close = it->find(']');
      if (it->find(" fired ") != std::string::npos && open != std::string::npos) {
        return it->substr(open + 1, close - open - 1);
      }
    }
    // No address looks like this, so a test expecting a path fails if nothing was fired.
    return "(none)";
  }
  // Puts an answered call placed by A straight into the app, without dialling. It has no engine,
  // spool or answering device; tests that need those set them.
  void active_call() {
    wave::WaveState call;
    call.phase = WavePhase::Active;
    call.call_id.fill(0x80);
    call.peer_party = peer().identity_key;
    call.outgoing = true;
    call.offer_time = qxd::OrvenTime::now(clock);
    a.app->call = call;
  }

  Peer a, b;
  std::vector<std::pair<ui::CallKey, std::string>> relayed;
  std::vector<wave::WaveEngineConfig> engines;
};

TEST_F(WaveFanOut, PathsAreDeduplicatedAndKeepLoopbackAndUnspecifiedOut) {
  types::Contact& c = peer();
  // The same address is given three times, as the contact's own, a device's and the validated
  // path, to show that duplicates are removed across sources and not just within one.
  c.ip = v4(203, 0, 113, 5);
  c.devices.push_back({v4(203, 0, 113, 5), v4(127, 0, 0, 1), *c.pubkey});
  c.devices.push_back({v4(0, 0, 0, 0), v4(192, 168, 1, 7), filled(0x99)});
  c.fleet_members = {*c.pubkey, filled(0x99)};
  c.validated_path = types::ValidatedPath{v4(203, 0, 113, 5), std::chrono::steady_clock::now()};
  // Set in the IPv6-mapped form, while the log has to show plain IPv4.
  a.app->services->network_tables().media->set_live_addr(mapped(198, 51, 100, 1));
  calls::fire_express_signal(*a.app, 0, calls::wave_signal(CallSignalKind::offer, calls::CallId{}),
                             qxd::OrvenTime::now(clock), filled(0x1A));
  const std::string paths = fired_paths();
  EXPECT_TRUE(paths.starts_with("198.51.100.1:4383")) << paths << " (the media peer first, as IPv4)";
  // Equal first and last positions mean that the address isn't listed twice.
  EXPECT_EQ(paths.find("203.0.113.5:4383"), paths.rfind("203.0.113.5:4383")) << paths;
  EXPECT_NE(paths.find("192.168.1.7:4383"), std::string::npos) << paths;
  EXPECT_EQ(paths.find("127.0.0.1"), std::string::npos) << paths;
  EXPECT_EQ(paths.find("0.0.0.0"), std::string::npos) << paths;
}

TEST_F(WaveFanOut, AHangUpWithNowhereToGoIsSkippedButStillRidesTheLane) {
  types::Contact& c = peer();
  // Takes away every source of a path or relay device: the address, the key, the device list and
  // the fleet.
  c.ip.reset();
  c.pubkey.reset();
  c.devices.clear();
  c.fleet_members.clear();
  std::vector<conv::ControlValue> lane;
  // Replaces the fixture's send to catch what goes into the lane. Messages without a control value
  // are accepted but not counted.
  a.app->messaging.send = [&](ui::AppState&, std::size_t, const ui::ChatMessage& m) {
    if (m.control) lane.push_back(*m.control);
    return true;
  };
  // The result stays true although the express copy had nowhere to go.
  EXPECT_TRUE(calls::send_wave_signal(*a.app, 0, calls::wave_signal(CallSignalKind::hangup, calls::CallId{}),
                                      qxd::OrvenTime::now(clock)));
  EXPECT_EQ(lane.size(), 1u);
  EXPECT_EQ(log_lines_starting("WAVE: express hangup skipped \u2014 no direct path and no relay device known").size(), 1u);
  EXPECT_TRUE(relayed.empty());
}

// With a validated path, decline, busy and taken rely on it alone, while an answer and a hang-up
// are also relayed to each device.
TEST_F(WaveFanOut, ADeclineWithAValidatedPathGoesDirectOnlyAnAnswerAlsoByRelay) {
  types::Contact& c = peer();
  // The path is stamped by the steady clock, not by the test's manual one.
  c.validated_path = types::ValidatedPath{v4(203, 0, 113, 9), std::chrono::steady_clock::now()};
  const std::size_t devices = ui::sync::contact_device_keys(c).size();
  ASSERT_GT(devices, 0u);
  struct Case {
    CallSignalKind kind;
    bool relays;
  } cases[] = {{CallSignalKind::decline, false}, {CallSignalKind::busy, false}, {CallSignalKind::taken, false},
               {CallSignalKind::answer, true}, {CallSignalKind::hangup, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(conv::call_signal_name(k.kind)));
    // Emptied for each kind, so the count belongs to this signal alone.
    relayed.clear();
    calls::fire_express_signal(*a.app, 0, calls::wave_signal(k.kind, calls::CallId{}), qxd::OrvenTime::now(clock),
                               std::nullopt);
    EXPECT_EQ(fired_paths(), "203.0.113.9:4383");
    EXPECT_EQ(relayed.size(), k.relays ? devices : 0u) << "one era key";
  }
  // The same decline is sent again with nothing changed but the path, which shows that the path is
  // what held the relay back.
  c.validated_path.reset();
  relayed.clear();
  calls::fire_express_signal(*a.app, 0, calls::wave_signal(CallSignalKind::decline, calls::CallId{}),
                             qxd::OrvenTime::now(clock), std::nullopt);
  EXPECT_EQ(relayed.size(), devices) << "without a validated path a decline goes by relay";
}

TEST_F(WaveFanOut, WithoutACandidateTheEngineStartsOnTheSentinel) {
  // The peer's key stays known while its address is gone, so the answering device can be named but
  // not reached.
  peer().ip.reset();
  active_call();
  a.app->call->peer_device = *peer().pubkey;
  const calls::MediaStart started =
      calls::start_wave_media(*a.app, 0, 1, base::Secret<32>(filled(0x5E)), true);
  ASSERT_EQ(engines.size(), 1u);
  EXPECT_EQ(engines[0].peer_addr, v4(0, 0, 0, 0, 0));
  EXPECT_FALSE(engines[0].lan_class);
  EXPECT_TRUE(engines[0].offerer);
  EXPECT_TRUE(started.engine);
  // The device's key is left here as the punch target, so the call isn't given up for want of an
  // address.
  EXPECT_EQ(a.app->pending_punch_target, peer().pubkey);
  EXPECT_EQ(log_lines_starting("WAVE: no reachable address for the answering device").size(), 1u);
}

TEST_F(WaveFanOut, NoSecretStartsNoMedia) {
  active_call();
  // The missing secret is the one difference from the tests around it. It stops both the engine
  // and the spool, and the engine seam isn't even called.
  const calls::MediaStart started = calls::start_wave_media(*a.app, 0, 1, std::nullopt, true);
  EXPECT_FALSE(started.engine);
  EXPECT_FALSE(started.spool);
  EXPECT_TRUE(engines.empty());
}

TEST_F(WaveFanOut, ASpoolDroppedUnkeptLeavesNoRegisterEntryAndNoFile) {
  active_call();
  calls::MediaStart started = calls::start_wave_media(*a.app, 0, 1, base::Secret<32>(filled(0x5E)), true);
  ASSERT_TRUE(started.spool);
  const std::filesystem::path path = started.spool->path;
  EXPECT_EQ(path.parent_path(), root() / "run");
  // Masking with perms::all leaves the nine read, write and execute bits. They must be exactly the
  // owner's three, with none for group or others.
  EXPECT_EQ(std::filesystem::status(path.parent_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all) << "the spool folder is private";
  // The temporary stream closes at the end of the statement, so the contents are in the file
  // before the call ends.
  std::ofstream(path) << "records";
  const std::string entry = calls::spool_entry_name(a.app->call->call_id);
  // The register entry is stored by a job on the seal worker. Reading storage before that job has
  // run could miss it.
  drain_seal_worker(a);
  auto held = a.app->storage->get_named(entry);
  // Two levels: the outer value says that the read worked, the inner one that the entry exists.
  // The last two checks of this test rely on the difference.
  ASSERT_TRUE(held && *held) << "the register entry was stored";
  EXPECT_EQ((*held)->size(), 72u);
  EXPECT_EQ(log_lines_starting("WAVE: spool register persisted (8080808080808080)").size(), 1u);
  // The media start hands the spool and engine to its caller. They have to be moved into the call,
  // because end_wave deals with what the call holds.
  a.app->call->spool = std::move(started.spool);
  a.app->call->engine = std::move(started.engine);
  // The contact goes while the call runs: the call ends without a row, its recording unkept.
  a.app->contacts.clear();
  // The outcome is Answered, which would normally send the recording to the keep, as the next test
  // shows. The missing contact is what makes it dropped here.
  calls::end_wave(*a.app, wave::WaveOutcome::Answered, a.app->call->offer_time);
  EXPECT_FALSE(a.app->call);
  EXPECT_FALSE(std::filesystem::exists(path));
  // The file is already gone when end_wave returns, but the entry's removal goes through the
  // worker, so it needs a second wait.
  drain_seal_worker(a);
  held = a.app->storage->get_named(entry);
  ASSERT_TRUE(held);
  EXPECT_FALSE(*held) << "no register entry for a later start to keep";
}

TEST_F(WaveFanOut, AnAnsweredCallsSpoolGoesToTheKeep) {
  std::vector<std::pair<std::filesystem::path, base::Bytes>> kept;
  // Stands in for the transcode and records the path and register bytes it would have been given.
  a.app->call_seams.spawn_keep_transcode = [&](ui::AppState&, const std::filesystem::path& p, const base::Bytes& e,
                                                std::optional<std::thread>) { kept.emplace_back(p, e); };
  active_call();
  calls::MediaStart started = calls::start_wave_media(*a.app, 0, 1, base::Secret<32>(filled(0x5E)), true);
  ASSERT_TRUE(started.spool);
  // The key and the offer time are copied first: the spool is moved away on the next line, and
  // end_wave clears the call.
  const base::Secret<32> key = started.spool->key;
  a.app->call->spool = std::move(started.spool);
  const std::int64_t offer = a.app->call->offer_time;
  calls::end_wave(*a.app, wave::WaveOutcome::Answered, offer);
  ASSERT_EQ(kept.size(), 1u);
  // Rebuilding the register from the key, the peer's identity key and the offer time shows that
  // the keep gets the same 72 bytes that a stored entry holds.
  EXPECT_EQ(kept[0].second, calls::spool_register(key, peer().identity_key, offer));
}

}  // namespace
}  // namespace qorvat::testing
