// The bootstrap against the in-process service: what the service can open of
// the announce, the reply rules, the reading of "announce_ok" and the rerun
// after a refused stamp.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/network/zemk/bootstrap/bootstrap.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::network::zemk {
namespace {

using base::testing::filled;
using ::zemk::testing::FakeZemkService;

// Each test gets its own service, clock and keys. The time base is built from the clock, so the
// clock has to be declared before it.
struct BootstrapTest : base::testing::SandboxTest {
  FakeZemkService fake;
  service_client::ProcessRuntime runtime{1, 2};
  base::ManualClock clock;
  TimeBase time{clock};
  FixedLocalIp local_ip;
  ::zemk::DeviceSigner keys = ::zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0xD1)));
  Key32 party_seed = filled(0xA1);
  Key32 hp = filled(0xB1);

  void SetUp() override {
    SandboxTest::SetUp();
    // Some tests compare the complete list of log lines, so lines written before the test must be
    // gone.
    logging::clear_log();
  }
  // The environment points at the fixture's members, so it must not outlive the test. A test that
  // talks to another service builds its own.
  BootstrapEnv env() { return BootstrapEnv{fake.endpoint(), &runtime, &time, &local_ip, &clock, nullptr}; }
  // The default port 4383 is what the expected address texts of the plain runs end in.
  BootstrapOutcome run(std::uint16_t port = 4383) { return run_bootstrap(env(), keys, party_seed, hp, port); }
  void answer_announce_with(std::vector<qxd::QxdField> fields) { fake.set_announce_reply(std::move(fields)); }
};

// Builds a field holding a single value, which is the one wire::first_value picks up in the reply
// reader.
qxd::QxdField field(std::string name, qxd::QxdType value) {
  qxd::QxdField f;
  f.name = std::move(name);
  f.values.push_back(std::move(value));
  return f;
}

// Follows one run without faults from both ends: first what the caller gets back, then what the
// service received and could open.
TEST_F(BootstrapTest, TheServiceOpensWhatTheAnnounceSealed) {
  const BootstrapOutcome out = run();
  ASSERT_FALSE(out.error) << out.error->message;
  EXPECT_TRUE(out.peers.empty());
  ASSERT_TRUE(out.observed);
  // The address comes from the service's reply, and the port is the one this run announced.
  EXPECT_EQ(out.observed->to_text(), "198.51.100.7:4383");
  EXPECT_EQ(out.identities_known, 1u);

  // The challenge carries an empty section and no signer.
  const auto challenges = fake.received("challenge");
  ASSERT_EQ(challenges.size(), 1u);
  EXPECT_TRUE(challenges[0].section.fields.empty());
  EXPECT_FALSE(challenges[0].signer);

  const auto announced = fake.announced();
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].values, 4u);  // no local address
  EXPECT_EQ(announced[0].handle_proof, hp);
  EXPECT_EQ(announced[0].port, 4383u);
  EXPECT_FALSE(announced[0].local_ip);
  // The avatar key is derived from the device keys and the party seed. It must differ from the
  // device's own public key, which signs the announce as checked below.
  EXPECT_EQ(announced[0].avatar_key, derive_handle_avatar_key(keys, party_seed).public_key());
  EXPECT_NE(announced[0].avatar_key, keys.ed25519().public_key());
  EXPECT_EQ(fake.received("announce").at(0).signer, keys.ed25519().public_key());
  // The device joined its fleet first.
  EXPECT_EQ(fake.fleet_members(hp), std::vector<Key32>{keys.ed25519().public_key()});
  // Comparing the whole list also proves that a successful run logs this one line and nothing
  // else.
  EXPECT_EQ(logging::read_log_texts(),
            std::vector<std::string>{"ZEMK: announce ok, 1 identities known, we look like 198.51.100.7:4383"});
}

TEST_F(BootstrapTest, ALocalAddressIsTheFourthSealedValue) {
  // Setting an address before the run is the only change from the plain announce, and it raises
  // the number of sealed values from 4 to 5.
  local_ip.set(Ipv4Octets{192, 168, 1, 20});
  ASSERT_FALSE(run().error);
  const auto announced = fake.announced();
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].values, 5u);
  EXPECT_EQ(announced[0].local_ip, (std::array<std::uint8_t, 4>{192, 168, 1, 20}));
}

