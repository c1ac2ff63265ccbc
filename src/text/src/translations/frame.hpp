#pragma once
// The frame every translated table shares. A language is data only: the text
// of each key it answers, the words and short lists that some keys choose
// from, the argument orders where its word order differs from English, and
// its plural family. Which values a key carries, how each number is written
// and which word a flag or count picks is decided once, by the catalogue
// (catalogue.hpp), for every language alike.
//
// Adding a language (German as the example):
//   1. One data file, translations/german/german.cpp, in a namespace of the
//      language's own; when it grows long its entries move to headers by key
//      hundreds beside it (german_000.hpp ... german_500.hpp, as spanish.cpp
//      does):
//        namespace qorvat::text::translations::german {
//        namespace {
//        constexpr Entry kEntries[] = {{0, "Annehmen"}, {1, "Ablehnen"}, ...};
//        constexpr Words kWords = {.plural = PluralFamily::ExactlyOne, ...};
//        static_assert(first_malformed_key(kWords, kEntries) == kNoKey);
//        constexpr Texts kTexts = dense(kEntries);
//        }  // namespace
//        const Table kTable{kTexts, kWords};
//        }
//      Every key the catalogue does not hand to English needs an entry: a
//      fixed text, a template with as many "{}" as the key's arguments (one
//      fewer on a count key whose noun the language holds in its templates,
//      `Words::noun_in_template`), or the clear text of a flag pair. A key the language keeps in English
//      (`Words::kept_in_english`) may go without one: English answers it. The static_assert names the first key
//      that is missing, doubled, misplaced or has the wrong number of
//      placeholders, and checks the words and argument orders the same way.
//   2. One registration line in tables.hpp,
//        namespace german { extern const Table kTable; }
//      and the language's function in ui_text_languages.cpp answers through it:
//        UiText ui_text_german(const UiTextKey& key) { return answer(german::kTable, key); }
//   3. The table joins the suite of src/text/tests/translation_tables_test.cpp with
//      one row: its language byte, the keys it keeps in English and, where it
//      reorders, the order in which it shows the key's values.
//
// Templates hold "{}" placeholders only, filled left to right; a language
// that needs another word order lists the English argument numbers in its
// own order (`ArgOrder`), never numbered placeholders.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/text/ui_text_signatures.hpp"

namespace qorvat::text::translations {

// How a language picks a count's word, tested on the raw count.
enum class PluralFamily : std::uint8_t {
  ExactlyOne,  // one for exactly 1, other for every other count (0 included)
  OneForm,     // one form for every count
  EastSlavic,  // Russian: one / few / many by the last digits
  // Ukrainian: the same forms, by the ordered test (11 to 14 many, then 1
  // one, then 2 to 4 few, else many).
  EastSlavicOrdered,
  Polish,      // one for 1 alone, few / many by the last digits
};

enum class PluralForm : std::uint8_t { One, Few, Many };

constexpr PluralForm plural_form(PluralFamily family, std::uint64_t n) {
  const std::uint64_t last = n % 10, last_two = n % 100;
  const bool few = last >= 2 && last <= 4 && (last_two < 12 || last_two > 14);
  switch (family) {
    case PluralFamily::ExactlyOne: return n == 1 ? PluralForm::One : PluralForm::Many;
    case PluralFamily::OneForm: return PluralForm::Many;
    case PluralFamily::EastSlavic:
      if (last == 1 && last_two != 11) return PluralForm::One;
      return few ? PluralForm::Few : PluralForm::Many;
    case PluralFamily::EastSlavicOrdered:
      if (last_two >= 11 && last_two <= 14) return PluralForm::Many;
      if (last == 1) return PluralForm::One;
      return last >= 2 && last <= 4 ? PluralForm::Few : PluralForm::Many;
    case PluralFamily::Polish:
      if (n == 1) return PluralForm::One;
      return few ? PluralForm::Few : PluralForm::Many;
  }
  return PluralForm::Many;
}

// The forms of one count-dependent word or template. Two-form languages give
// one and other; few then equals other.
struct Forms {
  std::string_view one, few, many;

  constexpr Forms() = default;
  constexpr Forms(std::string_view one_form, std::string_view other)
      : one(one_form), few(other), many(other) {}
  constexpr Forms(std::string_view one_form, std::string_view few_form, std::string_view many_form)
      : one(one_form), few(few_form), many(many_form) {}

