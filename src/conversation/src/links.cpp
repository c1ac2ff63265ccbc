/*
 * Finds web links in text and reduces link marks to those that fit the text. scan_link_tokens
 * splits the text at white space and turns words with a web scheme into marks; next_link_mark
 * checks marks one at a time; collect_links sorts the survivors, drops overlaps and caps their
 * number. extract_links merges pending marks with scanned ones and passes the result through the
 * same checks. Positions and lengths are byte offsets into UTF-8 text.
 */
#include "qorvat/conversation/links.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace qorvat::conversation {
namespace {

// Needs pos <= s.size(), since a smaller pos is read without a check. In "é", two bytes long, 0
// and 2 are boundaries and 1 is not.
bool on_char_boundary(std::string_view s, std::uint64_t pos) {
  return pos == s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80;
}

// Whether `s` begins with `lower` when its ASCII letters are lowered.
bool starts_with_lowered(std::string_view s, std::string_view lower) {
  if (s.size() < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}


// ASCII white space: tab, line feed, vertical tab, form feed, carriage return, space.
constexpr std::array<bool, 256> kAsciiSpace = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {'\t', '\n', '\v', '\f', '\r', ' '}) t[c] = true;
  return t;
}();

std::uint8_t byte_at(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// The byte length of the white-space character at `i`, 0 when there is none:
// the ASCII ones, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029,
// U+202F, U+205F and U+3000.
std::size_t space_at(std::string_view s, std::size_t i) {
  const std::uint8_t c = byte_at(s, i);
  if (c < 0x80) return kAsciiSpace[c] ? 1 : 0;
  const std::size_t n = s.size();
  switch (c) {
    // U+0085 is C2 85 and U+00A0 is C2 A0 in UTF-8. A sequence cut off by the end of the text
    // counts as no space, here and in the cases below.
    case 0xC2: return i + 1 < n && (byte_at(s, i + 1) == 0x85 || byte_at(s, i + 1) == 0xA0) ? 2 : 0;
    case 0xE1: return i + 2 < n && byte_at(s, i + 1) == 0x9A && byte_at(s, i + 2) == 0x80 ? 3 : 0;
    case 0xE2: {
      if (i + 2 >= n) return 0;
      const std::uint8_t b = byte_at(s, i + 1), d = byte_at(s, i + 2);
      // E2 80 followed by 80 to 8A gives U+2000 to U+200A; A8, A9 and AF give U+2028, U+2029 and
      // U+202F.
      if (b == 0x80) return (d <= 0x8A && d >= 0x80) || d == 0xA8 || d == 0xA9 || d == 0xAF ? 3 : 0;
      return b == 0x81 && d == 0x9F ? 3 : 0;
    }
    case 0xE3: return i + 2 < n && byte_at(s, i + 1) == 0x80 && byte_at(s, i + 2) == 0x80 ? 3 : 0;
    default: return 0;
  }
}

// The token less its trailing punctuation: ! " ' ) , . : ; ? ] } and U+2026.
std::string_view trim_link_end(std::string_view t) {
  // Repeats until the last character is not in the set, so mixed endings such as "?!)" go
  // completely.
  for (;;) {
    if (t.empty()) return t;
    switch (t.back()) {
      case '!': case '"': case '\'': case ')': case ',': case '.': case ':': case ';': case '?': case ']': case '}':
        t.remove_suffix(1);
        continue;
      default: break;
    }
    if (t.ends_with("\u2026")) {
      // U+2026 takes three bytes in UTF-8, E2 80 A6.
      t.remove_suffix(3);
      continue;
    }
    return t;
  }
}

// A word [start, start + size) of `text` that is a link, as a mark.
std::optional<RowMark> link_token(std::string_view text, std::size_t start, std::size_t size) {
  std::string_view token = text.substr(start, size);
  if (token.size() < 8 || (token[0] != 'h' && token[0] != 'H')) return std::nullopt;
  std::size_t scheme = 0;
  if (starts_with_lowered(token, "https://")) {
    scheme = 8;
  } else if (starts_with_lowered(token, "http://")) {
    scheme = 7;
  } else {
    return std::nullopt;
  }
  token = trim_link_end(token);
  if (token.size() <= scheme) return std::nullopt;
  // A word past 2^32 bytes into the text cannot be a row mark.
  if (start > UINT32_MAX || token.size() > UINT32_MAX) return std::nullopt;
  return RowMark{.kind = 1,
                 .start = static_cast<std::uint32_t>(start),
                 .len = static_cast<std::uint32_t>(token.size()),
                 .text = std::string(token)};
}

std::vector<RowMark> as_marks(std::vector<RowLink> links) {
  std::vector<RowMark> out;
  out.reserve(links.size());
  for (RowLink& l : links) out.push_back(RowMark{.kind = l.kind, .start = l.start, .len = l.len, .text = std::move(l.target)});
  return out;
}

// Spans are half open, so one ending at 5 and one starting at 5 do not overlap. The sums are taken
// in 64 bits because a 32-bit start plus length could wrap.
bool overlaps(const RowMark& a, const RowMark& b) {
  return std::uint64_t{a.start} < std::uint64_t{b.start} + b.len && std::uint64_t{b.start} < std::uint64_t{a.start} + a.len;
}

}  // namespace

