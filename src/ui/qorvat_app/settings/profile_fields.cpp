// The profile editor's model: the field table, rows, page items, the layout
// pass's profile step, custom fields and the commit.

#include "qorvat/ui/qorvat_app/settings/profile_fields.hpp"

#include <algorithm>
#include <charconv>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
namespace key = settings_key;

// A table field that may have several rows. label_box gives each added row a second box for a
// label of its own; the field's first row gets its label box in profile_layout_pass, by a separate
// test for "phone", so the two places have to agree.
struct Repeatable {
  std::string_view key;
  bool label_box;
};
constexpr std::array<Repeatable, 5> kRepeatable = {
    Repeatable{"addr", false}, Repeatable{"email", false}, Repeatable{"phone", true}, Repeatable{"web", false},
    Repeatable{"alt_msg", false}};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// `key` split into a field of the table and the number after it: "phone11"
// gives the phone field and 11; a field key alone or anything else gives none.
struct Numbered {
  const ProfileField* field = nullptr;
  std::uint32_t number = 0;
};
std::optional<Numbered> numbered_field(std::string_view key) {
  // Walks back over the digits at the end: for "phone11" it stops at 5, which leaves the stem
  // "phone". No digits, or nothing but digits, gives none.
  std::size_t digits = key.size();
  while (digits > 0 && is_ascii_digit(key[digits - 1])) --digits;
  if (digits == key.size() || digits == 0) return std::nullopt;
  const std::string_view stem = key.substr(0, digits);
  // The stem is looked up in the whole table, so "geo5" is split too, although geo does not
  // repeat.
  for (const ProfileField& f : profile_field_table()) {
    if (f.key != stem) continue;
    std::uint32_t n = 0;
    const auto [end, ec] = std::from_chars(key.data() + digits, key.data() + key.size(), n);
    // A number too large for 32 bits comes back as an error, and the key then counts as not
    // numbered.
    if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return Numbered{&f, n};
  }
  return std::nullopt;
}

const ProfileField* field_of(std::string_view key) {
  for (const ProfileField& f : profile_field_table()) {
    if (f.key == key) return &f;
  }
  return nullptr;
}

// True for the key itself and the key followed by digits alone.
bool is_row_of(std::string_view row_key, std::string_view field) {
  // "phone" and "phone2" are rows of "phone"; "phone_label" is not. An empty rest passes, since
  // all_of over nothing is true.
  if (!row_key.starts_with(field)) return false;
  const std::string_view rest = row_key.substr(field.size());
  return std::all_of(rest.begin(), rest.end(), is_ascii_digit);
}

// The number in a key is written in decimal whatever the display base, so stored keys stay the
// same when the base changes. The label from repeat_label does follow the base.
std::string numbered_key(std::string_view field, std::uint32_t n) { return std::string(field) + std::to_string(n); }

std::string repeat_label(std::string_view field, std::uint32_t n) {
  return profile_row_label(field).value_or(std::string(field)) + " " + text::format_u32_in_base(n);
}

ProfileRow new_row(QorvatApp& app, std::string key, std::string label, std::string_view category, bool label_box) {
  // The row starts without a share pill; profile_layout_pass adds it.
  ProfileRow row{std::move(key), std::move(label), vimra::widgets::TextBox(app.hit_ids.next()), std::string(category),
                 std::nullopt, std::nullopt};
  if (label_box) row.label_box.emplace(app.hit_ids.next());
  return row;
}

// Inserts `row` right after the last row of `field` (or at the end of its category).
void insert_after_field(std::vector<ProfileRow>& rows, std::string_view field, ProfileRow row) {
  // With no row of the field, the place is the end of the whole list. build_profile_items groups
  // by category, so the row still shows last in its own. Inserting moves rows, so pointers into
  // the vector do not hold afterwards.
  auto at = rows.end();
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    if (is_row_of(it->key, field)) at = std::next(it);
  }
  rows.insert(at, std::move(row));
}

bool has_row(const std::vector<ProfileRow>& rows, std::string_view key) {
  return std::any_of(rows.begin(), rows.end(), [&](const ProfileRow& r) { return r.key == key; });
}

void set_box_text(vimra::widgets::TextBox& box, const std::optional<std::string>& stored) {
  const std::string value = stored.value_or(std::string());
  if (box.text() != value) box.replace_text(value);
}

