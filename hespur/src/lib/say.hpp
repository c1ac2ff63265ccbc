#pragma once
// The reader's one line on standard error for a failure (it writes no log records).

#include <cstdio>
#include <string>

#include "base/format.hpp"

namespace hespur::detail {

inline void say(std::string line) {
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

template <class... A>
void say(std::string_view fmt, const A&... args) {
  say(base::format(fmt, args...));
}

}  // namespace hespur::detail
