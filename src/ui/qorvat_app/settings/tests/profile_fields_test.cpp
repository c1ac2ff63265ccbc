// The profile editor's model: rows made from the field table and filled from
// the store, repeatable and custom rows, the page items and the commit.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/settings_blob.hpp"
#include "qorvat/storage/settings_store.hpp"
#include "qorvat/ui/qorvat_app/settings/profile_fields.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/settings/relabel.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "text_testing.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using qxd::QxdType;
using zemk::GlobalsRow;

// Runs the profile editor against a vault in memory. stored() puts settings there before the app
// loads them, and in_vault() reads them back from the vault and not from app->settings, so it
// shows what was really saved.
class ProfileFields : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    vault = attach_memory_vault();
  }
  void stored(std::vector<GlobalsRow> globals) {
    // All rows get the same update time, and the sort lets a test list them in any order.
    for (auto& g : globals) g.updated = 1;
    zemk::sort_rows_by_key(globals);
    // A failed ASSERT in a helper leaves the helper only; the test that called it goes on.
    ASSERT_TRUE(storage::save_settings_blob(*vault.vault, globals, {}, clock));
  }
  storage::FleetSettings in_vault() {
    return storage::load_settings_store(*vault.vault, app->services->device_keys()->ed25519_public_key());
  }
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const ProfileRow& r : app->profile_rows) out.push_back(r.key);
    return out;
  }
  // Points into profile_rows, so look the row up again after a pass that may add rows. A missing
  // key gives null.
  ProfileRow* row(std::string_view key) {
    for (ProfileRow& r : app->profile_rows) {
      if (r.key == key) return &r;
    }
    return nullptr;
  }
  // The keys of one field's rows, in order.
  std::vector<std::string> rows_of(std::string_view field) const {
    std::vector<std::string> out;
    for (const std::string& k : keys()) {
      if (k.starts_with(field) && (k.size() == field.size() || std::isdigit(static_cast<unsigned char>(k[field.size()]))))
        out.push_back(k);
    }
    return out;
  }

  // Numbers in labels are in base 12 unless a test opens a scope of its own.
  testing::BaseScope base{12};
  yelb::MemoryVaultHandle vault;
};

TEST_F(ProfileFields, RowsAreMadeFromTheTableAndFilledOnceTheStoreLoads) {
  // Without storage the rows still come from the table, but the loaded flag stays false.
  app->storage.reset();
  profile_layout_pass(*app);
  ASSERT_EQ(app->profile_rows.size(), profile_field_table().size());
  EXPECT_FALSE(app->profile_fields_loaded) << "no store: tried again on the next pass";
  EXPECT_EQ(row("name")->label, "Preferred name");
  EXPECT_EQ(row("emergency")->category, "sensitive");
  for (const ProfileRow& r : app->profile_rows) {
    SCOPED_TRACE(r.key);
    EXPECT_EQ(r.label_box.has_value(), r.key == "phone");
    EXPECT_EQ(r.share_pill.has_value(), r.key != "name");
  }

  stored({GlobalsRow{"profile.name", QxdType::x("Ada")}, GlobalsRow{"profile.phone", QxdType::x("+44 1")},
          GlobalsRow{"profile.phone_label", QxdType::x("work")}, GlobalsRow{"share.phone", QxdType::u0(true)},
          GlobalsRow{"profile.bio", QxdType::u3(7)}});
  app->storage = vault.vault;
  // The load replaces this text: the stored bio is a number, which reads as no text, so the box
  // ends up empty.
  row("bio")->box.replace_text("typed before loading");
  profile_layout_pass(*app);
  EXPECT_TRUE(app->profile_fields_loaded);
  EXPECT_EQ(row("name")->box.text(), "Ada");
  EXPECT_EQ(row("phone")->box.text(), "+44 1");
  EXPECT_EQ(row("phone")->label_box->text(), "work");
  EXPECT_EQ(row("bio")->box.text(), "") << "a value that is no text reads empty";
  EXPECT_FALSE(row("email")->share_pill->ticked);
  // Only phone holds a value among the repeatable fields, so one row is added: 28 from the table
  // and phone2.
  EXPECT_EQ(app->profile_rows.size(), profile_field_table().size() + 1) << "the filled phone grows a phone2";
}

