// Every translated table that has landed, tried key by key against the
// English table: which keys it answers itself, in which form, with every value
// of the key shown once and in its order, as valid UTF-8 in NFC.

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <utf8proc.h>

#include "translations/tables.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/text/ui_text_languages.hpp"
#include "text_testing.hpp"
#include "translation_samples.hpp"

namespace qorvat::text {
namespace {

using testing::BaseScope;
using testing::LanguageScope;
using translations::Kind;
using translations::kShapes;

// A table joins the suite when it lands: its language byte, its table (whose
// data names the keys it keeps in English), and the variants that read the
// same in both (a list entry both languages share, or a form that shows only
// the key's texts).
struct Landed {
  std::uint8_t language;
  std::string_view code;
  const translations::Table* table;
  std::set<std::pair<std::uint16_t, std::int64_t>> same_variants;
  // Where the language reorders: the key's values, numbered in the order the
  // English text shows them, in the order this language shows them.
  std::vector<std::pair<std::uint16_t, std::vector<std::size_t>>> value_orders;
};

void PrintTo(const Landed& table, std::ostream* out) { *out << table.code; }

const std::vector<Landed>& landed() {
  static const std::vector<Landed> tables = {
      {1, "es", &translations::spanish::kTable, {{17, 8}, {17, 12}, {218, 4}, {553, 1}, {615, 0}}, {}},
      {4,
       "fr",
       &translations::french::kTable,
       {{17, 5}, {17, 12}, {17, 13}, {218, 4}, {218, 6}, {218, 7}, {218, 9}, {553, 1}, {615, 0}},
       {}},
      {3, "pt", &translations::portuguese::kTable, {{17, 12}, {553, 1}, {615, 0}}, {}},
      {6, "de", &translations::german::kTable, {{17, 6}, {553, 1}, {615, 0}}, {}},
      {13, "it", &translations::italian::kTable, {{17, 12}, {218, 0}, {218, 3}, {218, 4}, {553, 1}, {615, 0}}, {}},
      {10, "ru", &translations::russian::kTable, {{553, 1}, {615, 0}}, {}},
      {12, "uk", &translations::ukrainian::kTable, {{553, 1}, {615, 0}}, {}},
      {14, "pl", &translations::polish::kTable, {{130, 15}, {218, 8}, {553, 1}, {615, 0}}, {}},
      {9,
       "tr",
       &translations::turkish::kTable,
       {{130, 15}, {218, 3}, {218, 8}, {553, 1}, {615, 0}},
       {{99, {1, 0}}}},
      {15,
       "tl",
       &translations::filipino::kTable,
       {{17, 12}, {218, 0}, {218, 3}, {218, 4}, {218, 6}, {218, 7}, {551, 0}, {553, 1}, {615, 0}},
       {}},
      {8, "vi", &translations::vietnamese::kTable, {{218, 3}, {553, 1}, {615, 0}}, {}},
      {11, "hi", &translations::hindi::kTable, {{553, 1}, {615, 0}}, {{99, {1, 0}}, {441, {1, 0, 2}}}},
      {2, "mi", &translations::maori::kTable, {{553, 1}, {615, 0}}, {}},
      {7, "sw", &translations::swahili::kTable, {{130, 15}, {218, 3}, {553, 1}, {615, 0}}, {}},
      {5,
       "id",
       &translations::indonesian::kTable,
       {{130, 15}, {218, 3}, {218, 4}, {218, 8}, {553, 1}, {615, 0}},
       {}},
  };
  return tables;
}

bool kept_in_english(const Landed& lang, std::uint16_t id) {
  return std::ranges::find(lang.table->words.kept_in_english, id) != lang.table->words.kept_in_english.end();
}

bool is_nfc_utf8(std::string_view text) {
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                   &mapped, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  const bool same = n >= 0 && std::string_view(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(n)) == text;
  std::free(mapped);
  return same;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The values that `text` shows, in the order it shows them.
std::vector<std::string> shown_in_order(std::string_view text, const std::vector<std::string>& values) {
  std::vector<std::pair<std::size_t, std::string>> at;
  for (const auto& v : values) {
    const std::size_t pos = text.find(v);
    if (pos != std::string_view::npos) at.emplace_back(pos, v);
  }
  std::sort(at.begin(), at.end());
  std::vector<std::string> out;
  for (auto& [pos, v] : at) out.push_back(v);
  return out;
}

bool answers_with_stage_number(const UiTextKey& key) {
  return key.id() == 174 && translations::stage_is_formatted(std::min<std::uint8_t>(key.enumeration(0), 11));
}

class TranslatedTable : public ::testing::TestWithParam<Landed> {};

TEST_P(TranslatedTable, AnswersItsKeysAndHandsTheRestToEnglish) {
  const Landed& lang = GetParam();
  LanguageScope scope(lang.language);
  BaseScope base(10);
  for (std::uint16_t id = 0; id < kUiTextKeyCount; ++id) {
    for (const auto& sample : testing::samples_of(id)) {
      SCOPED_TRACE("key " + std::to_string(id) + " variant " + std::to_string(sample.variant));
      const std::uint64_t before = ui_text_english_calls();
      const UiText got = ui_text(sample.key);
      const std::uint64_t english_calls = ui_text_english_calls() - before;
      const UiText english = ui_text_english(sample.key);
      const bool no_entry_kept = lang.table->texts[id].data() == nullptr && kept_in_english(lang, id);
      if (kShapes[id].kind == Kind::English || no_entry_kept) {
        EXPECT_EQ(english_calls, 1u);
        EXPECT_EQ(got.view(), english.view());
        EXPECT_EQ(got.is_borrowed(), english.is_borrowed());
        continue;
      }
      EXPECT_EQ(english_calls, 0u);
      const bool owned = kShapes[id].kind == Kind::Formatted || kShapes[id].kind == Kind::Chosen ||
                         answers_with_stage_number(sample.key);
      EXPECT_EQ(got.is_borrowed(), !owned);
      if (!got.empty() && got.view() == english.view()) {
        EXPECT_TRUE(kept_in_english(lang, id) || lang.same_variants.contains({id, sample.variant}))
            << "reads as English: " << got.view();
      }
    }
  }
}

// What the language keeps in English reads exactly as English, in every
// variant, from its own entry.
TEST_P(TranslatedTable, KeptTextsReadAsEnglish) {
  const Landed& lang = GetParam();
  LanguageScope scope(lang.language);
  BaseScope base(10);
  std::set<std::uint16_t> seen;
  for (std::uint16_t id : lang.table->words.kept_in_english) {
    SCOPED_TRACE("key " + std::to_string(id));
    EXPECT_TRUE(seen.insert(id).second) << "listed twice";
    ASSERT_LT(id, kUiTextKeyCount);
    EXPECT_NE(kShapes[id].kind, Kind::English) << "English answers it in every language";
    for (const auto& sample : testing::samples_of(id)) {
      EXPECT_EQ(ui_text(sample.key).view(), ui_text_english(sample.key).view()) << "variant " << sample.variant;
    }
  }
}

TEST_P(TranslatedTable, ShowsEveryValueOnceInItsOrder) {
  const Landed& lang = GetParam();
  LanguageScope scope(lang.language);
  BaseScope base(10);
  for (std::uint16_t id = 0; id < kUiTextKeyCount; ++id) {
    if (kShapes[id].kind == Kind::English) continue;
    for (const auto& sample : testing::samples_of(id)) {
      SCOPED_TRACE("key " + std::to_string(id) + " variant " + std::to_string(sample.variant));
      const UiText got = ui_text(sample.key);
      const UiText english = ui_text_english(sample.key);
      for (const auto& v : sample.values) {
        if (occurrences(english.view(), v) == 0) continue;  // a value English leaves out here
        EXPECT_EQ(occurrences(got.view(), v), 1u) << v << " in " << got.view();
      }
      std::vector<std::string> want = shown_in_order(english.view(), sample.values);
      for (const auto& [key, order] : lang.value_orders) {
        // A variant that leaves a value out (key 99 without its owner) has nothing to reorder.
        if (key != id || order.size() != want.size()) continue;
        std::vector<std::string> reordered;
        for (std::size_t i : order) reordered.push_back(want.at(i));
        want = reordered;
      }
      EXPECT_EQ(shown_in_order(got.view(), sample.values), want) << got.view();
    }
  }
}

TEST_P(TranslatedTable, TextsAreNfcKeepTheirSymbolsAndLeaveNoPlaceholder) {
  const Landed& lang = GetParam();
  LanguageScope scope(lang.language);
  constexpr std::string_view kOpeners[] = {"☎", "📹", "⚠", "▶︎", "■", "🔊", "‹", "★", "→", "√"};
  const std::set<std::uint16_t> lesson_headings = {107, 110, 113, 115, 117, 128, 160, 618};
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope base(b);
    for (std::uint16_t id = 0; id < kUiTextKeyCount; ++id) {
      for (const auto& sample : testing::samples_of(id)) {
        SCOPED_TRACE("key " + std::to_string(id) + " variant " + std::to_string(sample.variant) + " base " +
                     std::to_string(b));
        const UiText got = ui_text(sample.key);
        const UiText english = ui_text_english(sample.key);
        EXPECT_TRUE(is_nfc_utf8(got.view())) << got.view();
        EXPECT_EQ(got.view().find("{}"), std::string_view::npos) << got.view();
        if (kShapes[id].kind == Kind::English) continue;
        if (lesson_headings.contains(id)) {
          EXPECT_NE(got.view().substr(0, 4), english.view().substr(0, 4)) << "keeps the lesson emoji";
          continue;
        }
        for (auto symbol : kOpeners) {
          if (english.view().starts_with(symbol)) {
            EXPECT_TRUE(got.view().starts_with(symbol)) << got.view();
          }
        }
      }
    }
  }
  EXPECT_FALSE(ui_text(ui_key<159>()).view().ends_with("🌌"));
}

// A count of 0 in the dozenal base is the language's own word for "empty",
// fetched through a nested lookup of the same table.
TEST_P(TranslatedTable, CountZeroInTheDozenalBaseIsTheLanguagesEmpty) {
  const Landed& lang = GetParam();
  LanguageScope scope(lang.language);
  BaseScope base(12);
  const UiText empty = ui_text(ui_key<133>());
  EXPECT_NE(ui_text(ui_key<80>(0)).view().find(empty.view()), std::string_view::npos);
  EXPECT_NE(ui_text(ui_key<93>(0)).view().find(empty.view()), std::string_view::npos);
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedTable, ::testing::ValuesIn(landed()),
                         [](const auto& info) { return std::string(info.param.code); });

// Every language byte reaches a table that answers every key; the bytes past
// the last language read English.
TEST(TranslatedTables, EveryLanguageByteAnswersEveryKey) {
  BaseScope base(12);
  std::vector<testing::Sample> samples;
  for (std::uint16_t id = 0; id < kUiTextKeyCount; ++id) {
    for (auto& s : testing::samples_of(id)) samples.push_back(std::move(s));
  }
  for (int language = 0; language < 256; ++language) {
    LanguageScope scope(static_cast<std::uint8_t>(language));
    for (const auto& sample : samples) {
      const std::uint16_t id = sample.key.id();
      {
        const UiText got = ui_text(sample.key);
        if (language == 0 || language > 15) {
          ASSERT_EQ(got.view(), ui_text_english(sample.key).view()) << id;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qorvat::text
