// The inbox drain: the signed request, the bind attempts of the reply, and what a
// refusal or a lost connection leaves in the log and on the channel.

#include "qorvat/network/handle_query/inbox_drain.hpp"

#include "lookup_fixture.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace qorvat::network::testing {
namespace {

using qxd::QxdType;

// One 73-byte event record.
base::Bytes event_record(std::uint8_t kind, std::uint8_t device, std::uint8_t by, std::uint64_t value) {
  base::Bytes r{kind};
  r.insert(r.end(), 32, device);
  r.insert(r.end(), 32, by);
  for (int i = 7; i >= 0; --i) r.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return r;
}

TEST(ParseBindAttempts, WholeRecordsOnlyWithKindTextAndBigEndianValue) {
  base::Bytes two = event_record(0, 0x11, 0x22, 256);
  const base::Bytes second = event_record(3, 0x33, 0x44, 1);
  two.insert(two.end(), second.begin(), second.end());
  ASSERT_EQ(two.size(), 146u);
  const auto parsed = parse_bind_attempts(two);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0].kind, "bind_attempt");
  EXPECT_EQ(parsed[0].device, filled(0x11));
  EXPECT_EQ(parsed[0].attempted_by, filled(0x22));
  EXPECT_EQ(parsed[0].value, 256u);
  EXPECT_EQ(parsed[1].kind, "kind_3");
  EXPECT_EQ(parsed[1].value, 1u);
  EXPECT_EQ(parse_bind_attempts(base::ByteView(two).first(145)).size(), 1u);
  EXPECT_TRUE(parse_bind_attempts(base::ByteView(two).first(72)).empty());
  EXPECT_EQ(parse_bind_attempts(event_record(255, 0, 0, 0)).at(0).kind, "kind_255");
}

struct BindAttemptDrainTest : LookupTest {
  const Key32 hp = filled(0x71);

  // The service answers with `events` as one wrapped value, or with a refusal, at `status`.
  void serve(std::optional<base::Bytes> events, std::uint16_t status = 200) {
    fake.on("inbox_drain", [events, status](FakeZemkService& s, const ::zemk::testing::ServiceRequest&) {
      qxd::QxdSection ack("inbox_drain_ack");
      if (events) ack.add_value("events", qxd::QxdType::v('r', *events));
      return s.reply(std::move(ack), status);
    });
  }
  void refuse(std::string_view reason, std::uint16_t status = 0) {
    fake.on("inbox_drain", [reason = std::string(reason), status](FakeZemkService& s,
                                                                   const ::zemk::testing::ServiceRequest&) {
      return s.refuse(reason, "no", status);
    });
  }
  // What one drain thread body leaves on its channel.
  std::vector<std::vector<BindAttempt>> run_main() {
    // Each drain is a document of its own time (the service takes a signed one once).
    clock.advance(std::chrono::seconds(1));
    auto [tx, rx] = base::channel<std::vector<BindAttempt>>();
    inbox_drain_main(std::move(tx), hp, keys, fake.endpoint(), clock);
    std::vector<std::vector<BindAttempt>> out;
    while (auto m = rx.try_recv()) out.push_back(std::move(*m));
    return out;
  }
};

TEST_F(BindAttemptDrainTest, TwoRecordsArePostedAsOneList) {
  base::Bytes events = event_record(0, 0x11, 0x22, 7);
  const base::Bytes b = event_record(0, 0x12, 0x23, 8);
  events.insert(events.end(), b.begin(), b.end());
  serve(events);
  const auto posted = run_main();
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_EQ(posted[0].size(), 2u);
  EXPECT_EQ(posted[0][1].device, filled(0x12));
  const auto sent = fake.received("inbox_drain");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].signer, device.public_key());
}

TEST_F(BindAttemptDrainTest, NothingToPost) {
  const struct {
    const char* what;
    std::function<void(BindAttemptDrainTest&)> arrange;
  } cases[] = {
      {"not a member", [](BindAttemptDrainTest& t) { t.refuse(::zemk::testing::reason::not_member); }},
      {"no events field", [](BindAttemptDrainTest& t) { t.serve(std::nullopt); }},
      {"a short tail only", [](BindAttemptDrainTest& t) { t.serve(base::Bytes(72, 1)); }},
  };
  for (const auto& c : cases) {
    logging::clear_log();
    c.arrange(*this);
    EXPECT_TRUE(run_main().empty()) << c.what;
    const auto lines = logging::read_log_texts();
    EXPECT_TRUE(lines.empty()) << c.what << ": " << (lines.empty() ? "" : lines[0]);
  }
}

TEST_F(BindAttemptDrainTest, FailuresLogTheirDisplayForm) {
  const struct {
    const char* what;
    std::function<void(BindAttemptDrainTest&)> arrange;
    std::string line;
  } cases[] = {
      {"another refusal", [](BindAttemptDrainTest& t) { t.refuse(::zemk::testing::reason::locked); },
       "INBOX: drain failed: Server error: locked: no"},
      // A readable acknowledgement under a 500 is not taken as an answer.
      {"status 500", [](BindAttemptDrainTest& t) { t.serve(event_record(0, 1, 2, 3), 500); },
       "INBOX: drain failed: Server error: Server returned 500 Internal Server Error"},
      {"no connection",
       [](BindAttemptDrainTest& t) {
         t.serve(base::Bytes{});
         t.fake.inject(FakeZemkService::Fault::connect, "inbox_drain");
       },
       "INBOX: drain failed: Network error: inbox_drain request failed: No connection to ZEMK"},
  };
  for (const auto& c : cases) {
    logging::clear_log();
    c.arrange(*this);
    EXPECT_TRUE(run_main().empty()) << c.what;
    EXPECT_TRUE(logged(c.line)) << c.what << ": " << (logging::read_log_texts().empty() ? "" : logging::read_log_texts()[0]);
  }
}

TEST_F(BindAttemptDrainTest, TheSignedRequestNamesTheIdentity) {
  serve(event_record(0, 0x11, 0x22, 7));
  ASSERT_TRUE(drain_inbox(fake.endpoint(), keys, hp, clock));
  const auto sent = fake.received("inbox_drain");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].signer, device.public_key());
  ASSERT_FALSE(sent[0].section.fields.empty());
  EXPECT_EQ(sent[0].section.fields[0].name, "hp");
  EXPECT_EQ(qxd::bytes32_of(sent[0].section.fields[0].values.at(0), qxd::Kind::hP), hp);
}

TEST_F(BindAttemptDrainTest, TheServicesOwnInboxGivesAMemberItsAttemptsOnce) {
  base::Bytes records = event_record(0, 0x11, 0x22, 1);
  const base::Bytes second = event_record(0, 0x13, 0x24, 2);
  records.insert(records.end(), second.begin(), second.end());
  fake.queue_inbox_event(hp, qxd::QxdType::v('r', records));
  // Until the device is a member of the identity's fleet, the inbox is not its own.
  EXPECT_TRUE(run_main().empty());
  const std::vector<::zemk::DeviceSigner> fleet = {keys};
  fake.store_fleet_chain(hp, ::zemk::testing::fleet_chain_of(hp, fleet));
  const auto posted = run_main();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], parse_bind_attempts(records));
  EXPECT_TRUE(run_main().empty()) << "drained once";
}

}  // namespace
}  // namespace qorvat::network::testing
