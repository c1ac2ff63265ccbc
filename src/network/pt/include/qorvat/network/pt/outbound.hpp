#pragma once
// The sending half: single packets with stop-and-wait per address, transfers
// under a window of 13 per peer, the SPEC packet's jittered retries with the TCP and
// relay fallbacks, retransmission and the inactivity limit. Every operation
// takes the state with its lock held and returns what the caller must send.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/pt/state.hpp"

namespace qorvat::network::pt {

// Transfers a window holds (states 0, 1 and 2).
inline constexpr std::size_t kWindowTransfers = 13;
// Resends of a single packet before it is given up.
inline constexpr std::uint32_t kSinglePacketRetries = 5;

// Starts a send toward `peer` and returns what to send now by UDP to `peer`: the
// SPEC packet of a transfer just started, the single packet just put in flight, or
// empty bytes (queued behind a full window or another single packet, or
// dropped: an unspecified peer, an empty payload, a payload above the cap). A
// payload of at most 1024 bytes that could pass for a DATA packet (first byte
// a-z) travels as a one-packet transfer.
base::Bytes pt_send_or_queue(PtState& state, const SocketAddr& peer, const std::optional<SocketAddr>& path,
                             base::Bytes payload, const std::optional<Key32>& device_key = std::nullopt,
                             const std::optional<Key32>& tag = std::nullopt);

// Registers a transfer without looking at its window and returns its signed SPEC packet
// (empty bytes for an empty payload or one above the cap, which registers nothing).
base::Bytes pt_start_outbound(PtState& state, const SocketAddr& peer, const std::optional<SocketAddr>& path,
                              base::Bytes payload, const std::optional<Key32>& device_key = std::nullopt,
                              const std::optional<Key32>& tag = std::nullopt);

// Notes a SPEC send and draws the wait before the next: 100 ms x 2^min(attempts, 6),
// times a factor in [0.5, 1).
void pt_schedule_spec_retry(PtState& state, OutboundTransfer& transfer);

// The timer pass: time-outs, SPEC retries and fallbacks, retransmission, single
// packets, inbound time-outs, removal and the queue, in that order.
std::vector<SendAction> pt_outbound_tick(PtState& state);

// Drops every transfer to `peer` (plain address equality) and every queued send
// to it (IPv4-mapped addresses read as IPv4).
void pt_clear_outbound(PtState& state, const SocketAddr& peer);

// Moves one device's single packets, unfinished transfers and queued sends onto a
// path just validated, with `alternate` as their second address (none when it is
// the path). Items already aimed at the path stay as they are; an unspecified
// path changes nothing. Returns the number moved.
std::size_t pt_retarget_queued(PtState& state, const Key32& device_key, const SocketAddr& path,
                               const std::optional<SocketAddr>& alternate);

// Transfers in states 0 to 2 that count against `key`'s window.
std::size_t pt_count_in_flight(std::span<const OutboundTransfer> outbound, const WindowKey& key);

}  // namespace qorvat::network::pt
