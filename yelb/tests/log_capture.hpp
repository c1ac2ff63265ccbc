/*
 * Constructing the object installs it as the library logger and destroying it clears that logger
 * to null, so records are gathered for exactly its lifetime. Writers and readers share one mutex.
 */
#pragma once
// Captures the lines the storage service sends to the library log facade.

#include <mutex>
#include <string>
#include <vector>

#include "logging/library_log.hpp"

namespace yelb::testing {

class LogCapture final : public logging::LibraryLogger {
 public:
  LogCapture() { logging::set_library_logger(this); }
  // Null is installed, not the logger that was there before, so an outer capture hears nothing
  // more once an inner one ends.
  ~LogCapture() override { logging::set_library_logger(nullptr); }

  bool enabled(logging::LibraryLevel, std::string_view) const override { return true; }
  void log(const logging::LibraryRecord& r) override {
    std::lock_guard lock(mu_);
    lines_.push_back(std::string(r.message));
    levels_.push_back(r.level);
  }
  void flush() override {}

  // Returns a copy, which later records cannot change.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mu_);
    return lines_;
  }
  std::size_t count_starting(std::string_view prefix) const {
    std::lock_guard lock(mu_);
    std::size_t n = 0;
    for (const auto& l : lines_) n += l.starts_with(prefix);
    return n;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
  std::vector<logging::LibraryLevel> levels_;
};

}  // namespace yelb::testing