bool starts_with_web_scheme(std::string_view target) {
  return starts_with_lowered(target, "https://") || starts_with_lowered(target, "http://");
}

// pos is the caller's cursor. It moves past every mark examined, so repeated calls with the same
// marks return the valid links one by one, then nothing.
std::optional<RowLink> next_link_mark(std::string_view content, std::span<const RowMark> marks,
                                           std::size_t& pos) {
  while (pos < marks.size()) {
    const RowMark& m = marks[pos++];
    if (m.kind != 1 || m.len == 0) continue;
    const std::uint64_t end = std::uint64_t{m.start} + m.len;  // no overflow in 64 bits
    // Has to come before the boundary tests, which index the text at start and end.
    if (end > content.size()) continue;
    if (!on_char_boundary(content, m.start) || !on_char_boundary(content, end)) continue;
    if (m.text.empty() || m.text.size() > kMaxLinkTextBytes) continue;
    if (!starts_with_web_scheme(m.text)) continue;
    return RowLink{m.text, m.start, m.len, m.kind};
  }
  return std::nullopt;
}

std::vector<RowLink> collect_links(std::string_view content, std::span<const RowMark> marks) {
  std::vector<RowLink> found;
  std::size_t pos = 0;
  while (auto link = next_link_mark(content, marks, pos)) found.push_back(std::move(*link));
  // A stable sort keeps marks with equal starts in input order, so the earlier one survives the
  // overlap test.
  std::stable_sort(found.begin(), found.end(),
                   [](const RowLink& a, const RowLink& b) { return a.start < b.start; });
  std::vector<RowLink> kept;
  std::uint64_t last_end = 0;
  for (auto& l : found) {
    // After a link over [0, 10), one starting at 5 is dropped and one starting at 10 is kept.
    if (!kept.empty() && l.start < last_end) continue;
    last_end = std::uint64_t{l.start} + l.len;
    kept.push_back(std::move(l));
    // The cap applies after sorting, so the links nearest the start of the text are the ones kept.
    if (kept.size() == kMaxLinks) break;
  }
  return kept;
}

std::vector<RowMark> scan_link_tokens(std::string_view text) {
  std::vector<RowMark> found;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (const std::size_t w = space_at(text, i); w != 0) {
      i += w;
      continue;
    }
    const std::size_t start = i;
    // Going byte by byte is enough: in valid UTF-8 the lead byte of a space never occurs inside
    // another character.
    do {
      ++i;
    } while (i < n && space_at(text, i) == 0);
    if (auto mark = link_token(text, start, i - start)) found.push_back(std::move(*mark));
  }
  if (found.empty()) return found;
  return as_marks(collect_links(text, found));
}

std::vector<RowMark> extract_links(std::vector<RowMark>& pending, std::string_view text) {
  std::vector<RowMark> marks = std::move(pending);
  // A moved-from vector has an unspecified content, so the clear is what guarantees the caller an
  // empty list.
  pending.clear();
  for (RowMark& link : scan_link_tokens(text)) {
    // Pending marks are in the list first, so a scanned link that overlaps one gives way to it.
    const bool clash = std::ranges::any_of(marks, [&](const RowMark& m) { return overlaps(m, link); });
    if (!clash) marks.push_back(std::move(link));
  }
  std::ranges::stable_sort(marks, {}, &RowMark::start);
  return as_marks(collect_links(text, marks));
}

std::string link_label(std::string_view address) {
  while (address.starts_with("https://")) address.remove_prefix(8);
  while (address.starts_with("http://")) address.remove_prefix(7);
  while (address.ends_with('/')) address.remove_suffix(1);
  return std::string(address);
}

}  // namespace qorvat::conversation
