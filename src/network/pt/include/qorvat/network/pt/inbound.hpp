#pragma once
// The receiving half as far as the transfer record goes: registration when an
// announcement arrives, the test for a repeated one, and the texts the receive
// task logs a refused signer with. Storing DATA, acknowledging it and checking the
// whole payload are the receive task's.

#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/network/pt/state.hpp"

namespace qorvat::network::pt {

// Registers the transfer `spec` announces from `source`, signed by `signer`
// (replacing an unfinished one of the same source, signer and letter), and
// returns its acknowledgement. Empty bytes, and nothing registered, when the
// sizes disagree, when kMaxInboundTransfers transfers are held, or
// kMaxInboundPerKey for the signer, or when its size would take all inbound
// transfers past kMaxInboundBytes (each logged). The buffer grows as the data
// arrives. The caller has verified the signature; `created` is the time it covers.
base::Bytes pt_on_spec(PtState& state, const Source& source, const SpecInfo& spec, const Key32& signer = {},
                       std::int64_t created = 0);

// The transfer `signer` announced with this letter and hash, whatever its source and state.
std::optional<InboundTable::iterator> pt_find_inbound(InboundTable& inbound, const SpecInfo& spec,
                                                      const Key32& signer);

// A packet the transfer's announcing key signed, created at `stamp` (e6 ticks),
// came from `to`. It counts only when it is newer than every one counted for
// this transfer and within kMoveWindow of our clock; the transfer then takes its
// packets from `to` (logged when it moves). False when it does not count.
bool pt_signed_from(PtState& state, InboundTable::iterator in, const Source& to, std::int64_t stamp);
// A packet `signer` signed at `stamp` came from `to`: its unfinished transfers
// for which it counts move there. How many moved.
std::size_t pt_migrate_inbound(PtState& state, const Key32& signer, const Source& to, std::int64_t stamp);

// 64 lower-case hexadecimal digits, or nothing.
std::optional<std::string> hex_opt32(const std::optional<Key32>& key);
// The text, or "none".
std::string or_none_text(const std::optional<std::string>& text);

}  // namespace qorvat::network::pt