// Both requests use the same keys, values and time (1000), so a difference in the sealed bytes can
// only come from the sealing itself.
TEST_F(BootstrapTest, TwoAnnouncesOfTheSameValuesDiffer) {
  AnnounceValues values{filled(1), hp, 4383, std::nullopt, filled(2)};
  auto a = build_announce_request(keys, values, fake.sealing_key(), 1000);
  auto b = build_announce_request(keys, values, fake.sealing_key(), 1000);
  ASSERT_TRUE(a && b);
  // Digs out the sealed bytes: the section starts where the header ends, and its first field holds
  // the wrapped value.
  const auto payload = [](const base::Bytes& doc) {
    auto header = qxd::QxdHeader::parse(doc);
    auto section = qxd::QxdSection::parse_at(header->toc, doc, header->header_length);
    return section->fields.at(0).values.at(0).get_if<qxd::Wrapped>()->bytes;
  };
  const base::Bytes pa = payload(*a), pb = payload(*b);
  ASSERT_EQ(pa.size(), pb.size());
  EXPECT_NE(base::Bytes(pa.begin(), pa.begin() + 32), base::Bytes(pb.begin(), pb.begin() + 32));  // ephemeral keys
  // Bytes 0 to 31 and 32 to 43 are compared separately, so a fresh key would not hide a repeated
  // nonce.
  EXPECT_NE(base::Bytes(pa.begin() + 32, pa.begin() + 44), base::Bytes(pb.begin() + 32, pb.begin() + 44));  // nonces
}

TEST_F(BootstrapTest, OnlyTheServicesSignatureMakesAChallenge) {
  // Another seed gives this service another signing key, so its reply is well formed but does not
  // match the pinned key.
  FakeZemkService other(0x77);
  const auto foreign = other.reply(qxd::QxdSection("challenge_ok")).body;
  // No signer is given to this builder, so the document has the right section but no signature.
  qxd::QxdBuilder unsigned_builder;
  unsigned_builder.add_section(qxd::QxdSection("challenge_ok"));
  const auto plain = *unsigned_builder.build();
  for (const base::Bytes& reply : {foreign, plain}) {
    auto hash = verify_zemk_challenge(reply, fake.service_key());
    ASSERT_FALSE(hash);
    EXPECT_TRUE(hash.error().starts_with("Challenge verification failed - not from authentic ZEMK: ")) << hash.error();
  }
  // The same section signed by the pinned service passes, which shows that the two failures above
  // come from the signer and not from the shape of the reply.
  auto own = verify_zemk_challenge(fake.reply(qxd::QxdSection("challenge_ok")).body, fake.service_key());
  EXPECT_TRUE(own);

  // A foreign challenge ends the run before any announce.
  fake.on("challenge", [&](FakeZemkService&, const ::zemk::testing::ServiceRequest&) {
    return other.reply(qxd::QxdSection("challenge_ok"));
  });
  const BootstrapOutcome out = run();
  ASSERT_TRUE(out.error);
  EXPECT_TRUE(out.error->message.starts_with("Challenge verification failed")) << out.error->message;
  EXPECT_EQ(fake.count("announce"), 0u);
}

// Each case spoils one answer of a fresh service and checks the exact message and kind that reach
// the caller of run_bootstrap.
TEST_F(BootstrapTest, ReplyRules) {
  struct Case {
    const char* name;
    std::function<void(FakeZemkService&)> arrange;
    std::string error;
    // Cases that leave this out expect a general failure; only the device_locked and device_owned
    // reasons have kinds of their own here.
    BootstrapError::Kind kind = BootstrapError::Kind::other;
  };
  const std::vector<Case> cases = {
      {"503 to the challenge", [](FakeZemkService& f) { f.inject(FakeZemkService::Fault::unavailable, "challenge"); },
       "ZEMK is having trouble \xE2\x80\x94 couldn't challenge"},
      {"404 to the announce",
       [](FakeZemkService& f) {
         f.on("announce", [](FakeZemkService&, const ::zemk::testing::ServiceRequest&) {
           // The body is empty, so no refusal can be found in it and the status alone decides the
           // message.
           return service_client::HttpReply{{}, 404};
         });
       },
       "ZEMK rejected announce"},
      {"a refusal with status 200", [](FakeZemkService& f) { f.refuse_next("challenge", "busy", "", 200); },
       "ZEMK rejected challenge (busy)"},
      {"a refusal with a detail", [](FakeZemkService& f) { f.refuse_next("announce", "slow", "try later"); },
       "ZEMK: try later"},
      {"a locked device without detail", [](FakeZemkService& f) { f.refuse_next("announce", "device_locked"); },
       "device_locked: ", BootstrapError::Kind::device_locked},
      {"a locked device's detail", [](FakeZemkService& f) { f.refuse_next("challenge", "device_locked", "by m"); },
       "device_locked: by m", BootstrapError::Kind::device_locked},
      {"an owned device", [](FakeZemkService& f) { f.refuse_next("announce", "device_owned"); },
       "ZEMK rejected announce (device_owned)", BootstrapError::Kind::device_owned},
      {"a detail naming a lock is no lock", [](FakeZemkService& f) { f.refuse_next("announce", "x", "device_locked"); },
       "ZEMK: device_locked"},
      {"no connection", [](FakeZemkService& f) { f.inject(FakeZemkService::Fault::connect, "challenge"); },
       "No connection to ZEMK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new service for each case keeps a handler, fault or refusal set up for one from reaching
    // the next. The runtime, time base and keys are shared.
    FakeZemkService service;
    c.arrange(service);
    BootstrapEnv e{service.endpoint(), &runtime, &time, &local_ip, &clock, nullptr};
    const BootstrapOutcome out = run_bootstrap(e, keys, party_seed, hp, 4383);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->message, c.error);
    EXPECT_EQ(out.error->kind, c.kind);
    // A failed run reports no partial result, even when the challenge succeeded and only the
    // announce was turned down.
    EXPECT_FALSE(out.observed);
    EXPECT_EQ(out.identities_known, 0u);
  }
}

