/*
 * Checks how a stored blob leaves for a friend's device: the push jobs read it from device a's
 * storage, seal it and queue frames that the test takes from the send channel. A small blob goes
 * as one frame, a chunked one as its manifest followed by the chunks still held. The frames are
 * parsed and opened with the shared seal key, so the comparison is with the original bytes. Log
 * lines are compared too, which is why the log is cleared between two pushes in one test.
 */
#include "qorvat/attachments/push_jobs.hpp"

#include <gtest/gtest.h>

#include "attach_testing.hpp"
#include "qorvat/attachments/blob_geometry.hpp"
#include "qorvat/attachments/payload_seal.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/blob_keys.hpp"
#include "qorvat/storage/blob_store.hpp"

namespace qorvat::attachments {
namespace {

using namespace testing;
namespace wire = network::wire;

class PushAttachment : public AttachJobsTest {
 protected:
  // Frames go to device a's own send channel, which the tests drain through the other end of the
  // same pair.
  PushTarget target(const Key32& hash) {
    return PushTarget{.sends = a.sends.first,
                      .route = route,
                      .seal_key = seal_key,
                      .tok = tok,
                      .hash = hash,
                      .signer = a.signer(),
                      .now = 7'000'000'000'000};
  }
  // Data that does not open under the seal key makes value() throw, so a frame sealed wrongly
  // fails the test here.
  base::Bytes opened(base::ByteView sealed) { return aead_open(seal_key.span(), sealed).value(); }

  // The two addresses differ in family, so a mix-up of primary and alternate shows in the
  // comparisons.
  const DeviceRoute route{network::SocketAddr::v4({192, 168, 5, 20}, 4383),
                          network::SocketAddr::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 4383),
                          b.device_key(), {b.device_key(), filled(0xB2)}};
};

TEST_F(PushAttachment, AWholeBlobGoesAsOneTaggedFrameAlongTheRoute) {
  const auto blob = unique_bytes(100 * 1024);
  const Key32 hash = hash_of(blob);
  // The blob has to be in device a's storage first, since the job is given just its hash. 100 KiB
  // is less than one chunk, so it fits in a single frame.
  ASSERT_TRUE(storage::save_blob(*a.services, a.seed.span(), hash, blob));
  EXPECT_EQ(push_whole_blob({a.services, a.seed, target(hash)}).outcome, PushOutcome::sent);
  auto sent = take_all(a.sends.second);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].addr, *route.primary);
  EXPECT_EQ(sent[0].alt, route.alternate);
  EXPECT_EQ(sent[0].recipient_key, b.device_key());
  EXPECT_EQ(sent[0].relay_keys, route.relay_keys);
  // The tag is the hash of the blob in the clear, not of the sealed data.
  EXPECT_EQ(sent[0].tag, hash);
  auto frame = wire::parse_attach_blob(sent[0].frame);
  ASSERT_TRUE(frame);
  EXPECT_EQ(opened(frame->data), blob);
  EXPECT_EQ(lines("attach:"), std::vector<std::string>{"attach: blob dispatched over PT"});

  logging::clear_log();
  // These bytes were never saved, so the job finds nothing under their hash and queues no frame.
  EXPECT_EQ(push_whole_blob({a.services, a.seed, target(hash_of(unique_bytes(5)))}).outcome, PushOutcome::missing);
  EXPECT_TRUE(take_all(a.sends.second).empty());
  EXPECT_EQ(lines("attach:"), std::vector<std::string>{"attach: blob missing locally \xE2\x80\x94 nothing to push"});
}

TEST_F(PushAttachment, AChunkedBlobGoesAsItsManifestThenEveryChunkHeldHere) {
  const auto blob = unique_bytes(3 * kChunkSize + 100);
  // 3 * 262,144 + 100 = 786,532 bytes make four chunks, the last of just 100 bytes.
  const Key32 hash = hash_of(blob);
  auto manifest = storage::save_blob(*a.services, a.seed.span(), hash, blob);
  // The outer value says that the save worked, the inner one that the blob was cut into chunks and
  // so has a manifest.
  ASSERT_TRUE(manifest && *manifest);
  // Chunk 2 is gone from this device: it is skipped, the friend will ask for it.
  auto chunk_key = storage::blob_vault_key(*a.services, (*manifest)->chunk_hashes[2]);
  // Each chunk is a vault entry of its own, under a key derived from its hash, so one can be
  // removed while the manifest and the others stay.
  ASSERT_TRUE(chunk_key && a.handle.vault->delete_entry(*chunk_key));

  const PushReport r = dispatch_manifest_and_chunks({a.services, **manifest, target(hash)});
  // A missing chunk does not turn the push into a failure; it just lowers the number sent.
  EXPECT_EQ(r.outcome, PushOutcome::sent);
  EXPECT_EQ(r.chunks_sent, 3u);
  auto sent = take_all(a.sends.second);
  // One manifest and three chunks. The manifest has to come first, so that the receiver can place
  // what follows.
  ASSERT_EQ(sent.size(), 4u);
  auto m = wire::parse_attach_manifest(sent[0].frame);
  ASSERT_TRUE(m);
  EXPECT_EQ(read_peer_manifest(opened(m->data)), **manifest);
  // Unlike the chunks, the manifest frame carries no tag.
  EXPECT_FALSE(sent[0].tag);
  std::vector<std::uint32_t> indices;
  for (std::size_t i = 1; i < sent.size(); ++i) {
    auto c = wire::parse_attach_chunk(sent[i].frame);
    ASSERT_TRUE(c);
    // The position comes from the index inside the frame, not from the order of arrival. Index 3
    // starts at 786,432 and has 100 bytes.
    const ChunkSpan s = chunk_span(blob.size(), c->idx);
    EXPECT_EQ(opened(c->data), base::Bytes(blob.begin() + s.offset, blob.begin() + s.offset + s.length));
    EXPECT_EQ(sent[i].tag, hash);
    EXPECT_EQ(sent[i].relay_keys, route.relay_keys);
    indices.push_back(c->idx);
  }
  EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, 3}));
  EXPECT_EQ(lines("attach:"), (std::vector<std::string>{"attach: chunk 2 missing locally \xE2\x80\x94 skipped",
                                                        "attach: manifest + 3 of 4 chunk(s) dispatched over PT"}));
}

TEST_F(PushAttachment, WithoutAPrimaryAddressTheAlternateCarriesTheFrame) {
  // A separate channel lets the test destroy the receiver later without touching the fixture's.
  auto [tx, rx] = base::channel<PtSendRequest>();
  DeviceRoute alt_only = route;
  alt_only.primary.reset();
  ASSERT_TRUE(send_pt_frame(tx, alt_only, base::Bytes{1}, std::nullopt));
  auto sent = take_all(rx);
  ASSERT_EQ(sent.size(), 1u);
  // The alternate moves into the main address field and is not repeated as a second choice.
  EXPECT_EQ(sent[0].addr, *route.alternate);
  EXPECT_FALSE(sent[0].alt);
  // The network thread has gone: the frame is dropped, and said so.
  { auto gone = std::move(rx); }
  // The full route is used here, so the closed channel is the sole reason for the failure.
  EXPECT_FALSE(send_pt_frame(tx, route, base::Bytes{1}, std::nullopt));
}

}  // namespace
}  // namespace qorvat::attachments
