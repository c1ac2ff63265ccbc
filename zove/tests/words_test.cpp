#include "zove/words.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "zove/word_index.hpp"
#include "zove/word_list.hpp"

namespace zove {
namespace {

TEST(WordList, ShapeAndAnchors) {
  EXPECT_EQ(kWords[0], "work");
  EXPECT_EQ(kWords[1], "kid");
  EXPECT_EQ(kWords[5], "door");
  EXPECT_EQ(kWords[3176], "telecommunications");
  std::set<std::string_view> seen;
  for (std::string_view w : kWords) {
    EXPECT_GE(w.size(), 3u) << w;
    EXPECT_LE(w.size(), 18u) << w;
    for (char c : w) EXPECT_TRUE(c >= 'a' && c <= 'z') << w;
    EXPECT_TRUE(seen.insert(w).second) << "repeated " << w;
  }
}

TEST(Words, RenderSmallNumbers) {
  struct Case {
    std::uint64_t value;
    const char* words;
  };
  for (const Case& c : {Case{0, "Work"}, Case{5, "Door"}, Case{3177, "KidWork"},
                        Case{3178, "KidKid"}, Case{3176, "Telecommunications"},
                        Case{3177ull * 3177 * 3177, "KidWorkWorkWork"}}) {
    EXPECT_EQ(words_from_u64(c.value), c.words) << c.value;
    base::Bytes be(8);
    for (int i = 0; i < 8; ++i) be[i] = static_cast<std::uint8_t>(c.value >> (56 - 8 * i));
    EXPECT_EQ(words_from_bytes(be), c.words) << c.value;
  }
  EXPECT_EQ(words_from_bytes({}), "Work");
  EXPECT_EQ(zero_word(), "Work");
}

// Big values: the phrase splits back into digits that rebuild the number.
TEST(Words, LargeValueRoundTrips) {
  base::Bytes n(33);
  for (std::size_t i = 0; i < n.size(); ++i) n[i] = static_cast<std::uint8_t>(0xF7 - 5 * i);
  const std::string phrase = words_from_bytes(n);
  const auto words = split_typed_words(phrase);
  ASSERT_EQ(words.size(), count_capitalised_words(phrase));
  // Rebuild: value = value * 3177 + digit, on a byte array.
  base::Bytes back(n.size(), 0);
  for (const std::string& w : words) {
    std::uint32_t digit = 0;
    while (kWords[digit] != w) ++digit;
    std::uint32_t carry = digit;
    for (std::size_t i = back.size(); i-- > 0;) {
      const std::uint32_t v = back[i] * kRadix + carry;
      back[i] = static_cast<std::uint8_t>(v);
      carry = v >> 8;
    }
    ASSERT_EQ(carry, 0u);
  }
  EXPECT_EQ(back, n);
  EXPECT_NE(phrase.substr(0, 4), "Work");
}

TEST(Words, LeadingZeroBytesDoNotAddWords) {
  EXPECT_EQ(words_from_bytes(base::Bytes{0, 0, 0, 0, 0, 0x0C, 0x69}), "KidWork");
  EXPECT_EQ(words_from_bytes(base::Bytes(40, 0)), "Work");
}

// The leaving device's phrase: always three capitalised words, short values
// padded in front with the digit-0 word, values past 3177^3 taken modulo it.
TEST(Words, ThreeWordPhrase) {
  constexpr std::uint64_t kCube = std::uint64_t{kRadix} * kRadix * kRadix;
  struct Case {
    std::uint64_t random;
    std::string phrase;
  };
  const Case cases[] = {
      {0, "WorkWorkWork"},
      {1, "WorkWorkKid"},
      {kRadix - 1, "WorkWork" + words_from_u64(kRadix - 1)},
      {kRadix, "WorkKidWork"},
      {kRadix * kRadix + 5, "KidWorkDoor"},
      {kCube, "WorkWorkWork"},
      {kCube + 1, "WorkWorkKid"},
      {kCube - 1, words_from_u64(kRadix - 1) + words_from_u64(kRadix - 1) + words_from_u64(kRadix - 1)},
  };
  for (const Case& c : cases) {
    const std::string got = three_word_phrase(c.random);
    EXPECT_EQ(got, c.phrase) << c.random;
    EXPECT_EQ(count_capitalised_words(got), 3u) << c.random;
  }
  EXPECT_EQ(count_capitalised_words(three_word_phrase(~std::uint64_t{0})), 3u);
}

TEST(Words, Counting) {
  struct Case {
    const char* text;
    std::size_t count;
  };
  for (const Case& c : {Case{"", 0}, Case{"   \t ", 0}, Case{"KidWork", 2}, Case{"kidwork", 1},
                        Case{"kid  work\t", 2}, Case{"kIdWork", 3}, Case{"KIDwork", 3},
                        Case{"\xC2\xA0KidWork\xE3\x80\x80", 2},  // no-break and ideographic space
                        Case{"\xC3\x89tudeWork", 2},            // a non-ASCII first letter
                        Case{"Kid\vWork", 2},                   // vertical tab splits nothing
                        Case{" \n Kid \r\n Work Door ", 3}}) {
    EXPECT_EQ(count_capitalised_words(c.text), c.count) << '"' << c.text << '"';
  }
}

TEST(Words, Splitting) {
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    V words;
  };
  const Case cases[] = {
      {"  Kid Work ", {"kid", "work"}},
      {"KidWork", {"kid", "work"}},
      {"KIDwork", {"k", "i", "dwork"}},
      {"kidwork", {"kidwork"}},
      {"", {}},
      {" \t\n", {}},
      {"kid\t\tWORK\n", {"kid", "work"}},
      {"\xC3\x89tudeWork", {"\xC3\x89tude", "work"}},  // only ASCII changes case
      {"Kid\vWork", {"kid\v", "work"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_typed_words(c.text), c.words) << '"' << c.text << '"';
}

TEST(WordIndex, MembershipAndPrefixes) {
  EXPECT_FALSE(is_list_word("work"));  // not built yet in this process
  const WordIndex& index = word_index();
  EXPECT_EQ(&index, &word_index());
  EXPECT_TRUE(is_list_word("work"));
  EXPECT_TRUE(is_list_word("telecommunications"));
  EXPECT_FALSE(is_list_word("Work"));
  EXPECT_FALSE(is_list_word("wor"));
  EXPECT_TRUE(index.is_prefix("telecom"));
  EXPECT_TRUE(index.is_prefix(""));
  EXPECT_FALSE(index.is_prefix("telecommunicationsx"));
  EXPECT_FALSE(index.is_prefix("zzzz"));
  ASSERT_EQ(index.sorted().size(), kWordCount);
  EXPECT_TRUE(std::is_sorted(index.sorted().begin(), index.sorted().end()));
}

}  // namespace
}  // namespace zove
