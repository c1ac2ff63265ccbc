#pragma once
// Where the call engine's lines go: the program's log at the info level, or a
// test's capture. Every line is a template with "{}" places and its values.

#include <string_view>
#include <vector>

#include "logging/log_value.hpp"

namespace qorvat::wave {

class WaveLog {
 public:
  virtual ~WaveLog() = default;
  virtual void line(std::string_view message, std::vector<logging::LogValue> values) = 0;
  void line(std::string_view message) { line(message, {}); }
};

// The program's log (info level).
WaveLog& program_wave_log();

// A factor with one decimal and "x" ("8.0x"); a number with `decimals` decimals.
std::string factor_text(double factor);
std::string fixed_text(double value, int decimals);

}  // namespace qorvat::wave
