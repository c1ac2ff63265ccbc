/*
 * Connects wave logging to the program log at info level through one shared object, and formats
 * numbers for its messages.
 */
#include "qorvat/wave/wave_log.hpp"

#include <cstdio>
#include <string>

#include "logging/log.hpp"

namespace qorvat::wave {
namespace {

class ProgramLog final : public WaveLog {
 public:
  using WaveLog::line;
  // The using-declaration above keeps the base class's other `line` overloads visible, which this
  // override would otherwise hide.
  void line(std::string_view message, std::vector<logging::LogValue> values) override {
    logging::log_record(logging::Level::info, message, values);
  }
};

}  // namespace

WaveLog& program_wave_log() {
  static ProgramLog log;
  return log;
}

// Text beyond 63 characters is cut off by the buffer size.
std::string fixed_text(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

std::string factor_text(double factor) { return fixed_text(factor, 1) + "x"; }

}  // namespace qorvat::wave
