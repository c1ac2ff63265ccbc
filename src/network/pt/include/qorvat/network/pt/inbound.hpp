#pragma once
// The receiving half as far as the transfer record goes: registration when an
// announcement arrives, the test for a repeated one, and the texts the receive
// task logs a refused signer with. Storing DATA, acknowledging it and checking the
// whole payload are the receive task's.

#include <optional>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/network/pt/state.hpp"

namespace qorvat::network::pt {

// Registers the transfer `spec` announces from `source` (replacing an unfinished one
// of the same address and letter) and returns its acknowledgement. Empty bytes, and
// nothing registered, when the sizes disagree or the buffer would take all inbound
// buffers past kMaxInboundBytes (both logged).
base::Bytes pt_on_spec(PtState& state, const SocketAddr& source, const SpecInfo& spec);

// True when a transfer with this letter and hash is known, whatever its sender and state.
bool pt_find_inbound(std::span<const InboundTransfer> inbound, const SpecInfo& spec);

// 64 lower-case hexadecimal digits, or nothing.
std::optional<std::string> hex_opt32(const std::optional<Key32>& key);
// The text, or "none".
std::string or_none_text(const std::optional<std::string>& text);

}  // namespace qorvat::network::pt
