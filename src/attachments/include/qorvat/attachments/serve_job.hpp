#pragma once
// Answering a device's ask for a blob: the whole blob in one frame, or its
// manifest and the chunks it wants (a large blob stored whole is cut into
// chunks first). A job for the seal worker: it owns copies of all it needs,
// reads the vault through the services value and writes only to the transfer
// channel.

#include <cstdint>
#include <memory>
#include <optional>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/secret.hpp"
#include "qorvat/attachments/frame_route.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/services/services.hpp"

namespace qorvat::attachments {

// Why a requester may have a blob; the drain decides it from what it knows.
enum class ServeGrant : std::uint8_t {
  refused,           // neither below: nothing is sent
  sibling,           // one of our own devices
  conversation_row,  // a row of the asked-for conversation names the blob, and the requester takes part in it
};
// A sibling may have every blob; anyone else only a blob a row of a
// conversation they take part in names.
ServeGrant serve_grant(bool requester_is_sibling, bool requester_takes_part, bool row_names_hash);

struct ServeJob {
  std::shared_ptr<services::Services> services;
  base::Sender<network::status::PtSendRequest> sends;
  std::optional<base::Bytes> want;  // none: everything
  network::SocketAddr reply_to;     // where the ask came from
  Key32 hash{};                     // the blob's content hash
  base::Secret<32> vault_seed;
  base::Secret<32> seal_key;
  Key32 tok{};                      // the ask's conversation token
  network::wire::FrameSigner signer;
  Key32 requester{};                // the device key that signed the ask
  bool relay_copy = false;          // the relay also keeps a copy for the requester
  std::int64_t now = 0;             // the frames' creation time (e6 ticks)
  ServeGrant grant = ServeGrant::refused;
};

enum class ServeOutcome : std::uint8_t {
  refused,       // the requester has no right to the blob
  not_held,      // nothing stored under the hash
  build_failed,  // the whole blob would not seal or build
  served_whole,  // one attach_blob frame
  served_chunks, // the manifest (unless a resume) and the wanted chunks held here
};
struct ServeReport {
  ServeOutcome outcome = ServeOutcome::refused;
  std::uint32_t chunks_sent = 0;
  std::uint32_t chunk_count = 0;
};

// Logs each step under "ATTACH:".
ServeReport serve_attachment(ServeJob job);

}  // namespace qorvat::attachments
