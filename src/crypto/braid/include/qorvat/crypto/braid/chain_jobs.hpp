#pragma once
// The two jobs of the "qorvat-braid" worker: encrypting a chat message under
// our lane of a chains snapshot, and decrypting a received one under a copy of
// the sender's lane. Neither touches the UI thread's state: each owns its
// snapshot or lane copy, sends one result on its channel (the drain empties
// them as braid_tx and braid_rx), then wakes the UI thread with code 4. The
// lane moves on only when the UI thread applies the result.
//
// The ciphertext is exactly as long as the plaintext, with no header or tag:
// byte i is plaintext byte i XOR keystream byte i XOR salt table byte
// (i mod 30,720). Nothing here authenticates it; the chat frame's signature does.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "base/opaque.hpp"
#include "base/secret.hpp"
#include "qorvat/crypto/braid/braid_keys.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::crypto {

using base::EventWake;
inline constexpr std::uint32_t kResultQueuedEvent = 4;

struct ChainEncryptResult {
  base::Opaque send_context;              // the poster's, unchanged
  std::optional<base::Bytes> ciphertext;  // none when our lane is missing
  std::optional<std::uint32_t> era_tag;   // of the snapshot
  // Meaningful only with a ciphertext:
  Id32 prev_msg_hp{};
  Id32 msg_hp{};
  Id32 plaintext_hash{};
  Id32 lane_id{};  // our_label
  Key32 lane_key;  // our lane's newest key
  std::int64_t orven_time = 0;
};

struct ChainEncryptJob {
  types::FriendshipChains chains;  // a snapshot
  base::SecretBytes plaintext;     // the encoded message package
  std::int64_t orven_time = 0;
  base::Sender<ChainEncryptResult> result_sender;
  EventWake wake;
  base::Opaque send_context;  // handed back untouched
};

struct ChainDecryptResult {
  base::SecretBytes plaintext;  // as long as the ciphertext
  Id32 lane_id{};
  Id32 prev_hash{};
  base::Opaque event_values;  // the drain's, unchanged
  std::int64_t orven_time = 0;
};

struct ChainDecryptJob {
  base::Sender<ChainDecryptResult> result_sender;
  types::Lane lane;  // the receiver's whole lane for the sender
  Id32 lane_id{};    // its label, as the frame names it
  Id32 prev_hash{};  // the frame's previous-message hash
  base::Opaque event_values;  // the drain's own values of the chat event
  base::Bytes ident;          // the receiver's last_ident of the lane
  base::Bytes ciphertext;
  std::int64_t orven_time = 0;
  EventWake wake;
};

// Encrypts under the lane of our_label. Without our_label, or with one that
// names no lane, the result carries no ciphertext and nothing is logged. The
// message chains to last_sent_hash, else to the lane's anchor. Logs "CHAIN
// ENCRYPT: ..." at info.
void chain_encrypt_worker(ChainEncryptJob job);

// Decrypts under the job's lane and ident. A wrong lane, ident or time gives
// unrelated bytes; the caller recognises that when it reads the package. Logs
// "CHAIN DECRYPT: ..." at info.
void chain_decrypt_worker(ChainDecryptJob job);

}  // namespace qorvat::crypto
