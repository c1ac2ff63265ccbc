// Ideas sent from the Ideas page to the in-process discovery service: the
// item's life from "sending" to what the service says, the stored list and
// its reload, and the stored document's damaged forms.

#include "base/testing/bytes.hpp"
#include "fleet_app_fixture.hpp"
#include "base/encoding.hpp"
#include "qorvat/app/ideas/ideas.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/builder.hpp"

namespace qorvat::ui {
namespace {

using zemk::testing::FakeZemkService;

base::Bytes text_bytes(std::string_view s) { return base::Bytes(s.begin(), s.end()); }

constexpr std::size_t kIdeasTabSignedIn = 9;

class IdeasFlow : public testing::FleetAppTest {
 protected:
  void SetUp() override {
    FleetAppTest::SetUp();
    vault = attach_memory_vault();
    app->screen = Screen::settings(static_cast<std::uint8_t>(SettingsPage::ideas));
  }
  void press(vimra::host::HitId hit) { app->dispatch_action(hit, 0, ctx); }
  void send(std::string text, std::size_t slot = 20) {
    app->idea_note_box->replace_text(std::move(text));
    press(app->blocks.settings_page_hit_base + static_cast<vimra::host::HitId>(slot));
  }
  yelb::MemoryVaultHandle vault;
  // Runs every held thread and lets the pump take their answers.
  void settle() {
    while (!held.empty()) run_held();
    tick();
  }
};

TEST_F(IdeasFlow, ASentIdeaIsReceivedStoredAndAskedAfter) {
  send("  dark mode, please \n");
  EXPECT_EQ(app->status_notice, "Sending\u2026");
  ASSERT_EQ(app->my_ideas.size(), 1u);
  const IdeaRecord sent = app->my_ideas[0];
  EXPECT_EQ(sent.status, "sending");
  EXPECT_EQ(sent.text, "dark mode, please") << "blanks trimmed";
  EXPECT_EQ(sent.kind, "idea");
  EXPECT_TRUE(app->idea_note_box->text().empty());
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(names.back(), "") << "an unnamed thread";

  settle();
  EXPECT_EQ(app->my_ideas[0].status, "received");
  EXPECT_EQ(lines_starting("IDEAS: sent"),
            std::vector<std::string>{"IDEAS: sent " + base::to_hex(base::ByteView(sent.id).first(4))});
  EXPECT_EQ(app->status_notice, "Sent \u2014 it has an id now, and this page will show what becomes of it");
  const auto at_service = service.gripe(sent.id);
  ASSERT_TRUE(at_service);
  EXPECT_EQ(at_service->kind, "idea");
  EXPECT_EQ(at_service->text, text_bytes("dark mode, please"));

  send("dark mode, please", 21);
  settle();
  ASSERT_EQ(app->my_ideas.size(), 2u);
  EXPECT_EQ(app->my_ideas[0].kind, "fix");
  EXPECT_NE(app->my_ideas[0].id, app->my_ideas[1].id) << "each send has its own nonce";

  // After a restart the list comes from the store, and the statuses from the service.
  service.set_gripe_status(sent.id, "planned", text_bytes("next month"), "0.119");
  app->my_ideas.clear();
  app->settings.reset();
  press(app->blocks.settings_tab_hit_base + kIdeasTabSignedIn);
  ASSERT_EQ(app->my_ideas.size(), 2u);
  EXPECT_EQ(app->my_ideas[1].id, sent.id);
  EXPECT_EQ(app->my_ideas[1].text, "dark mode, please");
  EXPECT_TRUE(app->my_ideas[1].status.empty());
  settle();
  EXPECT_EQ(app->my_ideas[1].status, "planned");
  EXPECT_EQ(app->my_ideas[1].answer, "next month");
  EXPECT_EQ(app->my_ideas[1].detail, "0.119");
  EXPECT_EQ(app->my_ideas[0].status, "open");

  load_my_ideas(*app);
  EXPECT_EQ(app->my_ideas[1].status, "planned") << "a reload keeps known statuses";
}

TEST_F(IdeasFlow, AFailedSendSaysNotSent) {
  service.inject(FakeZemkService::Fault::unavailable, "gripe_put");
  send("works offline?");
  settle();
  ASSERT_EQ(app->my_ideas.size(), 1u);
  EXPECT_EQ(app->my_ideas[0].status, "not sent");
  ASSERT_EQ(lines_starting("IDEAS: send failed: ").size(), 1u);
  EXPECT_TRUE(lines_starting("IDEAS: sent").empty());
  ASSERT_TRUE(app->status_notice);
  EXPECT_TRUE(app->status_notice->starts_with("Not sent: "));
  EXPECT_TRUE(app->status_notice->ends_with(" \u2014 it stays listed here; try again later"));
}

TEST_F(IdeasFlow, NothingTypedSendsNothing) {
  send(" \t ");
  EXPECT_EQ(app->status_notice, "Type it first");
  EXPECT_TRUE(app->my_ideas.empty());
  EXPECT_TRUE(held.empty());
  EXPECT_FALSE(app->settings && app->settings->device_row(settings_key::gripes_mine));
}

// A stored list that is damaged, or not a byte string at all, loads as an
// empty list; the items shown before are not kept.
TEST_F(IdeasFlow, ADamagedStoredListLoadsEmpty) {
  send("kept in the store");
  settle();
  ASSERT_EQ(app->my_ideas.size(), 1u);
  const storage::DeviceMapRow* row = app->settings->device_row(settings_key::gripes_mine);
  ASSERT_TRUE(row && row->value.bytes_payload());
  base::Bytes damaged = *row->value.bytes_payload();
  damaged.resize(damaged.size() / 2);
  for (const qxd::QxdType& stored : {qxd::QxdType::bytes(qxd::Kind::hR, damaged), qxd::QxdType::x("not a document")}) {
    ASSERT_TRUE(*write_device_setting(*app, settings_key::gripes_mine, stored));
    load_my_ideas(*app);
    EXPECT_TRUE(app->my_ideas.empty());
  }
}

// A "mine" section with the given fields, as a stored list would hold it.
base::Bytes mine_document(std::vector<qxd::QxdField> fields, base::Clock& clock) {
  qxd::QxdSection section{"mine"};
  section.fields = std::move(fields);
  qxd::QxdBuilder builder(clock);
  builder.add_section(std::move(section));
  return *builder.build();
}

TEST(IdeasDocument, DamagedFormsReadAsFarAsTheyGo) {
  base::ManualClock clock;
  const auto id = [](std::uint8_t fill) { return qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(32, fill)); };
  // Three ids, one kind, a short id and a text that is no text.
  const base::Bytes doc = mine_document(
      {qxd::QxdField{"id", {id(1), qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(31, 2)), id(3)}},
       qxd::QxdField{"kind", {qxd::QxdType::x("fix")}},
       qxd::QxdField{"text", {qxd::QxdType::x("one"), qxd::QxdType::x("two"), qxd::QxdType::u6(3)}},
       qxd::QxdField{"osc", {qxd::QxdType::e(qxd::OrvenTime::e6(77))}}},
      clock);
  const std::vector<IdeaRecord> read = decode_my_ideas(doc);
  ASSERT_EQ(read.size(), 2u) << "the 31-byte id is skipped";
  EXPECT_EQ(read[0].kind, "fix");
  EXPECT_EQ(read[0].text, "one");
  EXPECT_EQ(read[0].time, 77u);
  EXPECT_EQ(read[1].kind, "idea") << "past the end of the kinds";
  EXPECT_EQ(read[1].text, "");
  EXPECT_EQ(read[1].time, 0u);

  base::Bytes damaged = doc;
  damaged[damaged.size() / 2] ^= 0xFF;
  EXPECT_TRUE(decode_my_ideas(damaged).empty());
  EXPECT_TRUE(decode_my_ideas({}).empty());

  IdeaRecord item;
  item.id = base::testing::filled(9);
  item.kind = "idea";
  item.text = "round trip";
  item.time = 12345;
  const std::vector<IdeaRecord> back = decode_my_ideas(encode_my_ideas({&item, 1}, clock));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0], item);
}

}  // namespace
}  // namespace qorvat::ui