TEST_F(ProfileFields, RepeatableFieldsGrowToTheHighestStoredNumberAndOneMore) {
  // One stored value is enough to bring up the rows before it; email6 comes from
  // extend_repeatable_rows, because email5 is filled.
  stored({GlobalsRow{"profile.email5", QxdType::x("five@example.org")}});
  profile_layout_pass(*app);
  EXPECT_EQ(rows_of("email"), (std::vector<std::string>{"email", "email2", "email3", "email4", "email5", "email6"}));
  EXPECT_EQ(row("email3")->box.text(), "");
  EXPECT_EQ(row("email5")->box.text(), "five@example.org");
  EXPECT_EQ(row("email4")->category, "reach");
  // The email rows stay together, before the phone's.
  const std::vector<std::string> ks = keys();
  const auto at = std::find(ks.begin(), ks.end(), "email6");
  ASSERT_NE(at, ks.end());
  // In the table phone follows email, so new email rows have to be inserted between them and not
  // added at the end.
  EXPECT_EQ(*std::next(at), "phone");
  // The row grown in this pass already has its pill, which holds only if growing comes before the
  // pills are made.
  EXPECT_TRUE(row("email6")->share_pill);

  // The empty last row grows nothing until it is typed into.
  profile_layout_pass(*app);
  EXPECT_FALSE(row("email7"));
  row("email6")->box.replace_text("six@example.org");
  profile_layout_pass(*app);
  ASSERT_TRUE(row("email7"));
  EXPECT_EQ(rows_of("email").back(), "email7");
}

TEST_F(ProfileFields, ANumberedLabelFollowsTheDisplayBase) {
  struct Case {
    std::uint8_t base;
    std::string label;
  };
  // The stored key is phone11 in both cases; only the label changes. Eleven is a single digit in
  // base 12 and two in base 10.
  for (const Case& c : {Case{12, std::string("Phone \x1B")}, Case{10, std::string("Phone 11")}}) {
    SCOPED_TRACE(int{c.base});
    testing::BaseScope scope{c.base};
    // All three are needed for a new start: rows left in place would keep the label of the base
    // before, the flag would skip loading, and the settings in memory would hide what is stored
    // next.
    app->profile_rows.clear();
    app->profile_fields_loaded = false;
    app->settings.reset();
    stored({GlobalsRow{"profile.phone11", QxdType::x("11")}, GlobalsRow{"display.base", QxdType::u3(c.base)}});
    profile_layout_pass(*app);
    ASSERT_TRUE(row("phone11"));
    EXPECT_EQ(row("phone11")->label, c.label);
    EXPECT_TRUE(row("phone11")->label_box);
    EXPECT_EQ(profile_row_label("phone11"), c.label);
  }
}

// Relabelling writes the numbered rows' labels again (here after a change of
// base) and leaves the names the user gave custom rows.
TEST_F(ProfileFields, RelabellingRenamesFieldRowsButNotCustomOnes) {
  // The custom key looks like a numbered email but ends in a letter, so it is a row of its own.
  // Its label holds a number that relabelling must leave alone.
  stored({GlobalsRow{"profile.email3", QxdType::x("three@example.org")},
          GlobalsRow{"profile._custom.email3x", QxdType::x("Email 3 (old)")}});
  profile_layout_pass(*app);
  ASSERT_TRUE(row("email3") && row("email3x"));
  EXPECT_EQ(row("email3")->label, "Email \x13");
  // Opening the scope changes no label by itself; the rows keep theirs until relabel_widgets runs.
  testing::BaseScope decimal{10};
  relabel_widgets(*app);
  EXPECT_EQ(row("email3")->label, "Email 3");
  EXPECT_EQ(row("email")->label, "Email");
  EXPECT_EQ(row("email3x")->label, "Email 3 (old)");
}

