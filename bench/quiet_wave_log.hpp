#pragma once
// A call-engine log that drops every line, so the benchmarks time the engine
// and not the program's log.

#include <string_view>
#include <vector>

#include "qorvat/wave/wave_log.hpp"

namespace qorvat::bench {

class QuietWaveLog final : public wave::WaveLog {
 public:
  using wave::WaveLog::line;
  void line(std::string_view, std::vector<logging::LogValue>) override {}
};

}  // namespace qorvat::bench
