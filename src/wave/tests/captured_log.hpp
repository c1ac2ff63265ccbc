/*
 * Keeps WaveLog lines as rendered text behind a mutex, so a test can read or clear them while an
 * engine thread is still writing.
 */
#pragma once
// The engine's lines as text, for tests.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "logging/log_reader.hpp"
#include "qorvat/wave/wave_log.hpp"

namespace qorvat::wave::testing {

class CapturedLog final : public WaveLog {
 public:
  using WaveLog::line;
  void line(std::string_view message, std::vector<logging::LogValue> values) override {
    std::lock_guard lock(mu_);
    lines_.push_back(logging::render_log_message(message, values));
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mu_);
    return lines_;
  }
  std::vector<std::string> starting(std::string_view prefix) const {
    std::vector<std::string> out;
    // lines() takes and releases the lock and hands back a copy; holding mu_ here as well would
    // lock it twice on one thread, which std::mutex does not allow.
    for (auto& l : lines()) {
      if (l.starts_with(prefix)) out.push_back(l);
    }
    return out;
  }
  void clear() {
    std::lock_guard lock(mu_);
    lines_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

}  // namespace qorvat::wave::testing
