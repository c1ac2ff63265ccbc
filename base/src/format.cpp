#include "base/format.hpp"

namespace base::detail {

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
