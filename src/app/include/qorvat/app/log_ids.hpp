#pragma once
// Ids in log lines: their first bytes in lower-case hex, enough to tell them
// apart without writing a whole key.

#include "base/bytes.hpp"
#include "base/encoding.hpp"
#include "logging/log_value.hpp"

namespace qorvat::app {

// The first 4 or 8 bytes of `v` in hex.
inline logging::LogValue hex4(base::ByteView v) { return logging::LogValue::of_text(base::to_hex(v.first(4))); }
inline logging::LogValue hex8(base::ByteView v) { return logging::LogValue::of_text(base::to_hex(v.first(8))); }

}  // namespace qorvat::app
