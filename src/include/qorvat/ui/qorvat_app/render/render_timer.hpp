#pragma once
// The one timer of a render: its start on the monotonic clock, the screen's
// label and the stages marked on the way; its report logs a slow frame, and a
// very slow one (or a verbose timer) with the time of each stage. A timer
// left without its report reports as it goes out of scope, so a render left
// early or by an exception still logs exactly once.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"

namespace qorvat::ui {

// Whole milliseconds from `from` to `to`, 0 when `to` lies before `from`.
unsigned __int128 elapsed_ms(base::Clock::Monotonic from, base::Clock::Monotonic to) noexcept;

class RenderTimer {
 public:
  struct Stage {
    std::string_view label;  // static text
    unsigned __int128 ms = 0;
  };

  static RenderTimer start(base::Clock& clock, std::string label);
  RenderTimer(RenderTimer&& other) noexcept;
  RenderTimer& operator=(RenderTimer&&) = delete;
  RenderTimer(const RenderTimer&) = delete;
  RenderTimer& operator=(const RenderTimer&) = delete;
  ~RenderTimer();

  // Appends (label, whole milliseconds since the start).
  void mark(std::string_view label);
  // Logs "PERF: render took …" from 17 ms on, and the stages line above
  // 1000 ms or when verbose; once, on every way out of the render.
  void report() &&;

  const std::vector<Stage>& stages() const noexcept { return stages_; }
  base::Clock::Monotonic started() const noexcept { return start_; }
  const std::string& label() const noexcept { return label_; }
  bool verbose = false;

 private:
  RenderTimer(base::Clock& clock, std::string label);
  void log_report() const;
  bool done_ = false;  // reported, or moved from
  base::Clock* clock_;
  base::Clock::Monotonic start_;
  std::string label_;
  std::vector<Stage> stages_;
};

}  // namespace qorvat::ui
