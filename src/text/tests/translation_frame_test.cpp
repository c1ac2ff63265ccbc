// The frame the translated tables share: the plural selectors, the "{}"
// filler with its argument orders, and the compile-time check of a
// language's data.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "translations/catalogue.hpp"
#include "translations/spanish/spanish_000.hpp"
#include "translations/spanish/spanish_100.hpp"
#include "translations/spanish/spanish_200.hpp"
#include "translations/spanish/spanish_300.hpp"
#include "translations/spanish/spanish_400.hpp"
#include "translations/spanish/spanish_500.hpp"
#include "text_testing.hpp"

namespace qorvat::text::translations {
namespace {

TEST(TranslationFrame, PluralSelectorsOnTheRawCount) {
  constexpr auto O = PluralForm::One, F = PluralForm::Few, M = PluralForm::Many;
  struct Row {
    std::uint64_t n;
    PluralForm exactly_one, east_slavic, polish;
  };
  const Row rows[] = {
      {0, M, M, M},
      {1, O, O, O},
      {2, M, F, F},
      {4, M, F, F},
      {5, M, M, M},
      {11, M, M, M},
      {12, M, M, M},
      {14, M, M, M},
      {21, M, O, M},
      {22, M, F, F},
      {25, M, M, M},
      {101, M, O, M},
      {111, M, M, M},
      {112, M, M, M},
      {(std::uint64_t{1} << 32) + 1, M, M, M},  // ...297, never read as 1 in 32 bits
      {std::numeric_limits<std::uint64_t>::max(), M, M, M},  // ...615
  };
  for (const Row& r : rows) {
    EXPECT_EQ(plural_form(PluralFamily::ExactlyOne, r.n), r.exactly_one) << r.n;
    EXPECT_EQ(plural_form(PluralFamily::OneForm, r.n), PluralForm::Many) << r.n;
    EXPECT_EQ(plural_form(PluralFamily::EastSlavic, r.n), r.east_slavic) << r.n;
    EXPECT_EQ(plural_form(PluralFamily::EastSlavicOrdered, r.n), r.east_slavic) << r.n;
    EXPECT_EQ(plural_form(PluralFamily::Polish, r.n), r.polish) << r.n;
  }
  const Forms two("one", "other");
  EXPECT_EQ(two.pick(PluralForm::Few), "other");
  const Forms three("one", "few", "many");
  EXPECT_EQ(three.pick(PluralForm::Few), "few");
}

TEST(TranslationFrame, FillsLeftToRightOrInTheLanguagesOrder) {
  const std::string_view args[] = {"a", "bb", "ccc"};
  EXPECT_EQ(fill("{} · {} ({})", args), "a · bb (ccc)");
  EXPECT_EQ(fill("{}{}{}", args), "abbccc");
  EXPECT_EQ(fill("no placeholder", {}), "no placeholder");
  EXPECT_EQ(fill("{} and {}", std::span(args, 1)), "a and ");  // a missing argument stays empty
  const ArgOrder reversed{0, {3, 1, 2, 0, 0}};
  EXPECT_EQ(fill("{} · {} ({})", args, &reversed), "ccc · a (bb)");
  const std::string_view braces[] = {"{}", "}{"};
  EXPECT_EQ(fill("[{}|{}]", braces), "[{}|}{]");  // arguments are inserted, never read as placeholders
}

TEST(TranslationFrame, PlaceholdersAreCounted) {
  EXPECT_EQ(placeholders(""), 0u);
  EXPECT_EQ(placeholders("{}{}"), 2u);
  EXPECT_EQ(placeholders("{{}}"), 1u);
  EXPECT_EQ(placeholders("{ }"), 0u);
}

// A language's data with one fault put in: the check names the key.
constexpr Words kGoodWords = {
    .stages = {"", "", "", "", "", "", "{}", "{}", "{}", "", "", ""},
    .new_messages = {"{}", "{}"},
    .days = {"{}", "{}"},
    .enrol_fleet = "{}",
    .attachment_first = "{}",
    .attachment_last = "{}",
    .attachment_name = "{}",
};

template <class Change>
consteval int malformed_with(Change change) {
  Words w = kGoodWords;
  for (std::size_t i = 0; i < kFlagKeys.size(); ++i) w.flag_set[i] = {kFlagKeys[i], ""};
  std::array<Entry, std::size(spanish::kEntries000)> first{};
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = spanish::kEntries000[i];
  Entry extra[1] = {{0, "Contestar"}};
  const bool doubled = change(w, first);
  Entry copy[std::size(spanish::kEntries000)] = {};
  for (std::size_t i = 0; i < first.size(); ++i) copy[i] = first[i];
  if (doubled) {
    return first_malformed_key(w, copy, spanish::kEntries100, spanish::kEntries200, spanish::kEntries300,
                               spanish::kEntries400, spanish::kEntries500, extra);
  }
  return first_malformed_key(w, copy, spanish::kEntries100, spanish::kEntries200, spanish::kEntries300,
                             spanish::kEntries400, spanish::kEntries500);
}

using Part = std::array<Entry, std::size(spanish::kEntries000)>;

static_assert(malformed_with([](Words&, Part&) { return false; }) == kNoKey);
// A template with a placeholder too few.
static_assert(malformed_with([](Words&, Part& p) {
                for (auto& e : p) if (e.key == 36) e.text = "☎ sin ruta";
                return false;
              }) == 36);
// A fixed text with a placeholder.
static_assert(malformed_with([](Words&, Part& p) {
                for (auto& e : p) if (e.key == 12) e.text = "Cancelar {}";
                return false;
              }) == 12);
// A key without its entry: its slot moved onto a key English answers.
static_assert(malformed_with([](Words&, Part& p) {
                for (auto& e : p) if (e.key == 15) e.key = 109;
                return false;
              }) == 15);
// An entry given twice.
static_assert(malformed_with([](Words&, Part&) { return true; }) == 0);
// A list key needs no entry.
static_assert(malformed_with([](Words&, Part& p) {
                for (auto& e : p) if (e.key == 16) e.key = 17;
                return false;
              }) == 16);
// Words: a flag pair out of the catalogue's order, a stage without its number,
// an argument order that is no permutation.
static_assert(malformed_with([](Words& w, Part&) {
                std::swap(w.flag_set[0], w.flag_set[1]);
                return false;
              }) == 244);
static_assert(malformed_with([](Words& w, Part&) {
                w.stages[7] = "esperando";
                return false;
              }) == 174);
constexpr ArgOrder kTwice[] = {{281, {1, 1, 3, 0, 0}}};
constexpr ArgOrder kGood[] = {{281, {3, 1, 2, 0, 0}}};
static_assert(malformed_with([](Words& w, Part&) {
                w.orders = kTwice;
                return false;
              }) == 281);
static_assert(malformed_with([](Words& w, Part&) {
                w.orders = kGood;
                return false;
              }) == kNoKey);

// An order leaves out the count's word only where the language holds the
// noun in its templates, whose entry then has a placeholder fewer; it leaves
// out no other value, and shows the others before its zeros.
constexpr ArgOrder kWithoutTheWord[] = {{80, {1, 0, 0, 0, 0}}};
constexpr ArgOrder kWithoutAValue[] = {{88, {1, 0, 0, 0, 0}}};
constexpr ArgOrder kZeroBetween[] = {{281, {3, 0, 1, 2, 0}}};
constexpr std::uint16_t kPeersHeld[] = {80};
static_assert(malformed_with([](Words& w, Part& p) {
                w.orders = kWithoutTheWord;
                w.noun_in_template = kPeersHeld;
                for (auto& e : p) if (e.key == 80) e.text = "{} pares";
                return false;
              }) == kNoKey);
static_assert(malformed_with([](Words& w, Part& p) {
                w.orders = kWithoutTheWord;  // the noun is not held: the word must show
                for (auto& e : p) if (e.key == 80) e.text = "{} pares";
                return false;
              }) == 80);
static_assert(malformed_with([](Words& w, Part& p) {
                w.orders = kWithoutAValue;  // the clock's direction is no count's word
                for (auto& e : p) if (e.key == 88) e.text = "reloj desfasado — {}";
                return false;
              }) == 88);
static_assert(malformed_with([](Words& w, Part&) {
                w.orders = kZeroBetween;
                return false;
              }) == 281);

// Templates chosen by a count, and names after "de", only on keys that have them.
constexpr CountedTemplate kCountedOnAWord[] = {{80, "{}"}};
constexpr CountedTemplate kCountedWithoutItsNumber[] = {{301, "uno"}};
constexpr CountedTemplate kCountedWell[] = {{301, "{} uno", "{} pocos"}};
static_assert(malformed_with([](Words& w, Part&) {
                w.by_count = kCountedOnAWord;
                return false;
              }) == 80);
static_assert(malformed_with([](Words& w, Part&) {
                w.by_count = kCountedWithoutItsNumber;
                return false;
              }) == 301);
static_assert(malformed_with([](Words& w, Part&) {
                w.by_count = kCountedWell;
                return false;
              }) == kNoKey);
constexpr std::uint16_t kElidedList[] = {311};
constexpr std::uint16_t kElidedPage[] = {17};
constexpr std::uint16_t kElidedAttachment[] = {553};
static_assert(malformed_with([](Words& w, Part&) {
                w.de_elided = kElidedList;
                return false;
              }) == kNoKey);
static_assert(malformed_with([](Words& w, Part&) {
                w.de_elided = kElidedPage;
                return false;
              }) == 17);
static_assert(malformed_with([](Words& w, Part&) {
                w.de_elided = kElidedAttachment;
                return false;
              }) == 553);

// Words after the sent and received counts of key 239 come as a pair, and
// their template then has six placeholders.
static_assert(malformed_with([](Words& w, Part&) {
                w.sent = {"enviada", "enviadas"};
                return false;
              }) == 239);

// Words after a count only on a key of one count, once each, in every form,
// and the key's entry then holds the count and each word.
constexpr CountWords kWordsOnAWord[] = {{80, {"a", "b", "c"}}};
constexpr CountWords kWordsTwice[] = {{93, {"a", "b", "c"}}, {93, {"a", "b", "c"}}};
constexpr CountWords kWordsWithoutFew[] = {{93, {"a", "", "c"}}};
constexpr CountWords kWordsOnASingleCount[] = {{93, {"a", "b", "c"}}};
constexpr CountWords kWordsAfterAChosenTemplate[] = {{92, {"a", "b", "c"}}};
constexpr CountWords kTwoWordsOnAOneWordTemplate[] = {{93, {"a", "b", "c"}, {"x", "y", "z"}}};
static_assert(malformed_with([](Words& w, Part&) {
                w.count_words = kWordsOnAWord;
                return false;
              }) == 80);
static_assert(malformed_with([](Words& w, Part&) {
                w.count_words = kWordsTwice;
                return false;
              }) == 93);
static_assert(malformed_with([](Words& w, Part&) {
                w.count_words = kWordsWithoutFew;
                return false;
              }) == 93);
// Spanish's key 93 has one placeholder, the count: a word after it needs two.
static_assert(malformed_with([](Words& w, Part&) {
                w.count_words = kWordsOnASingleCount;
                return false;
              }) == 93);
static_assert(malformed_with([](Words& w, Part&) {
                w.count_words = kTwoWordsOnAOneWordTemplate;
                return false;
              }) == 93);
// Key 92 has no entry of its own in Spanish: with words after its count it needs one.
static_assert(malformed_with([](Words& w, Part&) {
                w.count_words = kWordsAfterAChosenTemplate;
                return false;
              }) == 92);
static_assert(malformed_with([](Words& w, Part& p) {
                w.count_words = kWordsOnASingleCount;
                for (auto& e : p) if (e.key == 93) e.text = "{} {}";
                return false;
              }) == kNoKey);

// Words after the count follow the three forms, on both keys of a chosen
// template and keys of one count.
TEST(TranslationFrame, WordsAfterTheCountFollowIt) {
  Texts texts{};
  texts[92] = "{} · {}";
  texts[301] = "{} {} {} ok";
  constexpr CountWords after[] = {{92, {"one", "few", "many"}}, {301, {"n1", "n2", "n5"}, {"v1", "v2", "v5"}}};
  Words words{};
  words.plural = PluralFamily::EastSlavic;
  words.count_words = after;
  const Table table{texts, words};
  testing::BaseScope base(10);
  EXPECT_EQ(answer(table, ui_key<92>(21)).view(), "21 · one");
  EXPECT_EQ(answer(table, ui_key<92>(12)).view(), "12 · many");
  EXPECT_EQ(answer(table, ui_key<92>(104)).view(), "104 · few");
  EXPECT_EQ(answer(table, ui_key<301>(1)).view(), "1 n1 v1 ok");
  EXPECT_EQ(answer(table, ui_key<301>(3)).view(), "3 n2 v2 ok");
  EXPECT_EQ(answer(table, ui_key<301>(0)).view(), "0 n5 v5 ok");
  EXPECT_FALSE(answer(table, ui_key<92>(1)).is_borrowed());
}

// The words after a count follow its form in the language's family.
TEST(TranslationFrame, NamesTheCountedThingAfterTheCount) {
  Texts texts{};
  texts[304] = "({} {})";
  constexpr CountWords after[] = {{304, {"one", "few", "many"}}};
  Words words{};
  words.plural = PluralFamily::Polish;
  words.count_words = after;
  const Table table{texts, words};
  testing::BaseScope base(10);
  EXPECT_EQ(answer(table, ui_key<304>(1)).view(), "(1 one)");
  EXPECT_EQ(answer(table, ui_key<304>(22)).view(), "(22 few)");
  EXPECT_EQ(answer(table, ui_key<304>(21)).view(), "(21 many)");
}

// A noun held in the templates: the entry drops the count word's placeholder,
// only keys that pass a count word may hold one, and an order never names it.
constexpr std::uint16_t kNounOf80[] = {80};
constexpr std::uint16_t kNounOf93[] = {93};
constexpr std::uint16_t kNounOf99[] = {99};
constexpr CountedTemplate kPeerForOne[] = {{80, "un {} par"}};
constexpr CountedTemplate kPeerWithItsWord[] = {{80, "{} {}"}};
constexpr ArgOrder kEnrolNamingTheWord[] = {{99, {2, 3, 0, 0, 0}}};
constexpr ArgOrder kEnrolWell[] = {{99, {3, 1, 0, 0, 0}}};
static_assert(malformed_with([](Words& w, Part&) {
                w.noun_in_template = kNounOf80;  // Spanish 80 still has "{} {}"
                return false;
              }) == 80);
static_assert(malformed_with([](Words& w, Part& p) {
                for (auto& e : p) if (e.key == 80) e.text = "{} pares";
                w.noun_in_template = kNounOf80;
                w.by_count = kPeerForOne;
                return false;
              }) == kNoKey);
static_assert(malformed_with([](Words& w, Part& p) {
                for (auto& e : p) if (e.key == 80) e.text = "{} pares";
                w.noun_in_template = kNounOf80;
                w.by_count = kPeerWithItsWord;
                return false;
              }) == 80);
static_assert(malformed_with([](Words& w, Part&) {
                w.noun_in_template = kNounOf93;
                return false;
              }) == 93);
static_assert(malformed_with([](Words& w, Part& p) {
                for (auto& e : p) if (e.key == 99) e.text = "{} intentos{}";
                w.noun_in_template = kNounOf99;
                w.orders = kEnrolNamingTheWord;
                return false;
              }) == 99);
static_assert(malformed_with([](Words& w, Part& p) {
                for (auto& e : p) if (e.key == 99) e.text = "{} intentos{}";
                w.noun_in_template = kNounOf99;
                w.orders = kEnrolWell;
                return false;
              }) == kNoKey);

// A count-chosen template by the language's plural family, the key's entry for
// the other forms; and the first name of a key passed through the elision.
TEST(TranslationFrame, ChoosesByCountAndElidesWhereTheLanguageSays) {
  Texts texts{};
  texts[301] = "{} many";
  texts[311] = "Ajout {}…";
  texts[348] = "révocation {}.{}";
  texts[99] = "{} {}{}";
  constexpr CountedTemplate counted[] = {{301, "{} one", "{} few"}};
  constexpr std::uint16_t elided[] = {99, 311, 348};
  Words words{};
  words.plural = PluralFamily::EastSlavic;
  words.by_count = counted;
  words.de_elided = elided;
  words.enrol_fleet = " flotte {}";
  words.revoke_warning = " !";
  const Table table{texts, words};
  testing::BaseScope base(10);
  EXPECT_EQ(answer(table, ui_key<301>(21)).view(), "21 one");
  EXPECT_EQ(answer(table, ui_key<301>(3)).view(), "3 few");
  EXPECT_EQ(answer(table, ui_key<301>(5)).view(), "5 many");
  EXPECT_EQ(answer(table, ui_key<311>("Ana")).view(), "Ajout d’Ana…");
  EXPECT_EQ(answer(table, ui_key<348>("Hugo", true)).view(), "révocation de Hugo. !");
  EXPECT_EQ(answer(table, ui_key<99>(1, "Ève")).view(), "1  flotte d’Ève");
  EXPECT_EQ(answer(table, ui_key<99>(1, std::nullopt)).view(), "1 ");
  words.de_elided = {};
  EXPECT_EQ(answer(table, ui_key<311>("Ana")).view(), "Ajout Ana…");
}

// A noun held in the templates: the count picks the whole template, the count
// word is never shown, and the other values keep the English order or the
// language's own.
TEST(TranslationFrame, ANounInTheTemplatesLeavesTheCountWordOut) {
  Texts texts{};
  texts[80] = "{} many peers";
  texts[99] = "many attempts {}{}";
  texts[437] = "{} · {} many lines";
  texts[239] = "{} many · {} · {}";
  constexpr CountedTemplate one[] = {{80, "{} one peer"}, {99, "one attempt {}{}"}, {437, "{} · {} one line"}};
  constexpr ArgOrder orders[] = {{99, {1, 3, 0, 0, 0}}, {437, {2, 1, 0, 0, 0}}};
  constexpr std::uint16_t nouns[] = {80, 99, 239, 437};
  Words words{};
  words.by_count = one;
  words.orders = orders;
  words.noun_in_template = nouns;
  words.peers = {"WORD", "WORDS"};
  words.attempts = {"WORD", "WORDS"};
  words.messages = {"WORD", "WORDS"};
  words.lines = {"WORD", "WORDS"};
  words.enrol_fleet = " of {}";
  const Table table{texts, words};
  testing::BaseScope base(10);
  struct Case {
    UiTextKey key;
    std::string_view want;
  };
  const Case cases[] = {
      {ui_key<80>(1), "1 one peer"},
      {ui_key<80>(0), "0 many peers"},
      {ui_key<80>(2), "2 many peers"},
      {ui_key<99>(1, "Ana"), "one attempt 1 of Ana"},
      {ui_key<99>(3, std::nullopt), "many attempts 3"},
      {ui_key<437>("r", 1), "1 · r one line"},
      {ui_key<437>("r", 4), "4 · r many lines"},
      // No template for one: the entry serves every count.
      {ui_key<239>(1, 2, 3), "1 many · 2 · 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(answer(table, c.key).view(), c.want) << "key " << c.key.id();
}

TEST(TranslationFrame, TheCatalogueKnowsEveryKey) {
  int english = 0, answered = 0;
  for (const Shape& s : kShapes) (s.kind == Kind::English ? english : answered)++;
  EXPECT_EQ(english, 51);
  EXPECT_EQ(answered, 588);
  EXPECT_EQ(kShapes[116].kind, Kind::Fixed);  // formatted in English only
}

}  // namespace
}  // namespace qorvat::text::translations
