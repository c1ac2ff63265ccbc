#pragma once
// What our own devices hear of the focus: the attention frame that hands the
// fleet's attention ball to this device, and the focus claim that tells them
// which conversation has the focus. Each goes through a seam that the program
// fills once the sibling sends exist; an empty seam sends nothing.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "base/bytes.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// Which of our devices holds the fleet's attention ball, and since which
// claim time (Orven ticks). The newest claim wins; equal times go to the
// greater device key.
struct BallHolder {
  std::array<std::uint8_t, 32> device_key{};
  std::int64_t osc = 0;
  friend bool operator==(const BallHolder&, const BallHolder&) = default;
};

// Whether the claim `claim` takes the ball from `holder` (none: nobody holds it).
bool claim_beats(const BallHolder& claim, const std::optional<BallHolder>& holder);

struct AttentionSeams {
  // The attention frame for the claim counter `osc` and the open conversation.
  std::function<std::expected<base::Bytes, std::string>(std::uint64_t osc, const std::array<std::uint8_t, 32>& conversation)>
      build_attn_frame;
  // Sends a frame to every live sibling device; empty: send_to_siblings.
  std::function<void(const base::Bytes& frame)> broadcast_to_siblings;
  // Tells the siblings whether the open conversation has the focus here.
  std::function<void(bool focused)> send_focus_claim;
  // The focus frame that claims (`act`) or retracts the clearer role for `token` at `osc`.
  std::function<std::expected<base::Bytes, std::string>(const std::array<std::uint8_t, 32>& token, std::int64_t osc,
                                                        bool act)>
      build_focus_frame;
};

// The three verbs over the application's seams; without a seam the frame does
// not build ("no attention frame builder") and nothing is sent.
std::expected<base::Bytes, std::string> build_attn_frame(AppState& app, std::uint64_t osc,
                                                         const std::array<std::uint8_t, 32>& conversation);
void broadcast_to_siblings(AppState& app, const base::Bytes& frame);
void send_focus_claim(AppState& app, bool focused);
// Without its seam: "no focus frame builder".
std::expected<base::Bytes, std::string> build_focus_frame(AppState& app, const std::array<std::uint8_t, 32>& token,
                                                          std::int64_t osc, bool act);

}  // namespace qorvat::app::sync
