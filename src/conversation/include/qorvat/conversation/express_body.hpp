#pragma once
// What an express call frame carries once opened: a document whose section
// "wexp" holds the sender's time `ts`, the offer's lane key `lk` when it has
// one, `bm` when the call carries video, and the control fields of a message
// package, which must be a call signal.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/conversation/control_value.hpp"

namespace qorvat::conversation {

// Call signal kinds, in their order: offer, answer, decline, busy, hangup, taken, anchor.
enum class CallSignalKind : std::uint8_t { offer = 0, answer, decline, busy, hangup, taken, anchor };
inline constexpr std::uint8_t kCallSignalTag = 2;
inline constexpr std::uint8_t kCallSignalKinds = 7;

// "offer" … "anchor".
std::string_view call_signal_name(CallSignalKind kind);

struct ExpressBody {
  std::int64_t ts = 0;  // the sender's Orven ticks
  std::optional<Id32> lane_key;
  bool beam = false;
  ControlValue signal;  // tag 2, sub-kind the signal's kind
  friend bool operator==(const ExpressBody&, const ExpressBody&) = default;
};

// The call signal's kind when `control` is one.
std::optional<CallSignalKind> call_signal_kind(const ControlValue& control);

// The document, created at `ts`.
std::expected<base::Bytes, std::string> build_express_body(const ExpressBody& body);
// None unless the document verifies, holds "wexp" with `ts` and its control is a call signal.
std::optional<ExpressBody> parse_express_body(base::ByteView doc);

}  // namespace qorvat::conversation
