/*
 * Answers exact and prefix lookups from two containers filled from the same word list: a hash set
 * for whole words and a sorted vector for prefixes. One instance serves the process. word_index()
 * builds it and publishes its address through an atomic pointer, and is_list_word() reads only
 * that pointer, so it never sets off the build itself. After construction nothing changes the
 * containers, so lookups take no lock.
 */
#include "zove/word_index.hpp"

#include <algorithm>
#include <atomic>

#include "zove/word_list.hpp"

namespace zove {
namespace {

// Null until word_index() has run for the first time. The release store there pairs with the
// acquire load in is_list_word(): a thread that sees the address also sees both containers
// completely filled.
std::atomic<const WordIndex*> g_built{nullptr};

}  // namespace

// Both containers hold views into the characters of kWords, not copies of the text. Those are
// string literals that last as long as the process, so the views stay valid; words from a
// temporary buffer would not.
WordIndex::WordIndex() : words_(kWords.begin(), kWords.end()), sorted_(kWords.begin(), kWords.end()) {
  // The word list is in digit order, not alphabetical, and the binary search in is_prefix() gives
  // wrong answers on an unsorted range. The sort touches only this copy, so the digits of the
  // words are unaffected.
  std::sort(sorted_.begin(), sorted_.end());
}

// The match is exact, including case. The list is in lower case, so "work" is found and "Work" is
// not; callers have to lower-case typed text first.
bool WordIndex::contains(std::string_view word) const { return words_.contains(word); }

// A word that starts with the prefix never sorts before it, and such words stand next to each
// other, so checking one entry is enough. For "wor" the search lands on "wording", which matches.
// The empty prefix lands on the first word and matches too.
bool WordIndex::is_prefix(std::string_view prefix) const {
  const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), prefix);
  // The end test has to come first: for "zz" every word sorts lower, the search returns end(), and
  // there is no entry to read.
  return it != sorted_.end() && it->starts_with(prefix);
}

const WordIndex& word_index() {
  static const WordIndex index;  // thread-safe one-time construction
  // Runs on every call, not just the first, but it stores the same address each time, so a reader
  // sees either null or this one index.
  g_built.store(&index, std::memory_order_release);
  return index;
}

// A false answer has two meanings: the word is not in the list, or the index is not there yet.
// Even "work" gives false until word_index() has been called once.
bool is_list_word(std::string_view word) {
  const WordIndex* index = g_built.load(std::memory_order_acquire);
  // The null test short-circuits, so the lookup is not tried before the index has been published.
  return index != nullptr && index->contains(word);
}

}  // namespace zove
