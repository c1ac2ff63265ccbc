#pragma once
// The digest a chat frame's sender signs and its receiver checks: it binds every
// field the decryption reads (token, lane, previous hash, era, message time and
// the ciphertext), so nothing of a chat frame can be changed in transit.

#include <cstdint>
#include <optional>

#include "base/bytes.hpp"
#include <span>

#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qorvat/network/wire/sync_rows.hpp"

namespace qorvat::network::wire {

// BLAKE3 over "QORVAT_CHAT_FRAME_v" 0x01, tok, lane, prev, an era flag byte (1
// with an era, 0 without) and the era as u32 little-endian (0 without), the
// message time as 8 bytes little-endian, and BLAKE3(data).
Key32 chat_frame_digest(const Key32& tok, const Key32& lane, const Key32& prev, std::optional<std::uint32_t> era,
                        std::int64_t time, base::ByteView data);

// BLAKE3(tok, the acknowledged message's time as 8 bytes little-endian, hash, "ack").
Key32 ack_digest(const Key32& tok, std::int64_t time, const Key32& hash);

// The digest of a signed probe (ping, reflect, phonebook and avatar requests):
// BLAKE3(the sender's key, its time as 8 bytes little-endian).
Key32 key_time_digest(const Key32& key, std::int64_t time);

// The digest a pushed pong (one no ping asked for) carries and is signed over:
// BLAKE3 over "QORVAT_PUSHED_PONG_v" 0x01, the sender's key, the pong's time as
// 8 bytes little-endian and BLAKE3 of its sealed section (of no bytes without
// one). It ties the signature to the pong's time and tail, so a captured pong
// cannot be replayed later under a fresh time.
Key32 pushed_pong_digest(const Key32& key, std::int64_t time, base::ByteView sealed);

// What an answer that tells an address or carries rows signs (a reflect
// answer, a punch answer, a pong to our ping): BLAKE3 over "QORVAT_ANSWER_v"
// 0x01, the request's digest (its hp), a flag byte and the observed address in
// its document form (0 and nothing without one), BLAKE3 of the sealed tail (of
// no bytes without one), the number of plain sync rows (u32 little-endian) and
// each row's fields in order. Nothing it tells can be changed in transit.
Key32 answer_digest(const Key32& request, const std::optional<SocketAddr>& observed, base::ByteView sealed,
                    std::span<const SyncRow> rows);

}  // namespace qorvat::network::wire
