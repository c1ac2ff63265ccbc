#pragma once
// Where a verified transfer goes: a payload whose signer the frame gate refuses
// is dropped before any parser runs; otherwise the parser its section names
// reads it, the signer it verified must be the one the gate let in, and its
// event is posted. An avatar response is posted when its own signature holds; anything
// else is posted whole as PTReceived.

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "base/clock.hpp"
#include "logging/refusal_log.hpp"
#include "qorvat/network/status/frame_gate.hpp"
#include "qorvat/network/status/shared_lists.hpp"
#include "qorvat/network/status/status_sender.hpp"

namespace qorvat::network::status {

// Posts at most one event; `announcer` is the key that signed the transfer's
// announcement. `now_ticks` is our clock in ticks, for the gate's freshness window.
void dispatch_completed_transfer(StatusSender& status, const FrameGate& gate, base::Bytes payload,
                                 const SocketAddr& from, const Key32& announcer, base::Clock::Monotonic now,
                                 std::int64_t now_ticks);

// `line` (e.g. "PT: CLUTCH message REJECTED before parse - sender not in
// contacts (pubkey: {})") when the gate refuses the signer the document names:
// the payload is then dropped. With `refusals`, the line is written only when it
// admits it for the source's address.
bool refused_before_parse(base::ByteView doc, const FrameGate& gate, const SocketAddr& from,
                          base::Clock::Monotonic now, std::string_view line, logging::RefusalLog* refusals = nullptr);

}  // namespace qorvat::network::status
