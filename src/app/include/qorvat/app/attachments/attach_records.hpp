#pragma once
// What attachment work hands back to the UI thread, and what each attachment
// job takes with it to a worker: the results of storing, preparing, decoding
// and head loading, and the closures of the jobs that receive, serve and push
// blobs. A job owns copies of everything it needs, its answering channel
// included, and never touches the application.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/secret.hpp"
#include "farnu/rendered_image.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/types/attach_kind.hpp"
#include "qorvat/types/micro_preview.hpp"

namespace qxd {
struct VisualDocument;
}

namespace qorvat::app {

using AttachKey = std::array<std::uint8_t, 32>;

// What the storage worker did with a blob, a manifest or a chunk.
struct StoreProgress {
  std::uint32_t held = 0, expected = 0;
  friend bool operator==(const StoreProgress&, const StoreProgress&) = default;
};
struct ChunkStored {
  std::uint32_t index = 0, count = 0;
  bool completes = false;  // this chunk made the attachment whole
  friend bool operator==(const ChunkStored&, const ChunkStored&) = default;
};
struct BlobStored {
  std::uint64_t size = 0;
  friend bool operator==(const BlobStored&, const BlobStored&) = default;
};

// One storage result, with the sender to answer: its device key and address.
struct BlobStoreResult {
  AttachKey token{};
  AttachKey hash{};
  AttachKey device{};
  network::SocketAddr from;
  std::variant<StoreProgress, ChunkStored, BlobStored> stored;
  // The kind the worker read from the stored bytes (a chunk or a blob only).
  std::optional<types::AttachKind> sniffed;
  friend bool operator==(const BlobStoreResult&, const BlobStoreResult&) = default;
};

// A file the user attached, sniffed, previewed and stored off the UI thread.
struct PreparedAttachment {
  AttachKey contact{};  // the contact's identity key
  std::string name;
  types::AttachKind kind = types::AttachKind::File;
  std::optional<std::uint32_t> width, height;
  base::Bytes micro;
  std::optional<base::Bytes> preview_blob;
  std::optional<std::filesystem::path> temp_file;  // deleted once taken in
  bool preview_stored = false;
  bool store_preview = false;
  // What the message row carries.
  AttachKey hash{};
  std::uint64_t size = 0;
  std::optional<AttachKey> preview_ref;
  std::optional<AttachKey> head;  // the stored head's hash, when one was stored
};

// A decoded preview, or none when the blob would not load or decode.
struct PreviewResult {
  AttachKey hash{};
  std::optional<types::PreviewPixels> preview;
};

struct ViewerDecodeResult {
  AttachKey hash{};
  std::optional<farnu::RenderedImage> image;  // none: the decode failed
};

// What an attachment's head tells before its blob is here.
struct AttachHead {
  std::string name;
  base::Bytes micro;                // the micro preview
  std::optional<AttachKey> preview;  // the preview blob's hash
  types::AttachKind kind = types::AttachKind::File;
  std::optional<std::uint32_t> width, height;  // the picture's source size, when the head gives it
};
struct HeadResult {
  AttachKey hash{};
  std::optional<AttachHead> head;  // none: the head was held but would not read
};

// The receive jobs of a peer's whole blob, manifest or chunk: opened with the
// wire key, checked, stored, answered on `results`.
struct AttachReceiveJob {
  base::Sender<BlobStoreResult> results;
  std::optional<std::string> name;  // the file name a row gives the hash
  base::Bytes data;
  AttachKey token{}, hash{}, device{};
  network::SocketAddr from;
  base::Secret<32> wire_key;
  std::uint32_t index = 0;  // a chunk's index
  base::Secret<32> vault_seed;
  // A row, a pending fetch or a stored manifest names the hash: only then is
  // anything of it stored.
  bool solicited = false;
};

// Serves a requested blob (or the wanted chunks) back to the requester.
struct AttachServeJob {
  base::Sender<network::status::PtSendRequest> sends;
  std::optional<base::Bytes> want;  // none: the whole blob
  network::SocketAddr from;
  network::wire::FrameSigner signer;
  AttachKey token{}, hash{}, device{};
  base::Secret<32> seal_key;
  bool relay_copy = false;
  base::Secret<32> vault_seed;
  std::int64_t now = 0;     // the frames' creation time (e6 ticks)
  bool to_sibling = false;  // the requester is one of our devices; else a row of its conversation names the hash
};

// Sends a prepared attachment to a friend over the reliable transfer layer.
struct AttachTransferJob {
  base::Secret<32> wire_key;
  network::wire::FrameSigner signer;
  AttachKey device{};  // the friend's device key
  std::vector<AttachKey> relay_keys;
  network::SocketAddr addr;
  std::optional<network::SocketAddr> alt;
  base::Sender<network::status::PtSendRequest> sends;
  AttachKey token{}, hash{};
  std::uint64_t size = 0;
  std::int64_t now = 0;  // the frames' creation time (e6 ticks)
};

// Loads a head (its hash checked) and answers on `results`.
struct HeadLoadJob {
  base::Sender<HeadResult> results;
  AttachKey own_key{};
  AttachKey hash{};
  // Keeps the head's preview document in the vault (none: it is not kept).
  std::optional<base::Secret<32>> vault_seed;
};

// Decodes a blob's preview and answers on `results`, with no preview when the
// blob would not load or decode.
struct PreviewDecodeJob {
  base::Sender<PreviewResult> results;
  AttachKey own_key{};
  AttachKey hash{};
  bool source_is_file = false;
};

}  // namespace qorvat::app
