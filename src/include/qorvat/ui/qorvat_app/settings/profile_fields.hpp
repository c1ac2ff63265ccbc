#pragma once
// The profile editor's model behind the You page: the field table, the rows
// with their text boxes and share pills, how rows are made and filled from the
// settings store, how repeatable fields grow, custom fields, the page items the
// placement and the page's drawing walk, and committing the edits back.
//
// Storage (all fleet-linked): "profile.<key>" the value, "profile.<key>_label"
// the label box of phone rows, "share.<key>" the share switch, and
// "profile._custom.<key>" a custom field's label.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qorvat/text/ui_text_key.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/widgets/checkbox.hpp"
#include "vimra/widgets/textbox.hpp"

namespace qorvat::ui {

class QorvatApp;

// One field of the table: its key, its label when no interface text names it,
// its category and the interface text of its label.
struct ProfileField {
  std::string_view key;
  std::string_view default_label;
  std::string_view category;
  text::UiTextKey label_text;
};

// The 28 fields, in page order.
const std::array<ProfileField, 28>& profile_field_table();

// The categories in page order; a row of any other category is not listed.
inline constexpr std::array<std::string_view, 7> kProfileCategories = {"name", "reach", "place", "personal",
                                                                       "work", "sensitive", "custom"};
inline constexpr std::string_view kCustomCategory = "custom";

// Repeatable fields grow rows named by the key and a number from 2 upward.
inline constexpr std::size_t kRepeatLimit = 24;

// A row of the editor: the field's key, its shown label, the value box, then
// its category, the label box (phone rows) and the share pill (every row but
// "name").
struct ProfileRow {
  std::string key;
  std::string label;
  vimra::widgets::TextBox box;
  std::string category;
  std::optional<vimra::widgets::TextBox> label_box;
  std::optional<vimra::widgets::Checkbox> share_pill;
};

// The label of a field key in the interface language: none for any other key,
// numbered repeats included.
std::optional<std::string> profile_field_label(std::string_view key);

// The shown label of a row key that is not custom: the field's label, or for a
// key that is a field key followed by digits, that label, a space and the
// number in the display base. None for anything else.
std::optional<std::string> profile_row_label(std::string_view key);

// The key a custom field's name gives: ASCII letters (lower-cased) and digits
// kept, each run of anything else between them one "_"; with nothing kept, the
// first 8 bytes of the name's BLAKE3 hash in 16 lower-case hex digits.
std::string custom_profile_key(std::string_view name);

enum class ProfileItemKind : std::uint8_t { heading, column, caption, value, tail_1, tail_2, tail_3 };

// One line of the You page: a category heading, a line of the share hint (tag
// 0 or 1), a row's caption or value (the row's index), or one of the three
// closing items (the custom-field heading, its box, the "Add" button).
struct ProfileItem {
  ProfileItemKind kind = ProfileItemKind::heading;
  std::string_view category;
  std::size_t index = 0;  // the row for caption and value items, the tag for column items

  friend bool operator==(const ProfileItem&, const ProfileItem&) = default;
};

// The page's items for these rows: for each category that has rows, its
// heading, the two hint lines (not for "name"), then each row's caption and
// value; after all categories the three closing items. Built afresh by each
// user, so the placement and the drawing see the same items.
std::vector<ProfileItem> build_profile_items(const std::vector<ProfileRow>& rows);

// The You page's step of the layout pass, run on every pass while the page
// shows: makes the rows on first need, fills them from the store once it is
// loaded (custom rows, repeated rows, values), then grows the repeatable
// fields and gives every row but "name" its share pill.
void profile_layout_pass(QorvatApp& app);

// Adds an empty row under the last row of a repeatable field once that row
// holds text.
void extend_repeatable_rows(QorvatApp& app);

// The "Add" button: a new custom row named by the custom-field box's text,
// its label stored; a key that is taken (a field, a label's key, a numbered
// repeat or an existing row) is refused with "That field already exists".
void add_custom_profile_field(QorvatApp& app);

// Writes the boxes' texts into the store (refused, and logged, while the rows
// were not filled from the store yet); persists, republishes the name and the
// avatar pin and, with a live session and a stored pin, the avatar's wall
// blob when anything changed. Whether anything changed.
bool commit_profile_edits(QorvatApp& app);

// Whether "profile.<key><n>" holds text of at least one byte.
bool profile_field_has_value(const AppState& app, std::string_view key, std::uint32_t n);

// Every widget of a row: the value box, the label box, the share pill.
template <class F>
void for_each_profile_widget(ProfileRow& row, F&& f) {
  f(row.box);
  if (row.label_box) f(*row.label_box);
  if (row.share_pill) f(*row.share_pill);
}

}  // namespace qorvat::ui