void add_custom_rows(QorvatApp& app) {
  std::vector<std::pair<std::string, std::string>> custom;  // key, label
  for (const zemk::GlobalsRow& g : app.settings->globals) {
    // A custom field is known by its stored name: the key after the prefix is the row's key and
    // the text is its label. Deleted entries and values that are no text are passed over.
    if (g.tombstone || !g.key.starts_with(key::profile_custom_prefix)) continue;
    auto label = g.value.as_string();
    if (!label) continue;
    custom.emplace_back(g.key.substr(key::profile_custom_prefix.size()), std::move(*label));
  }
  std::sort(custom.begin(), custom.end());
  for (auto& [k, label] : custom) {
    // A reload finds the rows of the earlier load still there and keeps them, so nothing is
    // doubled.
    if (has_row(app.profile_rows, k)) continue;
    app.profile_rows.push_back(new_row(app, k, std::move(label), kCustomCategory, false));
  }
}

void add_stored_repeats(QorvatApp& app) {
  for (const Repeatable& r : kRepeatable) {
    // The search runs to kRepeatLimit and does not stop at a gap. With only email5 stored, highest
    // is 5 and the rows email2 to email5 are all made, three of them empty.
    std::uint32_t highest = 0;
    for (std::uint32_t n = 2; n <= kRepeatLimit; ++n) {
      if (profile_field_has_value(app, r.key, n)) highest = n;
    }
    for (std::uint32_t n = 2; n <= highest; ++n) {
      std::string k = numbered_key(r.key, n);
      if (has_row(app.profile_rows, k)) continue;
      // field_of gives null for a key outside the table, so each key in kRepeatable must also be
      // in profile_field_table.
      const std::string_view category = field_of(r.key)->category;
      insert_after_field(app.profile_rows, r.key, new_row(app, std::move(k), repeat_label(r.key, n), category, r.label_box));
    }
  }
}

void load_values(QorvatApp& app) {
  const storage::FleetSettings* s = loaded_settings(app);
  // Fills the rows that exist and makes none. A row without a stored value gets an empty box,
  // whatever was typed in it.
  for (ProfileRow& row : app.profile_rows) {
    set_box_text(row.box, setting_text(s, key::profile_value(row.key)));
    if (row.label_box) set_box_text(*row.label_box, setting_text(s, key::profile_label(row.key)));
  }
}

// A custom key that would land on storage another row owns: a field key, a
// field key with a number, or a key ending "_label".
bool key_is_taken(const std::vector<ProfileRow>& rows, std::string_view k) {
  // Custom rows keep their values under the same profile_value keys as table fields, so a shared
  // key would make two rows write to one place.
  return has_row(rows, k) || field_of(k) != nullptr || numbered_field(k).has_value() || k.ends_with("_label");
}

}  // namespace

// Within a category, the order here is the order of the rows on the page. The keys are part of the
// storage keys: renaming one leaves the value stored under the old name unread.
const std::array<ProfileField, 28>& profile_field_table() {
  static const std::array<ProfileField, 28> table = {
      ProfileField{"name", "Preferred name", "name", ui_key<523>()},
      ProfileField{"first", "First", "name", ui_key<524>()},
      ProfileField{"middle", "Middle", "name", ui_key<525>()},
      ProfileField{"last", "Last", "name", ui_key<526>()},
      ProfileField{"nick", "Nickname", "name", ui_key<527>()},
      ProfileField{"prefix", "Prefix", "name", ui_key<528>()},
      ProfileField{"suffix", "Suffix", "name", ui_key<529>()},
      ProfileField{"maiden", "Maiden", "name", ui_key<530>()},
      ProfileField{"phon", "Pronunciation", "name", ui_key<531>()},
      ProfileField{"email", "Email", "reach", ui_key<532>()},
      ProfileField{"phone", "Phone", "reach", ui_key<533>()},
      ProfileField{"web", "Website", "reach", ui_key<534>()},
      ProfileField{"alt_msg", "Other messaging", "reach", ui_key<535>()},
      ProfileField{"addr", "Address", "place", ui_key<536>()},
      ProfileField{"geo", "Lat / lon", "place", ui_key<537>()},
      ProfileField{"tz", "Timezone", "place", ui_key<538>()},
      ProfileField{"dob", "Date of birth", "personal", ui_key<539>()},
      ProfileField{"pronouns", "Pronouns", "personal", ui_key<540>()},
      ProfileField{"gender", "Gender", "personal", ui_key<541>()},
      ProfileField{"lang", "Languages", "personal", ui_key<542>()},
      ProfileField{"bio", "Short bio", "personal", ui_key<543>()},
      ProfileField{"org", "Organisation", "work", ui_key<544>()},
      ProfileField{"title", "Job title", "work", ui_key<545>()},
      ProfileField{"ssn", "National ID / SSN", "sensitive", ui_key<546>()},
      ProfileField{"passport", "Passport", "sensitive", ui_key<547>()},
      ProfileField{"license", "Driver's licence", "sensitive", ui_key<548>()},
      ProfileField{"tax_id", "Tax ID", "sensitive", ui_key<549>()},
      ProfileField{"emergency", "Emergency contact", "sensitive", ui_key<550>()},
  };
  return table;
}

