#pragma once
// Numbers as words: a phrase is the base-3,177 digits of a number, most significant
// first, each digit's word with its first letter in upper case, with no separator
// (the digits 1, 0 render as "KidWork"). Typed phrases are counted and split either
// at ASCII whitespace or, when there is none, before every capital letter.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"

namespace zove {

inline constexpr std::uint32_t kRadix = 3177;

// The phrase of an unsigned big-endian integer of any length, without leading zero
// digits; zero (also no bytes at all) gives the single word "Work".
std::string words_from_bytes(base::ByteView big_endian);
std::string words_from_u64(std::uint64_t value);

// The three words a leaving device shows: `random` modulo 3177^3 as a phrase,
// with "Work" put in front until it has three words (0 gives "WorkWorkWork").
std::string three_word_phrase(std::uint64_t random);

// The word of digit 0, capitalised: "Work".
std::string_view zero_word();

// The capitalised word of one digit (below kRadix), appended to `out`.
void append_capitalised_word(std::string& out, std::uint32_t digit);

// The number of words of a phrase: leading and trailing Unicode whitespace is
// ignored; with ASCII whitespace (tab, line feed, form feed, carriage return, space)
// inside, the non-empty pieces between its runs; otherwise 1 plus the capitals A-Z
// after the first character. Empty or blank text counts 0.
std::size_t count_capitalised_words(std::string_view phrase);

// The words of a typed phrase in lower case, in order, split the way
// count_capitalised_words counts them. Only ASCII letters change case.
std::vector<std::string> split_typed_words(std::string_view phrase);

// Whether the text's last character is Unicode whitespace (a typed word is complete).
bool ends_in_unicode_space(std::string_view text);

}  // namespace zove