// After a language change every widget that keeps its own text reads its
// text in the new language; an application without those widgets relabels
// nothing and does not fail.
TEST_F(ProfileFields, RelabellingFollowsTheLanguage) {
  stored({GlobalsRow{"profile.email3", QxdType::x("three@example.org")}});
  profile_layout_pass(*app);
  // "a", "b" and "old" are placeholder texts, so the comparisons below hold only if relabelling
  // has replaced them.
  app->chrome_theme_dropdown.emplace(std::vector<std::string>{"a", "b"}, app->hit_ids);
  app->settings_checkbox(SettingsCheck::presence).emplace(app->hit_ids.next(), "old");
  // The same widgets go through all three languages, so from the second turn on each starts with
  // the labels of the one before.
  for (const std::uint8_t language : {std::uint8_t{6}, std::uint8_t{10}, std::uint8_t{0}}) {
    SCOPED_TRACE(language);
    testing::LanguageScope in{language};
    testing::BaseScope decimal{10};
    relabel_widgets(*app);
    EXPECT_EQ(app->chrome_theme_dropdown->options(),
              (std::vector<std::string>{text::ui_text(text::ui_key<394>()).to_string(),
                                        text::ui_text(text::ui_key<395>()).to_string()}));
    EXPECT_EQ(app->settings_checkbox(SettingsCheck::presence)->label, text::ui_text(text::ui_key<407>()).to_string());
    ASSERT_TRUE(row("email3"));
    EXPECT_EQ(row("email3")->label, *profile_field_label("email") + " 3");
    EXPECT_EQ(row("email")->label, *profile_field_label("email"));
  }
  // An application on which no layout pass has run has no profile rows either, so the loops and
  // the checks for absent widgets are passed through.
  auto bare = testing::make_test_app(testing::services_with_keys(clock));
  relabel_widgets(*bare);
  EXPECT_FALSE(bare->chrome_theme_dropdown);
}

