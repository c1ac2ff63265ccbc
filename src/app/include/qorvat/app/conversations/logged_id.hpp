#pragma once
// A key, id or token as the conversation code's log lines show it: its first
// four bytes in lower-case hex.

#include <span>

#include "logging/log.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"

namespace qorvat::app {

inline logging::LogValue logged_id(std::span<const std::uint8_t> value) {
  return logging::LogValue::of_text(short_id(value));
}

}  // namespace qorvat::app
