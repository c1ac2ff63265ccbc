/*
 * Parses the small text values found in metadata attributes: floats, rows of floats and 32-byte
 * hex strings, with helpers for replacing and splitting text. next_number_row builds on
 * split_white_space and parse_f32 and keeps its position in the caller's NumberRows, so it is
 * called repeatedly until it yields an empty optional. Tokens are views into the input, which must
 * outlive them.
 */
#include "farnu/xmp_values.hpp"

#include <charconv>
#include <cmath>

#include "base/utf8.hpp"

namespace farnu {

namespace {

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// A pair of characters as one byte; "+" and one digit read as that digit.
std::optional<std::uint8_t> hex_pair(char hi, char lo) {
  auto l = hex_digit(lo);
  if (!l) return std::nullopt;
  if (hi == '+') return l;
  auto h = hex_digit(hi);
  if (!h) return std::nullopt;
  return static_cast<std::uint8_t>(*h << 4 | *l);
}

}  // namespace

std::string replace_with_byte(std::string_view text, std::string_view pattern, char byte) {
  // An empty pattern would match at the same position forever, so the text is returned as it is.
  if (pattern.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (true) {
    const std::size_t hit = text.find(pattern, at);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(at, hit - at));
    out.push_back(byte);
    // The search resumes behind the match in the source text, so a byte just written is never
    // matched again.
    at = hit + pattern.size();
  }
  out.append(text.substr(at));
  return out;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    // Whole characters are decoded, not bytes, so white space outside ASCII also separates tokens
    // and no character is cut in two.
    base::Utf8Char ch = base::utf8_decode_at(text, i);
    if (base::is_white_space(ch.c)) {
      i += ch.length;
      continue;
    }
    std::size_t end = i;
    while (end < text.size()) {
      base::Utf8Char c = base::utf8_decode_at(text, end);
      if (base::is_white_space(c.c)) break;
      end += c.length;
    }
    tokens.push_back(text.substr(i, end - i));
    i = end;
  }
  return tokens;
}

std::optional<float> parse_f32(std::string_view token) {
  if (!token.empty() && token.front() == '+') {
    token.remove_prefix(1);
    // from_chars takes no leading plus, so it is stripped above; without this check "+-5" would
    // then read as -5.
    if (!token.empty() && (token.front() == '+' || token.front() == '-')) return std::nullopt;
  }
  if (token.empty()) return std::nullopt;
  const char* end = token.data() + token.size();
  float value = 0.0f;
  auto r = std::from_chars(token.data(), end, value);
  // The number must fill the token: "1.5x" is refused.
  if (r.ptr != end) return std::nullopt;
  if (r.ec == std::errc{}) return value;
  if (r.ec != std::errc::result_out_of_range) return std::nullopt;
  // Beyond a float's range: the nearest float, as a correctly rounded parse gives.
  double wide = 0.0;
  // from_chars leaves the value untouched when it is out of range, so the token is read again as a
  // double. "1e-50" fits there and narrows to 0 on return.
  auto w = std::from_chars(token.data(), end, wide);
  const bool negative = token.front() == '-';
  if (w.ec == std::errc::result_out_of_range) {
    // Exponent beyond a double's range too: huge or tiny, told by its sign.
    const auto e = token.find_first_of("eE");
    // "1e-400" gives 0 and "-1e400" gives minus infinity; a token without an exponent counts as
    // huge.
    const bool tiny = e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-';
    return tiny ? (negative ? -0.0f : 0.0f) : (negative ? -INFINITY : INFINITY);
  }
  return static_cast<float>(wide);
}

// "1 2;3" split at ';' yields {1, 2}, then {3}, then an empty optional. A blank piece yields an
// empty row, which is not the end, so "1;" has two rows.
std::expected<std::optional<std::vector<float>>, std::string> next_number_row(NumberRows& rows) {
  if (rows.done) return std::optional<std::vector<float>>{};
  const std::size_t cut = rows.text.find(rows.separator, rows.at);
  const std::string_view piece =
      rows.text.substr(rows.at, cut == std::string_view::npos ? std::string_view::npos : cut - rows.at);
  if (cut == std::string_view::npos) {
    rows.done = true;
  } else {
    rows.at = cut + 1;
  }
  std::vector<float> values;
  for (std::string_view token : split_white_space(piece)) {
    auto v = parse_f32(token);
    if (!v) {
      // A call after an error reports the end instead of going on with the remaining rows.
      rows.done = true;
      return std::unexpected("invalid number '" + base::clip_outside_text(std::string(token)) + "'");
    }
    values.push_back(*v);
  }
  return std::optional<std::vector<float>>(std::move(values));
}

std::optional<std::array<std::uint8_t, 32>> parse_hex32(std::string_view text) {
  const std::string_view hex = base::trim_white_space(text);
  if (hex.size() != 64) return std::nullopt;
  for (char c : hex) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  std::array<std::uint8_t, 32> out{};
  for (std::size_t i = 0; i < 32; ++i) {
    // Bytes follow the text's order: "0aff" at the front gives 0x0a, then 0xff.
    auto b = hex_pair(hex[2 * i], hex[2 * i + 1]);
    if (!b) return std::nullopt;
    out[i] = *b;
  }
  return out;
}

}  // namespace farnu
