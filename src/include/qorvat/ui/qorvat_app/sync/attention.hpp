#pragma once
// What our own devices hear of the focus: the attention frame that hands the
// fleet's attention ball to this device, and the focus claim that tells them
// which conversation has the focus. Each goes through a seam that the program
// fills once the sibling sends exist; an empty seam sends nothing.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "base/bytes.hpp"

namespace qorvat::ui {
class QorvatApp;
}

namespace qorvat::ui::sync {

struct AttentionSeams {
  // The attention frame for the claim counter `osc` and the open conversation.
  std::function<std::expected<base::Bytes, std::string>(std::uint64_t osc, const std::array<std::uint8_t, 32>& conversation)>
      build_attn_frame;
  // Sends a frame to every live sibling device.
  std::function<void(const base::Bytes& frame)> broadcast_to_siblings;
  // Tells the siblings whether the open conversation has the focus here.
  std::function<void(bool focused)> send_focus_claim;
};

// The three verbs over the application's seams; without a seam the frame does
// not build ("no attention frame builder") and nothing is sent.
std::expected<base::Bytes, std::string> build_attn_frame(QorvatApp& app, std::uint64_t osc,
                                                         const std::array<std::uint8_t, 32>& conversation);
void broadcast_to_siblings(QorvatApp& app, const base::Bytes& frame);
void send_focus_claim(QorvatApp& app, bool focused);

}  // namespace qorvat::ui::sync