// Feeds signed replies straight to the parser, then checks through a full run how a missing
// address is logged.
TEST_F(BootstrapTest, WhatAnAnnounceOkYields) {
  struct Case {
    const char* name;
    std::vector<qxd::QxdField> fields;
    std::optional<std::string> observed;
    std::uint32_t count;
  };
  // Text is accepted in the kinds x, a and d. The number 70000 shows that limits belong to the
  // field: as a count it fits 32 bits and is kept, as a port it exceeds 65535, becomes 0 and takes
  // the address with it.
  const std::vector<Case> cases = {
      {"all three", {field("count", qxd::QxdType::u5(70000)), field("ip", qxd::QxdType::x("10.1.2.3")), field("port", qxd::QxdType::u4(9))}, "10.1.2.3:9", 70000},
      {"no ip", {field("count", qxd::QxdType::u(2)), field("port", qxd::QxdType::u(9))}, std::nullopt, 2},
      {"no count", {field("ip", qxd::QxdType::a("10.1.2.3")), field("port", qxd::QxdType::u(9))}, "10.1.2.3:9", 0},
      {"boolean count", {field("count", qxd::QxdType::u0(true)), field("ip", qxd::QxdType::d("10.1.2.3")), field("port", qxd::QxdType::u(9))}, "10.1.2.3:9", 1},
      {"unspecified v4", {field("ip", qxd::QxdType::x("0.0.0.0")), field("port", qxd::QxdType::u(9))}, std::nullopt, 0},
      {"unspecified v6", {field("ip", qxd::QxdType::x("::")), field("port", qxd::QxdType::u(9))}, std::nullopt, 0},
      {"trailing character", {field("ip", qxd::QxdType::x("10.1.2.3x")), field("port", qxd::QxdType::u(9))}, std::nullopt, 0},
      {"port 0", {field("ip", qxd::QxdType::x("10.1.2.3")), field("port", qxd::QxdType::u(0))}, std::nullopt, 0},
      {"port too large", {field("ip", qxd::QxdType::x("10.1.2.3")), field("port", qxd::QxdType::u(70000))}, std::nullopt, 0},
      {"ipv6", {field("ip", qxd::QxdType::x("2001:db8::1")), field("port", qxd::QxdType::u(4383))}, "[2001:db8::1]:4383", 0},
      {"count of another kind", {field("count", qxd::QxdType::i(5))}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qxd::QxdSection ok("announce_ok");
    ok.fields = c.fields;
    auto read = parse_bootstrap_reply(fake.reply(ok).body, fake.service_key());
    // Every row must parse, since odd fields cost only their own value and never the whole reply.
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(socket_addr_text(read->observed), c.observed);
    EXPECT_EQ(read->identities_known, c.count);
  }
  // Unlike a bad field, a signature by another key fails the whole reading, although the section
  // name is right.
  auto foreign = parse_bootstrap_reply(FakeZemkService(0x77).reply(qxd::QxdSection("announce_ok")).body,
                                       fake.service_key());
  ASSERT_FALSE(foreign);
  EXPECT_TRUE(foreign.error().starts_with("Verified parse of announce_ok: ")) << foreign.error();

  // No usable address is logged as unknown.
  answer_announce_with({field("ip", qxd::QxdType::x("::")), field("port", qxd::QxdType::u(9))});
  const BootstrapOutcome out = run();
  ASSERT_FALSE(out.error) << out.error->message;
  EXPECT_FALSE(out.observed);
  EXPECT_EQ(logging::read_log_texts(),
            std::vector<std::string>{"ZEMK: announce ok, 0 identities known, we look like (unknown)"});
}

// Covers three refusals for a wrong stamp: one that a second run cures, one that comes back, and
// one without a readable time.
TEST_F(BootstrapTest, ARefusedStampReanchorsTheClockAndRunsOnceMore) {
  // The digits are read up to the first other character, so "123x" yields 123 and the trailing
  // letter does no harm.
  fake.refuse_next("announce", "stamp", "server_now=123x");
  const BootstrapOutcome out = run();
  ASSERT_FALSE(out.error) << out.error->message;
  // The rerun starts again from the challenge instead of repeating only the announce, so both
  // counts reach 2.
  EXPECT_EQ(fake.count("challenge"), 2u);
  EXPECT_EQ(fake.count("announce"), 2u);
  // A million ticks is about 0.7 ms at 1'420'407'826 ticks per second, so the time base must have
  // taken over the service's reading.
  EXPECT_LT(time.now_ticks(), 1'000'000);  // the service's clock read 123

  FakeZemkService twice;
  // Both announces are refused here. The run gives up after the second, so the count stays at 2
  // and the refusal's detail becomes the error.
  twice.refuse_next("announce", "stamp", "server_now=5", 0, 2);
  BootstrapEnv e{twice.endpoint(), &runtime, &time, &local_ip, &clock, nullptr};
  const BootstrapOutcome second = run_bootstrap(e, keys, party_seed, hp, 4383);
  ASSERT_TRUE(second.error);
  EXPECT_EQ(second.error->message, "ZEMK: server_now=5");
  EXPECT_EQ(twice.count("announce"), 2u);

  FakeZemkService no_digits;
  // Without a digit there is no time to anchor to, so the refusal is reported at once and nothing
  // is sent again.
  no_digits.refuse_next("announce", "stamp", "server_now=x");
  BootstrapEnv n{no_digits.endpoint(), &runtime, &time, &local_ip, &clock, nullptr};
  EXPECT_EQ(run_bootstrap(n, keys, party_seed, hp, 4383).error->message, "ZEMK: server_now=x");
  EXPECT_EQ(no_digits.count("announce"), 1u);
}

TEST_F(BootstrapTest, AFleetOfAnotherDeviceStopsTheRunBeforeTheChallenge) {
  auto other = ::zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0xE1)));
  BootstrapEnv e{fake.endpoint(), &runtime, &time, &local_ip, &clock, nullptr};
  // The other device runs first with the same handle proof and so joins the fleet before the
  // fixture's device tries.
  ASSERT_FALSE(run_bootstrap(e, other, party_seed, hp, 4383).error);
  const BootstrapOutcome out = run();
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->kind, BootstrapError::Kind::not_in_fleet);
  // The count of 1 was already reached by the first run, so the refused device never got as far as
  // a challenge.
  EXPECT_EQ(fake.count("challenge"), 1u);  // only the other device's
}

