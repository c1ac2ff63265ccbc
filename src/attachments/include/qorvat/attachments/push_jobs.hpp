#pragma once
// Pushing a blob to a friend's device of our own accord, right after the
// message that names it went out: a blob stored whole as one attach_blob frame,
// a chunked one as its manifest and then every chunk. Every frame carries the
// blob's hash as its transfer tag. Jobs for the seal worker: each owns copies of
// all it needs, reads the vault through the services value and writes only to
// the transfer channel.

#include <cstdint>
#include <memory>

#include "base/channel.hpp"
#include "base/secret.hpp"
#include "qorvat/attachments/frame_route.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/types/blob_manifest.hpp"

namespace qorvat::attachments {

// What every pushed frame needs besides the bytes.
struct PushTarget {
  base::Sender<network::status::PtSendRequest> sends;
  DeviceRoute route;  // the friend's device, with the relay keys of its contact
  base::Secret<32> seal_key;
  Key32 tok{};
  Key32 hash{};  // the blob's content hash
  network::wire::FrameSigner signer;
  std::int64_t now = 0;  // the frames' creation time (e6 ticks)
};

struct BlobPushJob {
  std::shared_ptr<services::Services> services;
  base::Secret<32> vault_seed;
  PushTarget target;
};

struct ChunkPushJob {
  std::shared_ptr<services::Services> services;
  types::BlobManifest manifest;  // as the store wrote it
  PushTarget target;
};

enum class PushOutcome : std::uint8_t {
  missing,       // the blob is not stored here
  build_failed,  // the blob or the manifest would not seal or build: nothing sent
  sent,
  chunked,       // the blob is stored in chunks: dispatch_manifest_and_chunks sends it
};
struct PushReport {
  PushOutcome outcome = PushOutcome::missing;
  std::uint32_t chunks_sent = 0;
};

// Loads the whole blob (hash checked), seals and sends it; a blob stored in
// chunks is left to dispatch_manifest_and_chunks. Logs under "attach:".
PushReport push_whole_blob(BlobPushJob job);
// The manifest, then each chunk stored here; a missing chunk is skipped (the
// friend asks for it). Logs under "attach:".
PushReport dispatch_manifest_and_chunks(ChunkPushJob job);

}  // namespace qorvat::attachments