std::optional<std::string> profile_field_label(std::string_view k) {
  const ProfileField* f = field_of(k);
  if (f == nullptr) return std::nullopt;
  std::string label = text::ui_text(f->label_text).to_string();
  // A text that is empty in the current language falls back to the table's own label.
  if (label.empty()) return std::string(f->default_label);
  return label;
}

std::optional<std::string> profile_row_label(std::string_view k) {
  // The plain key is tried first, then the numbered form: "email3" gives the label of "email", a
  // space and 3 in the display base. A custom key usually matches neither and gives none.
  if (auto label = profile_field_label(k)) return label;
  auto numbered = numbered_field(k);
  if (!numbered) return std::nullopt;
  return profile_field_label(numbered->field->key).value_or(std::string()) + " " +
         text::format_u32_in_base(numbered->number);
}

std::string custom_profile_key(std::string_view name) {
  std::string out;
  bool gap = false;
  for (char c : name) {
    if (!is_ascii_alnum(c)) {
      // A gap is noted here and written only when another letter or digit follows, so no key
      // starts or ends with "_". " A--b " becomes "a_b": the first space comes before any output,
      // the two dashes make one "_", and the last space is dropped.
      gap = !out.empty();
      continue;
    }
    if (gap) out += '_';
    gap = false;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (!out.empty()) return out;
  // A name without an ASCII letter or digit gets the first 8 bytes of its BLAKE3 digest, as 16 hex
  // characters. The same name gives the same key each time.
  const auto digest = primitives::blake3(base::as_bytes(name));
  return base::to_hex(base::ByteView(digest.data(), 8));
}

std::vector<ProfileItem> build_profile_items(const std::vector<ProfileRow>& rows) {
  std::vector<ProfileItem> items;
  // Room for two items per row, three per category and the three tails, which is the most that can
  // be added.
  items.reserve(rows.size() * 2 + 3 * kProfileCategories.size() + 3);
  for (std::string_view category : kProfileCategories) {
    bool headed = false;
    // The items hold positions in `rows`, so they are good only until rows are added, removed or
    // moved. A row whose category is not in kProfileCategories gets no items.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].category != category) continue;
      if (!headed) {
        headed = true;
        items.push_back({ProfileItemKind::heading, category, 0});
        if (category != "name") {
          items.push_back({ProfileItemKind::column, category, 0});
          items.push_back({ProfileItemKind::column, category, 1});
        }
      }
      items.push_back({ProfileItemKind::caption, category, i});
      items.push_back({ProfileItemKind::value, category, i});
    }
  }
  items.push_back({ProfileItemKind::tail_1, {}, 0});
  items.push_back({ProfileItemKind::tail_2, {}, 0});
  items.push_back({ProfileItemKind::tail_3, {}, 0});
  return items;
}

void profile_layout_pass(QorvatApp& app) {
  if (!app.profile_fields_loaded) {
    ensure_settings_loaded(app);
    // Made once, even with no settings to read, so the page can be shown. A later reload keeps
    // these rows and refreshes their text.
    if (app.profile_rows.empty()) {
      for (const ProfileField& f : profile_field_table()) {
        app.profile_rows.push_back(new_row(app, std::string(f.key), profile_field_label(f.key).value_or(""),
                                           f.category, f.key == "phone"));
      }
    }
    if (!app.custom_field_box) app.custom_field_box.emplace(app.hit_ids.next());
    if (app.settings) {
      // Custom and repeated rows come before load_values, which fills only the rows it finds.
      add_custom_rows(app);
      add_stored_repeats(app);
      load_values(app);
      // Set only when settings were there. Until then each pass tries again and
      // commit_profile_edits refuses to save.
      app.profile_fields_loaded = true;
    }
  }
  // Runs on every pass, so typing in the last row of a field brings up the next one. It stands
  // before the pill loop so that a new row gets its pill in the same pass.
  extend_repeatable_rows(app);
  for (ProfileRow& row : app.profile_rows) {
    if (row.share_pill || row.key == "name") continue;
    row.share_pill.emplace(app.hit_ids.next());
    row.share_pill->ticked = setting_flag(loaded_settings(app), key::share(row.key), false);
  }
}

