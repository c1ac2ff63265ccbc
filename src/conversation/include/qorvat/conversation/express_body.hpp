#pragma once
// What an express call frame carries once opened: a document whose section
// "wexp" holds the sender's stamp `ts`, the caller's 32-byte link `lk` when it
// gave one, `bm` when an offer asks for video, and the control fields of a
// message package, which must be a call signal.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qxd/schema.hpp"

namespace qorvat::conversation {

// Call signal kinds, in their order: offer, answer, decline, busy, hangup, taken, anchor.
enum class CallSignalKind : std::uint8_t { offer = 0, answer, decline, busy, hangup, taken, anchor };
inline constexpr std::uint8_t kCallSignalTag = 2;
inline constexpr std::uint8_t kCallSignalKinds = 7;

// "offer" … "anchor".
std::string_view call_signal_name(CallSignalKind kind);

struct ExpressBody {
  std::int64_t ts = 0;  // the sender's Orven ticks
  std::optional<Id32> lane_key;  // the link value (`lk`)
  bool beam = false;
  ControlValue signal;  // tag 2, sub-kind the signal's kind
  friend bool operator==(const ExpressBody&, const ExpressBody&) = default;
};

// The call signal's kind when `control` is one.
std::optional<CallSignalKind> call_signal_kind(const ControlValue& control);

// The "wexp" schema: `ts`, `lk` and `bm`, each optional and of any kind (the
// reader checks the kinds itself), then the control fields.
qxd::SectionSchema build_wexp_section();

// The document, unsigned and created at `ts`. `bm` is written for an offer
// alone: another signal's beam flag is left out.
std::expected<base::Bytes, std::string> build_express_body(const ExpressBody& body);
// None unless the document verifies, holds "wexp" with an integer time in
// `ts` and its control is a call signal. `lk` counts only as a 32-byte hash
// value, `bm` as set when the field holds anything.
std::optional<ExpressBody> parse_express_body(base::ByteView doc);

}  // namespace qorvat::conversation
