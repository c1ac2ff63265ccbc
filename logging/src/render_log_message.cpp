/*
 * Fills a message template with values in order; each placeholder takes the next one, whatever
 * stands between its braces.
 */
#include <string>

#include "logging/log_reader.hpp"

namespace logging {

// With the single value 7, "a {} {{b}}" gives "a 7 {b}".
std::string render_log_message(std::string_view message, std::span<const LogValue> values) {
  std::string out;
  out.reserve(message.size() + 16 * values.size());
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < message.size()) {
    char c = message[i];
    bool doubled = i + 1 < message.size() && message[i + 1] == c;
    if (c == '{' && !doubled) {
      // A placeholder runs to the next "}"; without one it ends the template.
      std::size_t close = message.find('}', i + 1);
      // A placeholder past the last value shows nothing, and surplus values are ignored.
      if (next < values.size()) values[next].append_display(out);
      ++next;
      if (close == std::string_view::npos) break;
      i = close + 1;
    } else if ((c == '{' || c == '}') && doubled) {
      out.push_back(c);
      i += 2;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace logging