// The seam narrows a run to a pair: the observed address when it succeeds, or the error text when
// it fails.
TEST_F(BootstrapTest, TheNetworkThreadsSeamGivesTheObservationOrTheFailure) {
  ServiceBootstrap seam(env(), party_seed, hp);
  EXPECT_EQ(seam.bootstrap_step(keys.ed25519(), 4383),
            (http::BootstrapOutcome{SocketAddr::v4({198, 51, 100, 7}, 4383), std::nullopt}));
  fake.refuse_next("announce", "device_locked");
  // The text is the message of read_bootstrap_reply unchanged, including the space left after the
  // colon by an empty detail.
  EXPECT_EQ(seam.bootstrap_step(keys.ed25519(), 4383), (http::BootstrapOutcome{std::nullopt, "device_locked: "}));
}

TEST(BootstrapRoundTrip, TicksOfARun) {
  // A negative duration counts as no time at all instead of giving negative ticks.
  EXPECT_EQ(round_trip_ticks(std::chrono::seconds(-1)), 0);
  EXPECT_EQ(round_trip_ticks(std::chrono::seconds(1)), 1'420'407'826);
  // Half a second gives exactly half of the 1'420'407'826 ticks above, so fractions of a second
  // are not lost.
  EXPECT_EQ(round_trip_ticks(std::chrono::milliseconds(500)), 710'203'913);
  // The longest duration is about 9.2 billion seconds, whose ticks would exceed 64 signed bits, so
  // the result stops at the largest value.
  EXPECT_EQ(round_trip_ticks(std::chrono::nanoseconds::max()), std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace qorvat::network::zemk
