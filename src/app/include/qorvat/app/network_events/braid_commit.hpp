#pragma once
// The braid result drains: decryptions go to the chat-frame handler, and each
// encryption is committed. The commit advances our lane by one key, records the
// message as pending and hands a snapshot of the chains to the chains writer
// with the message's transmissions, which leave only once that snapshot is
// stored. It is a compare-and-swap against the lane as the job found it: a lane
// that moved or is not ours voids it, and the message is encrypted again later.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qorvat/crypto/braid/chain_jobs.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::app {

struct AppState;

// One destination of an outgoing message.
struct BraidRoute {
  std::vector<network::status::Key32> relay_keys;  // the devices it reaches
  network::SocketAddr addr;
  std::optional<network::SocketAddr> alt;
  network::status::Key32 recipient_key{};
  std::optional<types::Id32> device_key;  // group messages: the member device that must acknowledge
  // A member device owed the row that no route reaches yet (its fleet not
  // folded): nothing is sent to it now, its retransmissions follow the fold.
  bool unreached = false;
};

// What the poster of an encryption job keeps in its send context for the commit.
struct BraidSendContext {
  types::Id32 friendship_id{};
  types::Id32 token{};          // the chains' token, as frames carry it
  base::Bytes plaintext;        // the message package as encrypted
  base::Bytes key_bytes;        // the row's key bytes: its control, file or body
  std::vector<base::Bytes> inputs;  // further inputs of the lane advance, in order (the weave)
  std::vector<BraidRoute> routes;
  std::optional<conversation::ControlValue> control;  // the control the message carries
  types::Key32 expected_head;   // our lane's newest key when the job was posted
  std::uint64_t chars = 0;      // the message's length in characters
};

// A pending row is due for its first retransmission this long after its time.
inline constexpr std::int64_t kFirstRetransmitTicks = 1'420'407'826;

// A committed call offer: when it is the current call's and no lane key was
// captured yet, `head` (the lane key it was sealed under) is captured and the
// express offer fired to `contact`; an offer of a wave this device dialed
// that is no longer the call is logged as never firing. Anything else: nothing.
void capture_offer_lane_key(AppState& app, std::optional<std::size_t> contact, const conversation::ControlValue& control,
                            std::int64_t orven_time, const types::Key32& head);

// Commits one encryption result (see above). A result whose send context is
// not a BraidSendContext is dropped.
void commit_braid_send(AppState& app, crypto::ChainEncryptResult result);

// The drain steps: every result waiting on the channel, without blocking.
void drain_braid_tx(AppState& app);
// The decryptions' drain hands each frame to the chat handler; true when any
// came (a row, a reaction or a delivery mark may have changed what a screen shows).
bool drain_braid_rx(AppState& app);

}  // namespace qorvat::app
