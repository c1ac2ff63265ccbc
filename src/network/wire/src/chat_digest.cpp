/*
 * Computes the 32-byte hashes that stand for chat frames, acks, pushed pongs and answers. Each
 * function lays its inputs end to end in one buffer and hashes that with BLAKE3, so field order
 * and widths are part of the format, and a change on one side makes the two sides' digests differ.
 * Payloads of varying length are hashed first and enter as 32 bytes.
 */
#include "qorvat/network/wire/chat_digest.hpp"

#include <string_view>

#include "primitives/blake3.hpp"

namespace qorvat::network::wire {

namespace {

// Fixed for ever: changing it changes every chat frame's signature.
constexpr std::uint8_t kChatFrameTag[] = {'Q', 'O', 'R', 'V', 'A', 'T', '_', 'C', 'H', 'A', 'T', '_',
                                          'F', 'R', 'A', 'M', 'E', '_', 'v', 0x01};

constexpr std::uint8_t kPushedPongTag[] = {'Q', 'O', 'R', 'V', 'A', 'T', '_', 'P', 'U', 'S', 'H', 'E',
                                           'D', '_', 'P', 'O', 'N', 'G', '_', 'v', 0x01};

constexpr std::uint8_t kAnswerTag[] = {'Q', 'O', 'R', 'V', 'A', 'T', '_', 'A', 'N', 'S', 'W', 'E', 'R', '_', 'v', 0x01};

using base::put_le;

void put(base::Bytes& out, const Key32& k) { out.insert(out.end(), k.begin(), k.end()); }

}  // namespace

// The buffer is 161 bytes whatever the size of data: a 20-byte tag, three keys (96), the era flag
// (1), the era (4), the time (8) and the hash of data (32).
Key32 chat_frame_digest(const Key32& tok, const Key32& lane, const Key32& prev, std::optional<std::uint32_t> era,
                        std::int64_t time, base::ByteView data) {
  base::Bytes in(std::begin(kChatFrameTag), std::end(kChatFrameTag));
  in.reserve(sizeof kChatFrameTag + 3 * 32 + 1 + 4 + 8 + 32);
  put(in, tok);
  put(in, lane);
  put(in, prev);
  // The flag tells a missing era from era 0, since both write the same four bytes after it.
  in.push_back(era ? 1 : 0);
  put_le(in, era.value_or(0), 4);
  put_le(in, static_cast<std::uint64_t>(time), 8);
  put(in, primitives::blake3(data));
  return primitives::blake3(in);
}

Key32 ack_digest(const Key32& tok, std::int64_t time, const Key32& hash) {
  base::Bytes in;
  in.reserve(32 + 8 + 32 + 3);
  put(in, tok);
  put_le(in, static_cast<std::uint64_t>(time), 8);
  put(in, hash);
  // The word goes last and without a terminating zero: three bytes after the 72 of tok, time and
  // hash.
  for (char c : std::string_view("ack")) in.push_back(static_cast<std::uint8_t>(c));
  return primitives::blake3(in);
}

Key32 key_time_digest(const Key32& key, std::int64_t time) {
  base::Bytes in;
  in.reserve(32 + 8);
  put(in, key);
  put_le(in, static_cast<std::uint64_t>(time), 8);
  return primitives::blake3(in);
}

Key32 pushed_pong_digest(const Key32& key, std::int64_t time, base::ByteView sealed) {
  base::Bytes in(std::begin(kPushedPongTag), std::end(kPushedPongTag));
  in.reserve(sizeof kPushedPongTag + 32 + 8 + 32);
  put(in, key);
  put_le(in, static_cast<std::uint64_t>(time), 8);
  put(in, primitives::blake3(sealed));
  return primitives::blake3(in);
}

Key32 answer_digest(const Key32& request, const std::optional<SocketAddr>& observed, base::ByteView sealed,
                    std::span<const SyncRow> rows) {
  base::Bytes in(std::begin(kAnswerTag), std::end(kAnswerTag));
  put(in, request);
  // A missing address adds just the 0 flag. A present one adds 1, its length in one byte and then
  // its bytes, so a reader of the layout knows where sealed's hash begins.
  in.push_back(observed ? 1 : 0);
  if (observed) {
    const base::Bytes a = encode_socket_addr(*observed);
    in.push_back(static_cast<std::uint8_t>(a.size()));
    in.insert(in.end(), a.begin(), a.end());
  }
  put(in, primitives::blake3(sealed));
  // The row count, and the head count within a row, fix where the lists end. A row takes 92 bytes
  // plus 40 per lane head, so two heads make 172. Rows and heads are hashed in the order given, so
  // reordering them changes the digest.
  put_le(in, rows.size(), 4);
  for (const SyncRow& r : rows) {
    put(in, r.token);
    put_le(in, static_cast<std::uint64_t>(r.time), 8);
    put(in, r.second_hash);
    put_le(in, r.number, 4);
    put_le(in, r.era, 8);
    put_le(in, r.era_tag, 4);
    put_le(in, r.lane_heads.size(), 4);
    for (const auto& [head, time] : r.lane_heads) {
      put(in, head);
      put_le(in, static_cast<std::uint64_t>(time), 8);
    }
  }
  return primitives::blake3(in);
}

}  // namespace qorvat::network::wire
