#pragma once
// What the program writes when it refuses input from outside: the first refusal
// of each kind from each source in a window is written in full, the rest only
// counted and summed up in one line once the window is over ("… and N more from
// X in the last minute"), so a flood of bad input cannot fill the log.

#include <chrono>
#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "base/rate_limit.hpp"

namespace logging {

class RefusalLog {
 public:
  explicit RefusalLog(std::chrono::nanoseconds window = std::chrono::minutes(1)) : throttle_(window) {}

  // Whether this refusal is to be written now. `what` names the kind of refusal
  // as the summary line starts ("Status: Parse error"), `source` the sender (an
  // address without port). The summaries of windows that are over are written first.
  bool admit(std::string_view what, std::string_view source, base::Clock::Monotonic now);

 private:
  base::RefusalThrottle<std::string> throttle_;
};

}  // namespace logging
