/*
 * Holds two process-wide atomic window flags, both initially true.
 */
#include "qorvat/platform/presence.hpp"

namespace qorvat::platform {

std::atomic<bool> window_visible{true};
std::atomic<bool> window_focused{true};

}  // namespace qorvat::platform
