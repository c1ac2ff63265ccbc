#pragma once
// Lookups over the word list for the phrase-typing screen: whether a typed word is
// in the list, and whether a word still being typed begins some word.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zove {

class WordIndex {
 public:
  WordIndex();

  bool contains(std::string_view word) const;
  // True when some list word starts with `prefix` (the empty prefix included).
  bool is_prefix(std::string_view prefix) const;
  // The list in ascending byte order.
  const std::vector<std::string_view>& sorted() const { return sorted_; }

 private:
  std::unordered_set<std::string_view> words_;
  std::vector<std::string_view> sorted_;
};

// The process's index, built on first use (once, even when threads race) and then
// shared read-only.
const WordIndex& word_index();

// Membership through the process's index; answers false while the index has not
// been built yet (callers build it first with word_index()).
bool is_list_word(std::string_view word);

}  // namespace zove
