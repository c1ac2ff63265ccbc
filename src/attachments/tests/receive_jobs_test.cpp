/*
 * Feeds sealed blobs, manifests and chunks to the receiving jobs of device b as if device a had
 * sent them. Each test checks the returned outcome, the report queued for the rest of the program,
 * the log line and what is left in storage. Chunks may arrive before or after their manifest;
 * whichever piece completes the set triggers the check of the whole blob. Reports and log lines
 * pile up until they are taken or cleared, so the tests drain them between steps.
 */
#include "qorvat/attachments/receive_jobs.hpp"

#include <gtest/gtest.h>

#include "attach_testing.hpp"
#include "qorvat/attachments/blob_geometry.hpp"
#include "qorvat/attachments/payload_seal.hpp"
#include "qorvat/storage/blob_store.hpp"

namespace qorvat::attachments {
namespace {

using namespace testing;

const network::SocketAddr kSender = network::SocketAddr::v4({127, 0, 0, 1}, 40'001);
// The eight signature bytes of a PNG. A blob that starts with them is reported as an image.
constexpr std::string_view kPng = "\x89PNG\r\n\x1A\n";
constexpr std::uint8_t kImage = static_cast<std::uint8_t>(types::AttachKind::Image);
// The tail shared by the log lines for a blob or chunk that does not open. Manifests have a line
// of their own.
const std::string kSealFailure = "decrypt failed under both XChaCha and legacy ChaCha formats";

// Device b lands what device a sends.
class ReceiveAttachment : public AttachJobsTest {
 protected:
  // Builds a job that passes by default: it is solicited and uses the right keys. Tests then spoil
  // one thing at a time. The index matters for chunks alone.
  ReceiveJob job(const Key32& hash, base::Bytes sealed, std::uint32_t idx = 0) {
    return ReceiveJob{.services = b.services,
                      .reports = b.reports.first,
                      .data = std::move(sealed),
                      .name = "photo.png",
                      .from = kSender,
                      .seal_key = seal_key,
                      .vault_seed = b.seed,
                      .hash = hash,
                      .tok = tok,
                      .sender = a.device_key(),
                      .idx = idx,
                      .solicited = true};
  }
  base::Bytes sealed(base::ByteView plain) { return aead_seal(seal_key.span(), plain).value(); }
  // Takes the queued reports out, so each call sees just those added since the last one.
  std::vector<AttachStoredReport> reports() { return take_all(b.reports.second); }
  // Fills in what is the same in every report. Fields that a test leaves alone keep their
  // defaults, and the comparison covers them as well.
  AttachStoredReport expected_report() const {
    AttachStoredReport r;
    r.tok = tok;
    r.sender = a.device_key();
    r.from = kSender;
    return r;
  }

  // A blob of `size` bytes starting as a PNG, its manifest, and each chunk's bytes.
  struct Chunked {
    base::Bytes blob;
    BlobManifest manifest;
    std::vector<base::Bytes> chunks;
  };
  // Cuts the blob as the sender would. For 600,000 bytes that is three chunks, of 262,144, 262,144
  // and 75,712 bytes, each with its own hash in the manifest.
  static Chunked chunked(std::size_t size) {
    Chunked c{unique_bytes(size, kPng), {}, {}};
    c.manifest.total_size = size;
    c.manifest.chunk_size = kChunkSize;
    for (std::uint64_t i = 0; i < chunk_count(size); ++i) {
      const ChunkSpan s = chunk_span(size, i);
      c.chunks.emplace_back(c.blob.begin() + s.offset, c.blob.begin() + s.offset + s.length);
      c.manifest.chunk_hashes.push_back(hash_of(c.chunks.back()));
    }
    return c;
  }
};

TEST_F(ReceiveAttachment, AWholeBlobIsOpenedCheckedStoredAndReportedWithItsKind) {
  // The second size is exactly one chunk, the largest blob that may still arrive whole.
  for (const std::size_t size : {100u * 1024u, 262'144u}) {
    SCOPED_TRACE(size);
    const auto blob = unique_bytes(size, kPng);
    const Key32 hash = hash_of(blob);
    EXPECT_EQ(receive_attach_blob(job(hash, sealed(blob))), ReceiveOutcome::stored);
    // Reading back through the verified load shows that the stored bytes can be opened and still
    // match their hash.
    EXPECT_EQ(storage::load_blob_verified(*b.services, b.seed.span(), hash), blob);
    AttachStoredReport want = expected_report();
    want.hash = hash;
    want.size = size;
    want.state = StoredState::whole;
    want.kind = kImage;
    EXPECT_EQ(reports(), std::vector<AttachStoredReport>{want});
  }
}

TEST_F(ReceiveAttachment, WholeBlobsThatFailACheckAreDroppedUnstored) {
  const auto blob = unique_bytes(1000);
  // 300 KiB is 307,200 bytes, more than the 262,144 of one chunk.
  const auto big = unique_bytes(300 * 1024);
  const std::array<std::uint8_t, 32> other_key = filled(0x99);
  struct Case {
    const char* what;
    ReceiveJob job;
    ReceiveOutcome outcome;
    std::string line;
  };
  // This job would be stored if the flag below were left alone, so the flag is what decides its
  // case.
  ReceiveJob unsolicited = job(hash_of(blob), sealed(blob));
  unsolicited.solicited = false;
  // Each case breaks one rule and keeps the others. The 300 KiB blob, for one, opens and matches
  // its hash, so its size is the reason it is refused.
  Case cases[] = {
      {"sealed under another key", job(hash_of(blob), aead_seal(other_key, blob).value()), ReceiveOutcome::open_failed,
       "ATTACH: blob seal open failed: " + kSealFailure},
      {"another blob's bytes", job(hash_of(big), sealed(blob)), ReceiveOutcome::hash_mismatch,
       "ATTACH: blob hash mismatch \xE2\x80\x94 dropped"},
      {"300 KiB whole", job(hash_of(big), sealed(big)), ReceiveOutcome::too_large,
       "ATTACH: whole blob larger than a chunk \xE2\x80\x94 dropped"},
      {"nobody asked", std::move(unsolicited), ReceiveOutcome::unsolicited,
       "ATTACH: blob nobody here asked for \xE2\x80\x94 dropped"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    // The hash is copied out before the job is moved away, as the storage check below still needs
    // it.
    const Key32 hash = c.job.hash;
    EXPECT_EQ(receive_attach_blob(std::move(c.job)), c.outcome);
    EXPECT_EQ(lines("ATTACH:"), std::vector<std::string>{c.line});
    EXPECT_FALSE(storage::read_whole_blob(*b.services, hash));
    EXPECT_TRUE(reports().empty());
  }
}

TEST_F(ReceiveAttachment, AManifestThenItsChunksEndInACompleteReport) {
  const Chunked c = chunked(600'000);
  const Key32 hash = hash_of(c.blob);
  EXPECT_EQ(receive_attach_manifest(job(hash, sealed(manifest_bytes(c.manifest)))), ReceiveOutcome::stored);
  AttachStoredReport progress = expected_report();
  progress.hash = hash;
  // The manifest's report speaks for the blob as a whole: it gives 0 of 3 chunks held and leaves
  // the size at its default.
  progress.state = StoredState::whole;
  progress.held = std::pair<std::uint32_t, std::uint32_t>{0, 3};
  EXPECT_EQ(reports(), std::vector<AttachStoredReport>{progress});
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(receive_attach_chunk(job(hash, sealed(c.chunks[i]), i)), ReceiveOutcome::stored);
    AttachStoredReport r = expected_report();
    r.hash = hash;
    // A chunk's report carries that chunk's own size, so the last one says 75,712 and not 600,000,
    // even though it announces completion.
    r.size = c.chunks[i].size();
    r.index = i;
    r.count = 3;
    r.state = i == 2 ? StoredState::complete : StoredState::chunk;
    // The kind is read from the first bytes, which only chunk 0 holds. The other chunks have the
    // same file name and are still reported as unknown.
    r.kind = i == 0 ? kImage : kKindUnknown;
    EXPECT_EQ(reports(), std::vector<AttachStoredReport>{r}) << i;
  }
  // The load joins the three chunks and checks the result against the blob's hash.
  EXPECT_EQ(storage::load_blob_verified(*b.services, b.seed.span(), hash), c.blob);
  EXPECT_EQ(storage::blob_state(*b.services, hash), storage::kBlobPresent);
  // Chunks that arrive in the normal way log nothing, so the manifest's line stands alone.
  EXPECT_EQ(lines("ATTACH:"),
            std::vector<std::string>{"ATTACH: manifest stored \xE2\x80\x94 3 chunk(s), 600000 bytes, 0 already held"});
}

TEST_F(ReceiveAttachment, ChunksBeforeTheirManifestCountAsHeld) {
  const Chunked c = chunked(600'000);
  const Key32 hash = hash_of(c.blob);
  // The order is mixed on purpose. An early chunk is kept under the hash of its own bytes, so its
  // index is not needed to find it again.
  for (std::uint32_t i : {2u, 0u, 1u}) {
    EXPECT_EQ(receive_attach_chunk(job(hash, sealed(c.chunks[i]), i)), ReceiveOutcome::stored_early);
  }
  // Until the manifest is known there is no count to report progress against, so early chunks stay
  // silent.
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(receive_attach_manifest(job(hash, sealed(manifest_bytes(c.manifest)))), ReceiveOutcome::stored);
  AttachStoredReport r = expected_report();
  // The manifest completes the blob, so a single complete report replaces the progress one. It
  // carries the total size, the last index, 2, and the kind taken from the chunk already held.
  r.hash = hash;
  r.size = 600'000;
  r.index = 2;
  r.count = 3;
  r.state = StoredState::complete;
  r.kind = kImage;
  EXPECT_EQ(reports(), std::vector<AttachStoredReport>{r});
  EXPECT_EQ(lines("ATTACH:"),
            (std::vector<std::string>{
                "ATTACH: chunk 2 before its manifest \xE2\x80\x94 stored at its own hash, the manifest will find it",
                "ATTACH: chunk 0 before its manifest \xE2\x80\x94 stored at its own hash, the manifest will find it",
                "ATTACH: chunk 1 before its manifest \xE2\x80\x94 stored at its own hash, the manifest will find it",
                "ATTACH: manifest stored \xE2\x80\x94 3 chunk(s), 600000 bytes, 3 already held"}));
  EXPECT_EQ(storage::load_blob_verified(*b.services, b.seed.span(), hash), c.blob);
}

TEST_F(ReceiveAttachment, ChunksThatFailACheckAreDroppedUnstored) {
  const Chunked c = chunked(600'000);
  const Key32 hash = hash_of(c.blob);
  // One byte over a chunk, so 262,145 bytes.
  const auto oversized = unique_bytes(kChunkSize + 1);
  ReceiveJob unsolicited = job(hash, sealed(c.chunks[0]), 0);
  unsolicited.solicited = false;
  struct Case {
    const char* what;
    ReceiveJob job;
    ReceiveOutcome outcome;
    std::string line;
  };
  // Before the manifest.
  Case early[] = {
      {"an early chunk nobody asked for", std::move(unsolicited), ReceiveOutcome::unsolicited,
       "ATTACH: early chunk for a blob nobody here asked for \xE2\x80\x94 dropped"},
      {"262,145 bytes early", job(hash, sealed(oversized), 1), ReceiveOutcome::too_large,
       "ATTACH: early chunk larger than a chunk \xE2\x80\x94 dropped"},
      {"an early chunk under another key", job(hash, aead_seal(filled(0x98), c.chunks[0]).value(), 0),
       ReceiveOutcome::open_failed, "ATTACH: early chunk seal open failed: " + kSealFailure},
  };
  // Without a manifest there is no hash to compare with, so what can be checked is the request,
  // the size and the seal.
  for (Case& e : early) {
    SCOPED_TRACE(e.what);
    logging::clear_log();
    EXPECT_EQ(receive_attach_chunk(std::move(e.job)), e.outcome);
    EXPECT_EQ(lines("ATTACH:"), std::vector<std::string>{e.line});
  }
  // Early chunks are stored at their own hash, so these two lookups would find one that had
  // slipped through.
  EXPECT_FALSE(storage::read_whole_blob(*b.services, c.manifest.chunk_hashes[0]));
  EXPECT_FALSE(storage::read_whole_blob(*b.services, hash_of(oversized)));

  // The manifest is accepted here, so the next cases take the other path. Its progress report is
  // thrown away so that the last check can expect none.
  ASSERT_EQ(receive_attach_manifest(job(hash, sealed(manifest_bytes(c.manifest)))), ReceiveOutcome::stored);
  (void)reports();
  // With the manifest known, each chunk is held to the hash listed at its index. That is why the
  // oversized chunk is now a hash mismatch and not too large, and why chunk 0's good bytes fail as
  // chunk 1. Three chunks have the indices 0 to 2, so 3 is out of range.
  Case after[] = {
      {"an index past the manifest", job(hash, sealed(c.chunks[0]), 3), ReceiveOutcome::index_beyond,
       "ATTACH: chunk index beyond the manifest \xE2\x80\x94 dropped"},
      {"262,145 bytes after the manifest", job(hash, sealed(oversized), 1), ReceiveOutcome::hash_mismatch,
       "ATTACH: chunk hash mismatch against the manifest \xE2\x80\x94 dropped"},
      {"chunk 0's bytes as chunk 1", job(hash, sealed(c.chunks[0]), 1), ReceiveOutcome::hash_mismatch,
       "ATTACH: chunk hash mismatch against the manifest \xE2\x80\x94 dropped"},
      {"a chunk under another key", job(hash, aead_seal(filled(0x98), c.chunks[1]).value(), 1),
       ReceiveOutcome::open_failed, "ATTACH: chunk seal open failed: " + kSealFailure},
  };
  for (Case& e : after) {
    SCOPED_TRACE(e.what);
    logging::clear_log();
    EXPECT_EQ(receive_attach_chunk(std::move(e.job)), e.outcome);
    EXPECT_EQ(lines("ATTACH:"), std::vector<std::string>{e.line});
  }
  // The manifest survives the refusals, with none of its chunks marked as held.
  EXPECT_EQ(storage::held_chunks_of_manifest(*b.services, hash), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(reports().empty());
}

// A manifest whose chunks are sound but do not make the blob it names: once
// every chunk is here the blob fails its own hash, and all of it goes, so that
// it is fetched again instead of shown as held.
TEST_F(ReceiveAttachment, ChunksThatDoNotMakeTheirBlobAreRemovedAtTheEnd) {
  const Chunked c = chunked(600'000);
  // The hash of unrelated bytes of the same length. Each chunk still matches the manifest, so
  // nothing can be noticed before the last one is in.
  const Key32 claimed = hash_of(unique_bytes(600'000));
  ASSERT_EQ(receive_attach_manifest(job(claimed, sealed(manifest_bytes(c.manifest)))), ReceiveOutcome::stored);
  EXPECT_EQ(receive_attach_chunk(job(claimed, sealed(c.chunks[0]), 0)), ReceiveOutcome::stored);
  EXPECT_EQ(receive_attach_chunk(job(claimed, sealed(c.chunks[1]), 1)), ReceiveOutcome::stored);
  EXPECT_EQ(reports().size(), 3u);  // the manifest's progress and two chunks
  logging::clear_log();
  // The third chunk is sound by itself, but it completes the set, so the whole blob is hashed and
  // the mismatch is returned in place of "stored".
  EXPECT_EQ(receive_attach_chunk(job(claimed, sealed(c.chunks[2]), 2)), ReceiveOutcome::hash_mismatch);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(lines("ATTACH:"), std::vector<std::string>{
                                  "ATTACH: chunked blob does not hash to its name \xE2\x80\x94 dropped, to be fetched again"});
  // The manifest, the chunk that has just arrived and the blob's recorded state must all be gone,
  // or the blob would count as held and not be asked for again.
  EXPECT_FALSE(storage::load_blob_manifest(*b.services, claimed));
  EXPECT_FALSE(storage::read_whole_blob(*b.services, c.manifest.chunk_hashes[2]));
  EXPECT_EQ(storage::probe_blob_state(*b.services, claimed), storage::kBlobAbsent);

  // The same when every chunk came first and the manifest completes it.
  for (std::uint32_t i = 0; i < 3; ++i) {
    // Being stored early once more also shows that the first manifest no longer exists.
    ASSERT_EQ(receive_attach_chunk(job(claimed, sealed(c.chunks[i]), i)), ReceiveOutcome::stored_early);
  }
  // Here the manifest is the completing piece, so it runs the same final check and is removed
  // along with the failure.
  EXPECT_EQ(receive_attach_manifest(job(claimed, sealed(manifest_bytes(c.manifest)))), ReceiveOutcome::hash_mismatch);
  EXPECT_TRUE(reports().empty());
  EXPECT_FALSE(storage::load_blob_manifest(*b.services, claimed));
}

TEST_F(ReceiveAttachment, ManifestsOutOfBoundsMalformedOrUnaskedAreDropped) {
  const Chunked c = chunked(600'000);
  const Key32 hash = hash_of(c.blob);
  // Chunks of 131,072 bytes need five for 600,000 bytes, so the list is lengthened to five. The
  // count then fits the size, and the chunk size alone is out of bounds.
  BlobManifest half = c.manifest;
  half.chunk_size = kChunkSize / 2;
  half.chunk_hashes.resize(5, c.manifest.chunk_hashes[0]);
  // 256 MiB is exactly 1024 chunks, so one byte more needs 1025. The geometry agrees with itself
  // and only the total is too big.
  BlobManifest huge;
  huge.total_size = kMaxBlobTotal + 1;
  huge.chunk_size = kChunkSize;
  huge.chunk_hashes.resize(1025);
  // The count is altered in the encoded bytes and sealed afterwards. The seal therefore opens, and
  // it is the decoding that fails, because the count no longer agrees with the hashes that follow.
  base::Bytes wrong_count = manifest_bytes(c.manifest);
  wrong_count[12] = 2;
  ReceiveJob unsolicited = job(hash, sealed(manifest_bytes(c.manifest)));
  unsolicited.solicited = false;
  const std::string refused = "ATTACH: manifest refused \xE2\x80\x94 size or chunk geometry out of bounds";
  // A seal that does not open and a manifest that does not decode share this log line; the outcome
  // tells them apart.
  const std::string undecoded = "ATTACH: manifest seal open / decode failed \xE2\x80\x94 dropped";
  struct Case {
    const char* what;
    ReceiveJob job;
    ReceiveOutcome outcome;
    std::string line;
  };
  Case cases[] = {
      {"half-size chunks", job(hash, sealed(manifest_bytes(half))), ReceiveOutcome::out_of_bounds, refused},
      {"past 256 MiB", job(hash, sealed(manifest_bytes(huge))), ReceiveOutcome::out_of_bounds, refused},
      {"a wrong count", job(hash, sealed(wrong_count)), ReceiveOutcome::malformed, undecoded},
      {"another key", job(hash, aead_seal(filled(0x98), manifest_bytes(c.manifest)).value()),
       ReceiveOutcome::open_failed, undecoded},
      {"nobody asked", std::move(unsolicited), ReceiveOutcome::unsolicited,
       "ATTACH: manifest for a blob nobody here asked for \xE2\x80\x94 dropped"},
  };
  for (Case& e : cases) {
    SCOPED_TRACE(e.what);
    logging::clear_log();
    EXPECT_EQ(receive_attach_manifest(std::move(e.job)), e.outcome);
    EXPECT_EQ(lines("ATTACH:"), std::vector<std::string>{e.line});
    // Every case is sent under the same hash, so a manifest stored by mistake would show here
    // whichever case it came from.
    EXPECT_FALSE(storage::load_blob_manifest(*b.services, hash));
  }
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace qorvat::attachments
