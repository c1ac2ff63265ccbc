// A message persist's answer on the rows it carried: a stored write turns
// each named own row solid once and pushes exactly those rows to the
// siblings; a refused write changes no row and raises the notice.

#include <gtest/gtest.h>

#include "conversation_app_testing.hpp"
#include "qorvat/app/messaging/persist_results.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

// These tests hand-build the answer of a persist and give it straight to ui::apply_persist_done,
// without posting a persist first. What the call did is then read from its return value, the
// delivered flags of the friend's rows, the pushes the base fixture records and, for a refusal,
// the notice and the log.
class PersistResults : public ConversationAppTest {
 protected:
  conversation::Conversation& friend_conversation() { return conversation_of(kFriend); }
  // Both optional fields start empty, so the answer counts as a stored write until a test sets its
  // error.
  qorvat::app::PersistDone stored(std::vector<std::uint64_t> times) {
    return qorvat::app::PersistDone{std::move(times), std::nullopt, std::nullopt, friend_conversation().token};
  }
  // Times come out in row order, not in the order the answer named them: naming {20, 10} still
  // gives {10, 20}.
  std::vector<std::int64_t> solid_times() {
    std::vector<std::int64_t> out;
    for (const MessageRow& r : friend_conversation().rows) {
      if (r.delivered) out.push_back(r.timestamp);
    }
    return out;
  }
  // Joins the rows of all pushes into one list, so how many pushes there were has to be checked
  // apart from it.
  std::vector<std::int64_t> pushed_times() {
    std::vector<std::int64_t> out;
    for (const auto& p : record.pushes) {
      for (const MessageRow& r : p.rows) out.push_back(r.timestamp);
    }
    return out;
  }
};

TEST_F(PersistResults, AStoredWriteTurnsEachNamedRowSolidOnce) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> named;
    bool changed;
    std::vector<std::int64_t> solid;
    // Holds just the rows this answer changed; a row that was solid before is in solid but not
    // here.
    std::vector<std::int64_t> pushed;
  };
  const Case cases[] = {
      {"one new, one already solid, one unknown", {20, 10, 99}, true, {10, 20}, {20}},
      {"all already solid", {10}, false, {10}, {}},
      {"the same time twice: the first row of it", {30}, true, {10, 30}, {30}},
      {"nothing named", {}, false, {10}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_vault();
    friend_conversation().rows.clear();  // what the last case stored comes back with the vault
    record.pushes.clear();
    // Row 10 is solid before the answer comes, so naming it must neither count as a change nor
    // push it again.
    add_row(kFriend, 10, true).delivered = true;
    add_row(kFriend, 20, true);
    add_row(kFriend, 30, true, "first");
    add_row(kFriend, 30, true, "second");
    EXPECT_EQ(ui::apply_persist_done(*app, stored(c.named)), c.changed);
    EXPECT_EQ(solid_times(), c.solid);
    EXPECT_EQ(pushed_times(), c.pushed);
    EXPECT_EQ(record.pushes.size(), c.pushed.empty() ? 0u : 1u) << "one push per answer";
    // Index 3 is the row "second", as four rows were added to an emptied list. A lookup that
    // passed over solid rows would reach it when 30 is named twice.
    EXPECT_FALSE(friend_conversation().rows[3].delivered) << "the second row of a shared time";
    // A second answer for the same rows changes and pushes nothing.
    EXPECT_FALSE(ui::apply_persist_done(*app, stored(c.named)));
    EXPECT_EQ(pushed_times(), c.pushed);
  }
}

TEST_F(PersistResults, ARefusedWriteLeavesTheRowsFaintAndRaisesTheNotice) {
  add_row(kFriend, 10, true);
  add_row(kFriend, 20, true);
  app->status_notice = "an earlier notice";
  // Set beforehand so that the check below sees the refusal clear it; an unset field would pass
  // without proving anything.
  app->notice_screen = ui::Screen::settings(2);
  qorvat::app::PersistDone refused = stored({10, 20});
  refused.error = "disk full";
  // True although no row changed: the new notice alone counts as a change.
  EXPECT_TRUE(ui::apply_persist_done(*app, refused));
  EXPECT_TRUE(solid_times().empty());
  EXPECT_TRUE(record.pushes.empty());
  EXPECT_EQ(app->status_notice, "message NOT saved \u2014 storage refused the write; it stays dim until a resend lands it");
  EXPECT_FALSE(app->notice_screen.has_value());
  EXPECT_EQ(lines_starting("STORAGE CRITICAL"),
            std::vector<std::string>{"STORAGE CRITICAL: durable write refused for 2 self row(s) \u2014 staying faint, "
                                     "sibling push withheld: disk full"});
}

TEST_F(PersistResults, RowsOfAConversationWithoutItsContactTurnSolidUnpushed) {
  add_row(kFriend, 10, true);
  // The answer and the pointer are taken while the contact exists, because conversation_of goes by
  // contact index, and after the erase kFriend no longer names this friend.
  const qorvat::app::PersistDone done = stored({10});
  const conversation::Conversation* conv = &friend_conversation();
  app->contacts.erase(app->contacts.begin() + kFriend);
  // Only the push needs the contact; the row still turns solid and the change is reported.
  EXPECT_TRUE(ui::apply_persist_done(*app, done));
  EXPECT_TRUE(conv->rows[0].delivered);
  EXPECT_TRUE(record.pushes.empty());
}

}  // namespace
}  // namespace qorvat::testing
