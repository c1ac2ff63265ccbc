#pragma once
// The current call's record as the application holds it.

#include <array>
#include <cstdint>
#include <optional>

namespace qorvat::wave {

struct WaveState {
  // 0 ringing or dialling, 1 connecting, 2 in progress.
  std::uint8_t phase = 0;
  bool awaiting_answer = true;
  std::array<std::uint8_t, 32> peer_party{};
  std::optional<std::array<std::uint8_t, 32>> peer_device;
};

}  // namespace qorvat::wave
