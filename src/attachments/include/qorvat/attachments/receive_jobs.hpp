#pragma once
// Landing a peer's whole blob, manifest or chunk: open the seal, check the
// bytes against the content hash or the manifest, store them and report what is
// now held. Jobs for the seal worker: each owns copies of all it needs, reaches
// the vault through the services value and answers on its report channel.
//
// Nothing is stored that nobody here asked for: the drain marks a job
// `solicited` when a row or a pending fetch names the hash; a chunk whose
// manifest is stored is always taken.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/secret.hpp"
#include "qorvat/attachments/frame_route.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/services/services.hpp"

namespace qorvat::attachments {

// What a report says was stored.
enum class StoredState : std::uint8_t {
  chunk = 0,     // a chunk of a blob still incomplete
  complete = 1,  // a chunked blob is now whole (after a chunk or its manifest)
  whole = 2,     // a whole blob; with `held`, a manifest whose chunks are still coming
};

inline constexpr std::uint8_t kKindUnknown = 255;

struct AttachStoredReport {
  Key32 tok{};
  Key32 hash{};
  Key32 sender{};  // the device that sent the frame
  network::SocketAddr from;
  std::uint64_t size = 0;
  std::uint32_t index = 0;
  std::uint32_t count = 0;
  StoredState state = StoredState::whole;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> held;  // (chunks held, count): a manifest report
  std::uint8_t kind = kKindUnknown;  // the AttachKind sniffed from the bytes, or kKindUnknown
  friend bool operator==(const AttachStoredReport&, const AttachStoredReport&) = default;
};

struct ReceiveJob {
  std::shared_ptr<services::Services> services;
  base::Sender<AttachStoredReport> reports;
  base::Bytes data;       // the sealed payload
  std::string name;       // the file name the first row naming the hash gives it; may be empty
  network::SocketAddr from;
  base::Secret<32> seal_key;
  base::Secret<32> vault_seed;
  Key32 hash{};
  Key32 tok{};
  Key32 sender{};
  std::uint32_t idx = 0;   // a chunk's index
  bool solicited = false;  // a row or a pending fetch names the hash
};

enum class ReceiveOutcome : std::uint8_t {
  stored,              // stored and reported
  stored_early,        // a chunk before its manifest: stored at its own hash, not reported
  stored_unreported,   // a manifest whose chunks are all here but the blob did not check out
  unsolicited,         // nobody here asked for the hash
  too_large,           // a whole blob or an early chunk longer than one chunk
  open_failed,         // the seal did not open
  hash_mismatch,       // the bytes are not the blob or the chunk they claim to be, or the chunks of a
                       // complete manifest do not make its blob (then all of it is removed)
  malformed,           // a manifest not well formed
  out_of_bounds,       // a manifest past the size or chunk geometry we take
  index_beyond,        // a chunk index past the manifest
  store_failed,        // the vault refused the write
};

// Each logs its steps under "ATTACH:".
ReceiveOutcome receive_attach_blob(ReceiveJob job);
ReceiveOutcome receive_attach_manifest(ReceiveJob job);
ReceiveOutcome receive_attach_chunk(ReceiveJob job);

}  // namespace qorvat::attachments
