#include "zove/words.hpp"

#include <algorithm>

#include "base/fatal.hpp"
#include "zove/word_list.hpp"

namespace zove {
namespace {

// Decodes the UTF-8 character starting at text[i]; its length goes to `len`. A
// malformed sequence yields a value that is never whitespace, with length 1.
char32_t decode_at(std::string_view text, std::size_t i, std::size_t& len) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  len = 1;
  if (b0 < 0x80) return b0;
  std::size_t need = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    need = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    need = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    need = 3;
    cp = b0 & 0x07;
  } else {
    return 0xFFFD;
  }
  if (i + need >= text.size()) return 0xFFFD;
  for (std::size_t k = 1; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[need]) return 0xFFFD;  // overlong
  len = need + 1;
  return cp;
}

// The White_Space property of Unicode.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len = 0;
    if (!is_unicode_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the first byte of the last character.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    std::size_t len = 0;
    const char32_t c = decode_at(text, start, len);
    if (start + len != end || !is_unicode_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

// Vertical tab is not among them.
bool is_ascii_space(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }

char to_lower_ascii(char c) { return is_capital(c) ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t utf8_length_at(std::string_view text, std::size_t i) {
  std::size_t len = 0;
  decode_at(text, i, len);
  return len;
}

std::string render_digits(const std::vector<std::uint32_t>& reversed) {
  std::string out;
  out.reserve(reversed.size() * 8);
  for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) append_capitalised_word(out, *it);
  return out;
}

}  // namespace

bool ends_in_unicode_space(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = text.size() - 1;
  while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t len = 0;
  const char32_t c = decode_at(text, start, len);
  return start + len == text.size() && is_unicode_space(c);
}

void append_capitalised_word(std::string& out, std::uint32_t digit) {
  base::ensure(digit < kRadix, "word digit out of range");
  const std::string_view w = kWords[digit];
  out.push_back(static_cast<char>(w[0] - 'a' + 'A'));
  out.append(w.substr(1));
}

std::string words_from_bytes(base::ByteView big_endian) {
  // 32-bit limbs, most significant first; the remainder times 2^32 fits in 64 bits.
  const std::size_t limbs = (big_endian.size() + 3) / 4;
  std::vector<std::uint32_t> n(limbs, 0);
  for (std::size_t i = 0; i < big_endian.size(); ++i) {
    const std::size_t from_end = big_endian.size() - 1 - i;
    n[limbs - 1 - from_end / 4] |= std::uint32_t{big_endian[i]} << (8 * (from_end % 4));
  }
  std::size_t top = 0;
  std::vector<std::uint32_t> digits;
  digits.reserve(limbs * 3 + 1);
  do {
    while (top < limbs && n[top] == 0) ++top;
    std::uint64_t rem = 0;
    for (std::size_t i = top; i < limbs; ++i) {
      const std::uint64_t cur = (rem << 32) | n[i];
      n[i] = static_cast<std::uint32_t>(cur / kRadix);
      rem = cur % kRadix;
    }
    digits.push_back(static_cast<std::uint32_t>(rem));
    while (top < limbs && n[top] == 0) ++top;
  } while (top < limbs);
  return render_digits(digits);
}

std::string words_from_u64(std::uint64_t value) {
  std::vector<std::uint32_t> digits;
  do {
    digits.push_back(static_cast<std::uint32_t>(value % kRadix));
    value /= kRadix;
  } while (value != 0);
  return render_digits(digits);
}

std::string_view zero_word() { return "Work"; }

std::string three_word_phrase(std::uint64_t random) {
  constexpr std::uint64_t kThreeWords = std::uint64_t{kRadix} * kRadix * kRadix;
  std::string phrase = words_from_u64(random % kThreeWords);
  while (count_capitalised_words(phrase) < 3) phrase.insert(0, zero_word());
  return phrase;
}

std::size_t count_capitalised_words(std::string_view phrase) {
  const std::string_view t = trim_unicode_space(phrase);
  if (t.empty()) return 0;
  if (std::any_of(t.begin(), t.end(), is_ascii_space)) {
    std::size_t count = 0;
    bool in_word = false;
    for (char c : t) {
      const bool space = is_ascii_space(c);
      if (!space && !in_word) ++count;
      in_word = !space;
    }
    return count;
  }
  const std::string_view rest = t.substr(utf8_length_at(t, 0));
  return 1 + static_cast<std::size_t>(std::count_if(rest.begin(), rest.end(), is_capital));
}

std::vector<std::string> split_typed_words(std::string_view phrase) {
  const std::string_view t = trim_unicode_space(phrase);
  std::vector<std::string> words;
  if (t.empty()) return words;
  std::string current;
  if (std::any_of(t.begin(), t.end(), is_ascii_space)) {
    for (char c : t) {
      if (is_ascii_space(c)) {
        if (!current.empty()) words.push_back(std::move(current));
        current.clear();
      } else {
        current.push_back(to_lower_ascii(c));
      }
    }
  } else {
    for (char c : t) {
      if (is_capital(c) && !current.empty()) {
        words.push_back(std::move(current));
        current.clear();
      }
      current.push_back(to_lower_ascii(c));
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

}  // namespace zove