void extend_repeatable_rows(QorvatApp& app) {
  for (const Repeatable& r : kRepeatable) {
    std::uint32_t count = 0;
    const ProfileRow* last = nullptr;
    for (const ProfileRow& row : app.profile_rows) {
      if (!is_row_of(row.key, r.key)) continue;
      ++count;
      last = &row;
    }
    // Only a filled last row grows another. With email and email2 filled, count is 2 and email3 is
    // added. `last` points into the vector and must not be used after the insertion below.
    if (last == nullptr || last->box.chars.empty() || count >= kRepeatLimit) continue;
    std::string next = numbered_key(r.key, count + 1);
    if (has_row(app.profile_rows, next)) continue;
    const std::string_view category = field_of(r.key)->category;
    insert_after_field(app.profile_rows, r.key,
                       new_row(app, std::move(next), repeat_label(r.key, count + 1), category, r.label_box));
  }
}

void add_custom_profile_field(QorvatApp& app) {
  auto& box = app.custom_field_box;
  if (!box || box->chars.empty()) return;
  // Copied before the box is emptied; the box is emptied for a refused name too.
  const std::string name = box->text();
  const std::string k = custom_profile_key(name);
  box->replace_text("");
  if (key_is_taken(app.profile_rows, k)) {
    show_notice(app, text::ui_text(ui_key<513>()).to_string());
    app.needs_redraw = true;
    return;
  }
  // The name as typed is the label. What gets stored now is that name; the field's value waits for
  // commit_profile_edits.
  app.profile_rows.push_back(new_row(app, k, name, kCustomCategory, false));
  (void)set_setting(app, key::profile_custom(k), qxd::QxdType::x(name));
  show_notice(app, text::ui_text(ui_key<514>(name)).to_string());
  app.needs_redraw = true;
}

bool commit_profile_edits(QorvatApp& app) {
  if (!app.profile_fields_loaded) {
    logging::info("SETTINGS: profile save refused \xE2\x80\x94 fields not loaded from settings yet (a save now would "
                  "clear values the human never saw)");
    return false;
  }
  if (!ensure_settings_loaded(app)) return false;
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  storage::FleetSettings& s = *app.settings;
  bool changed = false;
  auto write = [&](std::string k, std::string value) {
    if (value.empty()) {
      // An empty box clears only a value that was there.
      auto current = setting_text(&s, k);
      if (!current || current->empty()) return;
    }
    // set stands on the left of || so that it runs for each row; the other way round, the first
    // change would keep all later rows from being written.
    changed = s.set(k, qxd::QxdType::x(std::move(value)), now) || changed;
  };
  for (const ProfileRow& row : app.profile_rows) {
    write(key::profile_value(row.key), row.box.text());
    if (row.label_box) write(key::profile_label(row.key), row.label_box->text());
  }
  // False means that nothing was written, whether the save was refused or no box differed.
  if (!changed) return false;
  persist_settings(app);
  profile_name(app);
  const std::optional<AvatarPin> pin = profile_avatar_pin(app);
  if (pin) publish_avatar_pin(app, *pin);
  // Republishing needs a live session, storage, device keys and an installed spawner; lacking one
  // of them, the commit still succeeds.
  if (pin && app.live_session && app.storage && app.services->device_keys() != nullptr &&
      app.spawners.avatar_republish) {
    app.spawners.avatar_republish(app, *pin);
  }
  return true;
}

// Looks up the numbered key, so n = 1 would ask for "email1" and not for "email".
// add_stored_repeats therefore counts from 2.
bool profile_field_has_value(const AppState& app, std::string_view k, std::uint32_t n) {
  auto value = setting_text(loaded_settings(app), key::profile_value(numbered_key(k, n)));
  return value && !value->empty();
}

}  // namespace qorvat::ui
