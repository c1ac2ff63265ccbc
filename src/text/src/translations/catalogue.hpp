#pragma once
// The catalogue every translated table shares: for each key, what kind of
// entry it is, how many arguments its template takes, the flag pairs and the
// values the landmark lists name. The entries themselves (which values they
// read, which formatter writes each number) are in catalogue.cpp; a language
// gives only the texts and words they fill.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "frame.hpp"

namespace qorvat::text::translations {

enum class Kind : std::uint8_t {
  Fixed,      // the key's entry is its text
  English,    // no table translates it: English answers
  Flag,       // the entry is the clear text, `Words::flag_set` the set one
  Listed,     // picked from a list or landmarks of `Words`; no entry
  Chosen,     // the whole template is picked by a count from `Words`; no entry
  Formatted,  // the entry is a template of `args` placeholders
};

struct Shape {
  Kind kind = Kind::Fixed;
  std::uint8_t args = 0;
};

inline constexpr std::array<std::uint16_t, 12> kFlagKeys = {244, 269, 270, 289, 290, 350,
                                                           352, 353, 354, 362, 367, 368};

// The values the landmark keys name, in the order of the languages' lists.
inline constexpr std::array<std::int64_t, 12> kSizeMarks = {0, 3, 7, 10, 13, 16, 19, 23, 26, 29, 33, 43};
inline constexpr std::array<std::int64_t, 16> kLengthMarks = {-11, -6, -4, -1, 0, 2, 3, 7,
                                                             8,   12, 15, 24, 30, 39, 55, 91};
inline constexpr std::array<std::int64_t, 6> kDurationMarks = {1, 60, 3600, 86400, 2592000, 31536000};
inline constexpr std::array<std::int64_t, 4> kBitMarks = {8, 8192, 8388608, 8589934592};

// The keys of one count that a language may show with templates chosen by it.
inline constexpr std::array<std::uint16_t, 3> kCountedKeys = {93, 301, 304};

// The keys of one count whose words after it a language may give
// (`Words::count_words`).
inline constexpr std::array<std::uint16_t, 5> kCountWordKeys = {92, 93, 94, 301, 304};

// The language's words after the count of `key`, or null.
constexpr const CountWords* count_words_of(const Words& w, int key) {
  for (const CountWords& c : w.count_words) {
    if (c.key == key) return &c;
  }
  return nullptr;
}

// The English argument number of the count's word in the keys that pass one
// (the noun a language may hold in its templates instead), else 0.
constexpr std::uint8_t count_word_arg(std::uint16_t key) {
  switch (key) {
    case 80: case 95: case 99: case 239: case 439: return 2;
    case 437: return 3;
    default: return 0;
  }
}

// The stages of key 174 that show the number of key exchanges.
constexpr bool stage_is_formatted(std::size_t stage) { return stage >= 6 && stage <= 8; }

namespace detail {

consteval std::array<Shape, kUiTextKeyCount> make_shapes() {
  std::array<Shape, kUiTextKeyCount> s{};
  auto english = [&](std::uint16_t from, std::uint16_t to) {
    for (std::uint16_t k = from; k <= to; ++k) s[k] = {Kind::English, 0};
  };
  english(109, 109);
  english(123, 123);
  english(134, 158);
  english(191, 191);
  english(241, 242);
  english(404, 404);
  english(496, 504);
  english(584, 594);
  english(637, 660);  // unused numbers: English answers them with nothing
  for (std::uint16_t k : {17, 18, 112, 130, 164, 166, 174, 218, 262}) s[k] = {Kind::Listed, 0};
  for (std::uint16_t k : {92, 94}) s[k] = {Kind::Chosen, 0};
  for (std::uint16_t k : kFlagKeys) s[k] = {Kind::Flag, 0};
  // Keys whose values are all texts, inserted in order.
  for (std::uint16_t k = 0; k < kUiTextKeyCount; ++k) {
    std::string_view sig = kUiTextSignatures[k];
    if (s[k].kind == Kind::Fixed && !sig.empty() && std::ranges::all_of(sig, [](char c) { return c == 't'; })) {
      s[k] = {Kind::Formatted, static_cast<std::uint8_t>(sig.size())};
    }
  }
  constexpr std::pair<std::uint16_t, std::uint8_t> formatted[] = {
      {80, 2},  {88, 2},  {89, 1},  {90, 1},  {91, 1},  {93, 1},  {95, 2},  {99, 3},
      {101, 1}, {102, 1}, {103, 1}, {104, 1}, {105, 1}, {167, 4}, {217, 4}, {239, 4},
      {301, 1}, {304, 1}, {319, 3}, {348, 2}, {428, 1}, {437, 3}, {439, 3}, {441, 5},
      {551, 2}, {552, 1}, {553, 4}, {557, 5}, {578, 2}, {580, 1}, {581, 2}, {615, 2},
  };
  for (auto [k, n] : formatted) s[k] = {Kind::Formatted, n};
  return s;
}

}  // namespace detail

inline constexpr std::array<Shape, kUiTextKeyCount> kShapes = detail::make_shapes();

// Whether an entry can pass the key's first text through the "de" elision:
// the keys of texts alone, the enrolment warning (its owner's name) and the
// revocation (its device's name).
constexpr bool can_elide(std::uint16_t key) {
  if (key == 99 || key == 348) return true;
  const std::string_view sig = key < kUiTextKeyCount ? kUiTextSignatures[key] : std::string_view{};
  return !sig.empty() && kShapes[key].kind == Kind::Formatted &&
         std::ranges::all_of(sig, [](char c) { return c == 't'; });
}

// Every key that carries a value has an entry that reads it.
static_assert([] {
  for (std::uint16_t k = 0; k < kUiTextKeyCount; ++k) {
    if (!kUiTextSignatures[k].empty() && kShapes[k].kind == Kind::Fixed) return false;
  }
  return true;
}());

inline constexpr int kNoKey = -1;

// Whether the language lists `key` among those it keeps in English.
constexpr bool keeps_in_english(const Words& w, int key) {
  return std::ranges::find(w.kept_in_english, key) != w.kept_in_english.end();
}

// Whether the language holds the counted noun of `key` in its templates.
constexpr bool holds_noun(const Words& w, int key) {
  return std::ranges::find(w.noun_in_template, key) != w.noun_in_template.end();
}

// The first key whose text or words a language got wrong, or kNoKey: an
// entry doubled, past the last key or where the key takes none; a key without
// its entry, unless the language keeps it in English; a placeholder count
// that differs from the key's arguments (one fewer where the language holds
// the counted noun in its templates); an argument order that is not a
// permutation of the arguments shown; a noun held, a count-chosen template or
// an elided name on a key that has none; words after a count on a key without
// one, given twice, or beside a count-chosen template.
template <std::size_t... N>
consteval int first_malformed_key(const Words& w, const Entry (&... parts)[N]) {
  std::array<int, kUiTextKeyCount> seen{};
  Texts texts{};
  int bad = kNoKey;
  auto note = [&](int key) {
    if (bad == kNoKey) bad = key;
  };
  auto take = [&](const auto& entries) {
    for (const Entry& e : entries) {
      if (e.key >= kUiTextKeyCount) {
        note(e.key);
        continue;
      }
      if (seen[e.key]++) note(e.key);
      texts[e.key] = e.text;
    }
  };
  (take(parts), ...);
  auto count_is = [&](int key, std::string_view text, std::size_t n) {
    if (placeholders(text) != n) note(key);
  };
  for (int k = 0; k < kUiTextKeyCount; ++k) {
    const Shape s = kShapes[k];
    // Words after a count make the key's entry a template of the count and them.
    const CountWords* after = count_words_of(w, k);
    const bool wants =
        s.kind == Kind::Fixed || s.kind == Kind::Flag || s.kind == Kind::Formatted || after != nullptr;
    if (wants && seen[k] == 0 && keeps_in_english(w, k)) continue;  // English answers it
    if (wants != (seen[k] == 1)) note(k);
    const bool worded_counts = k == 239 && !w.sent.one.empty();
    if (after) {
      count_is(k, texts[k], after->second.one.empty() ? 2 : 3);
      continue;
    }
    const std::size_t noun = holds_noun(w, k) ? 1 : 0;
    count_is(k, texts[k], s.kind == Kind::Formatted ? s.args + (worded_counts ? 2 : 0) - noun : 0);
  }
  for (std::size_t i = 0; i < kFlagKeys.size(); ++i) {
    if (w.flag_set[i].key != kFlagKeys[i]) note(kFlagKeys[i]);
    count_is(kFlagKeys[i], w.flag_set[i].text, 0);
  }
  for (auto t : w.pages) count_is(17, t, 0);
  if (!w.pages[15].empty()) note(17);
  for (auto t : w.panel_tabs) count_is(18, t, 0);
  for (auto t : w.molecule_tabs) count_is(262, t, 0);
  for (auto t : w.attachment_kinds) count_is(218, t, 0);
  if (!w.attachment_kinds[10].empty()) note(218);
  for (std::size_t i = 0; i < w.stages.size(); ++i) count_is(174, w.stages[i], stage_is_formatted(i) ? 1 : 0);
  for (auto t : w.sizes) count_is(112, t, 0);
  for (auto t : w.lengths) count_is(130, t, 0);
  for (auto t : w.durations) count_is(164, t, 0);
  for (auto t : w.bit_sizes) count_is(166, t, 0);
  auto forms_are = [&](int key, const Forms& f, std::size_t n) {
    count_is(key, f.one, n);
    count_is(key, f.few, n);
    count_is(key, f.many, n);
  };
  forms_are(80, w.peers, 0);
  if (!count_words_of(w, 92)) forms_are(92, w.new_messages, 1);
  if (!count_words_of(w, 94)) forms_are(94, w.days, 1);
  forms_are(95, w.fleet_devices, 0);
  forms_are(99, w.attempts, 0);
  forms_are(239, w.messages, 0);
  forms_are(239, w.sent, 0);
  forms_are(239, w.received, 0);
  if (w.sent.one.empty() != w.received.one.empty()) note(239);
  forms_are(437, w.lines, 0);
  forms_are(439, w.records, 0);
  count_is(88, w.clock_behind, 0);
  count_is(88, w.clock_ahead, 0);
  count_is(99, w.enrol_fleet, 1);
  count_is(217, w.attachment_first, 1);
  count_is(217, w.attachment_last, 1);
  count_is(348, w.revoke_warning, 0);
  count_is(551, w.fetching, 0);
  count_is(553, w.attachment_name, 1);
  count_is(553, w.tap_for_actions, 0);
  for (const ArgOrder& o : w.orders) {
    if (o.key >= kUiTextKeyCount || kShapes[o.key].kind != Kind::Formatted) {
      note(o.key);
      continue;
    }
    // The arguments shown, each once, then zeros; a noun held in the
    // templates leaves its count word out.
    const std::size_t n = kShapes[o.key].args;
    const std::uint8_t word = holds_noun(w, o.key) ? count_word_arg(o.key) : 0;
    const std::size_t shown = n - (word ? 1 : 0);
    std::array<bool, UiTextKey::kMaxArgs + 1> used{};
    for (std::size_t i = 0; i < o.order.size(); ++i) {
      const std::uint8_t a = o.order[i];
      if (i < shown ? (a < 1 || a > n || a == word || used[a]) : a != 0) note(o.key);
      if (i < shown && a >= 1 && a <= n) used[a] = true;
    }
  }
  for (std::uint16_t key : w.noun_in_template) {
    if (key >= kUiTextKeyCount || count_word_arg(key) == 0 || (key == 239 && !w.sent.one.empty())) note(key);
  }
  for (const CountedTemplate& c : w.by_count) {
    const bool counted = std::ranges::find(kCountedKeys, c.key) != kCountedKeys.end();
    if (!counted && !(holds_noun(w, c.key) && count_word_arg(c.key) != 0)) {
      note(c.key);
      continue;
    }
    const std::size_t n = counted ? 1 : kShapes[c.key].args - 1u;
    count_is(c.key, c.one, n);
    if (!c.few.empty()) count_is(c.key, c.few, n);
  }
  for (std::size_t i = 0; i < w.count_words.size(); ++i) {
    const CountWords& c = w.count_words[i];
    const bool known = std::ranges::find(kCountWordKeys, c.key) != kCountWordKeys.end();
    const bool first_of_key = count_words_of(w, c.key) == &c;
    if (!known || !first_of_key || c.first.one.empty() || c.first.few.empty() || c.first.many.empty()) {
      note(c.key);
      continue;
    }
    forms_are(c.key, c.first, 0);
    forms_are(c.key, c.second, 0);
    if (!c.second.one.empty() && (c.second.few.empty() || c.second.many.empty())) note(c.key);
    if (std::ranges::find(w.by_count, c.key, &CountedTemplate::key) != w.by_count.end()) note(c.key);
  }
  for (std::uint16_t key : w.de_elided) {
    if (!can_elide(key)) note(key);
  }
  return bad;
}

// The dense text array of a language's entries, its parts in any order.
template <std::size_t... N>
consteval Texts dense(const Entry (&... parts)[N]) {
  Texts out{};
  auto take = [&](const auto& entries) {
    for (const Entry& e : entries) {
      if (e.key < kUiTextKeyCount) out[e.key] = e.text;
    }
  };
  (take(parts), ...);
  return out;
}

}  // namespace qorvat::text::translations
