// The inbox drain: the signed request, the events of the reply, and what a
// refusal or a lost connection leaves in the log and on the channel.

#include "qorvat/network/handle_query/inbox_drain.hpp"

#include "lookup_fixture.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace qorvat::network::testing {
namespace {

using qxd::QxdType;

struct InboxDrainTest : LookupTest {
  const Key32 hp = filled(0x71);

  // The service answers the device's own requests with `events` and refuses others.
  void serve_events(std::vector<QxdType> events) {
    fake.on("inbox_drain", [this, events](FakeZemkService& s, const ::zemk::testing::ServiceRequest& r) {
      if (r.signer != device.public_key()) return s.refuse(::zemk::testing::reason::not_member, "not in fleet");
      qxd::QxdSection ack("inbox_drain_ack");
      ack.add_field("events", events);
      return s.reply(std::move(ack));
    });
  }
};

TEST_F(InboxDrainTest, TheDeviceSignedRequestNamesTheIdentityAndTheEventsComeBack) {
  const std::vector<QxdType> events = {QxdType::bytes(qxd::Kind::hb, base::Bytes{1, 2, 3}),
                                       QxdType::bytes(qxd::Kind::hb, base::Bytes{4, 5})};
  serve_events(events);
  auto drained = drain_inbox(fake.endpoint(), keys, hp, clock);
  ASSERT_TRUE(drained) << drained.error();
  EXPECT_EQ(drained->events, events);
  const auto sent = fake.received("inbox_drain");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].signer, device.public_key());
  ASSERT_FALSE(sent[0].section.fields.empty());
  EXPECT_EQ(sent[0].section.fields[0].name, "hp");
  EXPECT_EQ(qxd::bytes32_of(sent[0].section.fields[0].values.at(0), qxd::Kind::hP), hp);
}

TEST_F(InboxDrainTest, AReplyWithoutEventsHoldsNone) {
  fake.on("inbox_drain", [](FakeZemkService& s, const ::zemk::testing::ServiceRequest&) {
    return s.reply(qxd::QxdSection("inbox_drain_ack"));
  });
  auto drained = drain_inbox(fake.endpoint(), keys, hp, clock);
  ASSERT_TRUE(drained) << drained.error();
  EXPECT_TRUE(drained->events.empty());
}

TEST_F(InboxDrainTest, FailuresAreLoggedAndStillReported) {
  struct Case {
    const char* name;
    std::function<void(InboxDrainTest&)> arrange;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"refused", [](InboxDrainTest& t) { t.serve_events({}); }, "zemk inbox_drain not_member: not in fleet"},
      {"no connection",
       [](InboxDrainTest& t) {
         t.serve_events({});
         t.fake.inject(FakeZemkService::Fault::connect, "inbox_drain");
       },
       "No connection to ZEMK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    c.arrange(*this);
    auto [tx, rx] = base::channel<InboxDrainResult>();
    // Signed by another device in the refused case.
    const bool refused = std::string_view(c.name) == "refused";
    ::zemk::DeviceSigner signer =
        refused ? ::zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0xE2))) : keys;
    inbox_drain_main(std::move(tx), hp, signer, fake.endpoint(), clock);
    auto result = rx.try_recv();
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), c.error);
    EXPECT_TRUE(logged("INBOX: drain failed: " + c.error));
  }
}

TEST_F(InboxDrainTest, TheServicesOwnInboxGivesAMemberItsEventsOnce) {
  const std::vector<QxdType> events = {QxdType::bytes(qxd::Kind::hb, base::Bytes{9, 8, 7})};
  fake.queue_inbox_event(hp, events[0]);
  // Until the device is a member of the identity's fleet, the inbox is not its own.
  auto refused = drain_inbox(fake.endpoint(), keys, hp, clock);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("zemk inbox_drain not_member")) << refused.error();

  const std::vector<::zemk::DeviceSigner> fleet = {keys};
  fake.store_fleet_chain(hp, ::zemk::testing::fleet_chain_of(hp, fleet));
  // Each drain is a document of its own time (the service takes a signed one once).
  clock.advance(std::chrono::seconds(1));
  auto drained = drain_inbox(fake.endpoint(), keys, hp, clock);
  ASSERT_TRUE(drained) << drained.error();
  EXPECT_EQ(drained->events, events);
  clock.advance(std::chrono::seconds(1));
  auto again = drain_inbox(fake.endpoint(), keys, hp, clock);
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->events.empty());
}

}  // namespace
}  // namespace qorvat::network::testing