TEST_F(ProfileFields, CustomFieldsAreKeyedByTheirNames) {
  // This pass creates custom_field_box, which the loop below uses without a check.
  profile_layout_pass(*app);
  const std::string cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  const auto digest = primitives::blake3(base::as_bytes(cyrillic));
  struct Case {
    std::string name;
    std::string key;
  };
  // The names cover a mark at the end, marks around and inside a name, and a name with no ASCII
  // letter or digit, which takes its key from the digest.
  const std::vector<Case> cases = {{"Favourite Colour!", "favourite_colour"},
                                   {" A--b ", "a_b"},
                                   {cyrillic, base::to_hex(base::ByteView(digest.data(), 8))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(custom_profile_key(c.name), c.key);
    app->custom_field_box->replace_text(c.name);
    add_custom_profile_field(*app);
    ASSERT_TRUE(row(c.key));
    EXPECT_EQ(row(c.key)->label, c.name);
    EXPECT_EQ(row(c.key)->category, "custom");
    EXPECT_TRUE(app->custom_field_box->chars.empty());
    EXPECT_EQ(app->status_notice, "Added \xE2\x80\x9C" + c.name + "\xE2\x80\x9D");
    // The name is in the vault as soon as the field is added, without a commit.
    EXPECT_EQ(**in_vault().get("profile._custom." + c.key), QxdType::x(c.name));
  }
  // Another run reads them back in key order.
  app->profile_rows.clear();
  app->profile_fields_loaded = false;
  app->settings.reset();
  profile_layout_pass(*app);
  std::vector<std::string> custom;
  for (const ProfileRow& r : app->profile_rows) {
    if (r.category == "custom") custom.push_back(r.key);
  }
  // a_b was added after favourite_colour but comes before it, so the order is that of the keys and
  // not that of adding.
  EXPECT_EQ(custom, (std::vector<std::string>{cases[2].key, "a_b", "favourite_colour"}));
}

// A key that a field, a phone row's label or a numbered repeat stores under is
// taken, as is an existing row's.
TEST_F(ProfileFields, CustomNamesThatWouldShareAFieldsStorageAreRefused) {
  profile_layout_pass(*app);
  // Added first, so that "pets" in the list below meets the key of an existing row.
  app->custom_field_box->replace_text("Pets");
  add_custom_profile_field(*app);
  const std::size_t rows = app->profile_rows.size();
  // In turn: a field's key, the key of the phone's label, a numbered repeat, a numbered repeat
  // typed in capitals, and an existing custom row.
  for (std::string name : {"Email", "Phone label", "Phone2", "ADDR24", "pets"}) {
    SCOPED_TRACE(name);
    // Cleared each time, so a notice left from the name before cannot satisfy the check.
    app->status_notice.reset();
    app->custom_field_box->replace_text(name);
    add_custom_profile_field(*app);
    EXPECT_EQ(app->status_notice, "That field already exists");
    EXPECT_TRUE(app->custom_field_box->chars.empty());
    EXPECT_EQ(app->profile_rows.size(), rows);
    const storage::FleetSettings s = in_vault();
    const auto label = s.get("profile._custom." + custom_profile_key(name));
    // For "pets" the entry stored earlier is found and must still read "Pets"; for the other names
    // there must be no entry.
    EXPECT_TRUE(!label || **label == QxdType::x("Pets")) << "nothing of the refused name is stored";
  }
}

TEST_F(ProfileFields, ACommitWritesWhatChangedAndClearsOnlyStoredValues) {
  stored({GlobalsRow{"profile.nick", QxdType::x("Addy")}, GlobalsRow{"profile.phone_label", QxdType::x("home")}});
  // Before the rows were filled from the store, a save is refused.
  app->storage.reset();
  profile_layout_pass(*app);
  // Storage is back before the save, so what refuses it is the unset loaded flag and not a missing
  // vault.
  app->storage = vault.vault;
  EXPECT_FALSE(commit_profile_edits(*app));
  EXPECT_EQ(testing::log_lines_starting("SETTINGS: profile save refused"),
            std::vector<std::string>{"SETTINGS: profile save refused \xE2\x80\x94 fields not loaded from settings yet (a "
                                     "save now would clear values the human never saw)"});
  EXPECT_EQ(**in_vault().get("profile.nick"), QxdType::x("Addy"));

  profile_layout_pass(*app);
  ASSERT_TRUE(app->profile_fields_loaded);
  // The rows are loaded now, so this false means that no box differs from what is stored.
  EXPECT_FALSE(commit_profile_edits(*app)) << "nothing changed: empty boxes over absent values write nothing";
  EXPECT_FALSE(in_vault().get("profile.first"));

  // Two stored values are emptied and a new one is typed, which covers clearing and adding in one
  // commit.
  row("nick")->box.replace_text("");
  row("phone")->label_box->replace_text("");
  row("name")->box.replace_text("Ada");
  ASSERT_TRUE(commit_profile_edits(*app));
  const storage::FleetSettings s = in_vault();
  // Clearing stores an empty text and does not remove the entry, while first, which had no value,
  // still has no entry.
  EXPECT_EQ(**s.get("profile.nick"), QxdType::x(""));
  EXPECT_EQ(**s.get("profile.phone_label"), QxdType::x(""));
  EXPECT_EQ(**s.get("profile.name"), QxdType::x("Ada"));
  EXPECT_FALSE(s.get("profile.first"));
  // A commit also brings the name to the profile slots, outside the settings.
  EXPECT_EQ(app->services->profile_slots()->read_profile_name(), base::Bytes({'A', 'd', 'a'}));
}

TEST_F(ProfileFields, ThePageItemsFollowTheCategoriesInPageOrder) {
  using K = ProfileItemKind;
  std::vector<ProfileRow> rows;
  auto add = [&](std::string key, std::string category) {
    // build_profile_items reads only the category, so the rows need no app, label or hit id.
    rows.push_back(ProfileRow{std::move(key), "", vimra::widgets::TextBox(), std::move(category), {}, {}});
  };
  // The positions matter below: email is 0, name 1, pets 2, stray 3 and first 4.
  add("email", "reach");
  add("name", "name");
  add("pets", "custom");
  add("stray", "elsewhere");
  add("first", "name");
  // Rows 1 and 4 come together under the name heading although others lie between them. That
  // heading has no column items, and stray, whose category is not on the page, gives nothing.
  const std::vector<ProfileItem> want = {
      {K::heading, "name", 0},  {K::caption, "name", 1},   {K::value, "name", 1},     {K::caption, "name", 4},
      {K::value, "name", 4},    {K::heading, "reach", 0},  {K::column, "reach", 0},   {K::column, "reach", 1},
      {K::caption, "reach", 0}, {K::value, "reach", 0},    {K::heading, "custom", 0}, {K::column, "custom", 0},
      {K::column, "custom", 1}, {K::caption, "custom", 2}, {K::value, "custom", 2},   {K::tail_1, {}, 0},
      {K::tail_2, {}, 0},       {K::tail_3, {}, 0}};
  EXPECT_EQ(build_profile_items(rows), want);
  // With no rows there are no headings, and the three tails remain.
  EXPECT_EQ(build_profile_items({}).size(), 3u);
}

}  // namespace
}  // namespace qorvat::ui
