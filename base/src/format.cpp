/*
 * Does the text work behind format: copying up to the next placeholder, and printing a number with
 * fixed decimals, an optional plus and left padding.
 */
#include "base/format.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace base::detail {

// Returns what follows the placeholder. "a{{b{}c" appends "a{b", sets found and returns "c"; a
// lone brace is copied as it is.
std::string_view append_until_placeholder(std::string& out, std::string_view fmt, bool& found) {
  std::size_t i = 0;
  while (i < fmt.size()) {
    char c = fmt[i];
    if (c == '{' && i + 1 < fmt.size() && fmt[i + 1] == '{') {
      out.push_back('{');
      i += 2;
    } else if (c == '}' && i + 1 < fmt.size() && fmt[i + 1] == '}') {
      out.push_back('}');
      i += 2;
    } else if (c == '{' && i + 1 < fmt.size() && fmt[i + 1] == '}') {
      found = true;
      return fmt.substr(i + 2);
    } else {
      out.push_back(c);
      ++i;
    }
  }
  found = false;
  return {};
}

}  // namespace base::detail

namespace base {

void to_text(std::string& out, const Fixed& f) {
  // The largest double has 309 digits before the point; with a sign, the point and 60 decimals
  // that makes 371 characters.
  char buf[400];
  std::size_t n = 0;
  // signbit also keeps the plus off negative zero.
  if (f.plus && !(f.value < 0) && !std::signbit(f.value)) buf[n++] = '+';
  if (std::isnan(f.value)) {
    // Assigns n rather than adding to it, so a plus already written is overwritten.
    n = static_cast<std::size_t>(std::snprintf(buf, sizeof buf, "NaN"));
  } else if (std::isinf(f.value)) {
    n += static_cast<std::size_t>(std::snprintf(buf + n, sizeof buf - n, f.value < 0 ? "-inf" : "inf"));
  } else {
    const int decimals = std::clamp(f.decimals, 0, 60);
    auto r = std::to_chars(buf + n, buf + sizeof buf, f.value, std::chars_format::fixed, decimals);
    n = static_cast<std::size_t>(r.ptr - buf);
  }
  for (std::size_t pad = n; pad < static_cast<std::size_t>(std::max(f.width, 0)); ++pad) out.push_back(' ');
  out.append(buf, n);
}

}  // namespace base