  constexpr std::string_view pick(PluralForm form) const {
    return form == PluralForm::One ? one : form == PluralForm::Few ? few : many;
  }
};

// The text of one key in a language's data file.
struct Entry {
  std::uint16_t key;
  std::string_view text;
};

// A key whose count chooses its template in a language, where English shows
// one template for every count: the template for a count of one (and of few,
// in the three-form families); every other count takes the key's entry.
struct CountedTemplate {
  std::uint16_t key;
  std::string_view one;
  std::string_view few = {};
};

// A key of one count whose words follow the count in a language, where
// English writes its noun inside the template (keys 92, 93, 94 and 304) or
// shows none (301): the key's entry is then one template of the count and
// these words, in that order, each chosen by the count (a second word, such
// as a verb that agrees, when `second` is given).
struct CountWords {
  std::uint16_t key;
  Forms first;
  Forms second = {};
};

// Where a language fills a template in another order: the English argument
// numbers (1 first) in the order of the language's placeholders. A key
// whose counted noun the language holds in its templates
// (`Words::noun_in_template`) leaves the count word's number out.
struct ArgOrder {
  std::uint16_t key;
  std::array<std::uint8_t, UiTextKey::kMaxArgs> order;
};

// The words and lists of a language, beside its one text per key. Lists
// follow the catalogue's order of values.
struct Words {
  PluralFamily plural = PluralFamily::ExactlyOne;
  // The text while the flag is set, for each key of the catalogue's flag
  // pairs (the clear text is the key's own entry).
  std::array<Entry, 12> flag_set{};
  std::array<std::string_view, 16> pages{};            // key 17, page 15 empty
  std::array<std::string_view, 3> panel_tabs{};        // key 18
  std::array<std::string_view, 3> molecule_tabs{};     // key 262
  std::array<std::string_view, 11> attachment_kinds{};  // key 218, kind 10 empty
  std::array<std::string_view, 12> stages{};           // key 174; 6 to 8 are templates, 11 any later stage
  std::array<std::string_view, 12> sizes{};            // key 112
  std::array<std::string_view, 16> lengths{};          // key 130
  std::array<std::string_view, 6> durations{};         // key 164
  std::array<std::string_view, 4> bit_sizes{};         // key 166
  Forms peers;           // key 80, argument 2
  Forms new_messages;    // key 92, the template
  Forms days;            // key 94, the template
  Forms fleet_devices;   // key 95, argument 2
  Forms attempts;        // key 99, argument 2
  Forms messages;        // key 239, argument 2
  // Key 239, where the language's words agree with the sent and received
  // counts too: each follows its count, and the template then has six
  // placeholders (count, word, sent, word, received, word).
  Forms sent, received;
  Forms lines;           // key 437, argument 3
  Forms records;         // key 439, argument 2
  std::string_view clock_behind, clock_ahead;           // key 88, argument 2
  std::string_view enrol_fleet;                         // key 99, sub-template of the owner's name
  std::string_view attachment_first, attachment_last;   // key 217, sub-templates
  std::string_view revoke_warning;                      // key 348, the flag's warning
  std::string_view fetching;                            // key 551, the flag's suffix
  std::string_view attachment_name, tap_for_actions;    // key 553
  std::span<const ArgOrder> orders;
  std::span<const CountedTemplate> by_count;  // keys 93, 301 and 304, and `noun_in_template`
  // Keys 92, 93, 94, 301 and 304, where the words after the count are the
  // language's (for 92 and 94 instead of `new_messages` and `days`).
  std::span<const CountWords> count_words;
  // Keys whose name (the key's first text; in key 99 the owner's name of the
  // fleet part) follows the preposition "de" through `french_de_elision`.
  std::span<const std::uint16_t> de_elided;
  // The keys whose text reads as English on purpose: kept in English, or
  // the same word in both. The tests hold every other key to differ, and the
  // language's typographic rules skip these.
  std::span<const std::uint16_t> kept_in_english;
  // Keys whose counted noun the language holds inside its templates (keys 80,
  // 95, 99, 239, 437 and 439): the key's count word is not shown, so the entry
  // has one placeholder fewer, and `by_count` may give the key's template for a
  // count of one (and few). An `orders` row of such a key leaves the word's
  // argument number out.
  std::span<const std::uint16_t> noun_in_template;
};

using Texts = std::array<std::string_view, kUiTextKeyCount>;

// One language: a text per key (empty where the key has none of its own) and
// its words.
struct Table {
  const Texts& texts;
  const Words& words;
};

// Fills `pattern` left to right with `args`, in `order` when given (English
// argument numbers from 1). A placeholder without an argument stays empty.
std::string fill(std::string_view pattern, std::span<const std::string_view> args,
                 const ArgOrder* order = nullptr);

// Counts the "{}" of a text.
constexpr std::size_t placeholders(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2)) ++n;
  return n;
}

// The text of `key` in `table`: its own, or English's for the keys no table
// translates. Never fails; a tag past the last key gives the empty text.
UiText answer(const Table& table, const UiTextKey& key);

}  // namespace qorvat::text::translations
