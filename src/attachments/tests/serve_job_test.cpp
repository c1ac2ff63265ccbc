/*
 * Runs serve_attachment on jobs built by a fixture and checks the outcome it returns, the send
 * requests it queues and the lines it logs. A test stores a blob in device a's vault, serves it to
 * device b, then drains a's send channel and opens the sealed frames with the shared seal key. A
 * blob goes out in one frame or as a manifest followed by chunks, and a want bitmap turns the
 * answer into a resume. The send channel and the log outlive a single job, so the loops empty them
 * between cases. serve_grant is checked alone, without a job.
 */
#include "qorvat/attachments/serve_job.hpp"

#include <gtest/gtest.h>

#include "attach_testing.hpp"
#include "base/format.hpp"
#include "qorvat/attachments/blob_geometry.hpp"
#include "qorvat/attachments/payload_seal.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/blob_store.hpp"

namespace qorvat::attachments {
namespace {

using namespace testing;
namespace wire = network::wire;

const network::SocketAddr kRequester = network::SocketAddr::v4({127, 0, 0, 1}, 40'002);

class ServeAttachment : public AttachJobsTest {
 protected:
  // Builds a job that is granted by default, so a test changes just the field it is about. Without
  // `want` the job answers a first request; with a bitmap it answers a resume. relay_copy is not
  // set here, which leaves the job sending directly only.
  ServeJob job(const Key32& hash, std::optional<base::Bytes> want = std::nullopt) {
    return ServeJob{.services = a.services,
                    .sends = a.sends.first,
                    .want = std::move(want),
                    .reply_to = kRequester,
                    .hash = hash,
                    .vault_seed = a.seed,
                    .seal_key = seal_key,
                    .tok = tok,
                    .signer = a.signer(),
                    .requester = b.device_key(),
                    .now = 7'000'000'000'000,
                    .grant = ServeGrant::conversation_row};
  }
  Key32 store_whole(base::ByteView bytes) {
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this helper
    // has to return the hash.
    EXPECT_TRUE(storage::save_blob_single(*a.services, a.seed.span(), hash_of(bytes), bytes));
    return hash_of(bytes);
  }
  // value() throws when the seal does not open, so a wrong key or damaged data fails the test
  // instead of comparing as empty bytes.
  base::Bytes opened(base::ByteView sealed) { return aead_open(seal_key.span(), sealed).value(); }

  // The chunk frames sent, by index, each checked against `blob`.
  std::vector<std::uint32_t> chunk_indices(const std::vector<PtSendRequest>& sent, base::ByteView blob) {
    std::vector<std::uint32_t> out;
    for (const auto& r : sent) {
      auto c = wire::parse_attach_chunk(r.frame);
      // Frames of another type, such as the manifest, are skipped, so callers can pass everything
      // that was sent and must check the total count themselves.
      if (!c) continue;
      const ChunkSpan span = chunk_span(blob.size(), c->idx);
      // The span comes from the blob's size, so a short last chunk is compared at its real length.
      EXPECT_EQ(opened(c->data), base::Bytes(blob.begin() + span.offset, blob.begin() + span.offset + span.length));
      out.push_back(c->idx);
    }
    return out;
  }
};

TEST_F(ServeAttachment, ASmallBlobGoesWholeToTheRequester) {
  // The second size is exactly 256 KiB and still goes in one frame, while the 600,000 bytes of the
  // next test do not.
  for (std::size_t size : {100u * 1024u, 262'144u}) {
    SCOPED_TRACE(size);
    logging::clear_log();
    const auto blob = unique_bytes(size);
    const Key32 hash = store_whole(blob);
    for (const bool relay : {false, true}) {
      // The job is moved into serve_attachment, so every pass needs a new one.
      ServeJob j = job(hash);
      j.relay_copy = relay;
      EXPECT_EQ(serve_attachment(std::move(j)).outcome, ServeOutcome::served_whole);
      auto sent = take_all(a.sends.second);
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].addr, kRequester);
      EXPECT_FALSE(sent[0].alt);
      EXPECT_EQ(sent[0].recipient_key, b.device_key());
      EXPECT_FALSE(sent[0].tag);
      EXPECT_EQ(sent[0].relay_keys, relay ? std::vector<Key32>{b.device_key()} : std::vector<Key32>{});
      auto frame = wire::parse_attach_blob(sent[0].frame);
      ASSERT_TRUE(frame) << frame.error().text;
      EXPECT_EQ(frame->tok, tok);
      EXPECT_EQ(frame->hash, hash);
      EXPECT_EQ(frame->sender, a.device_key());
      EXPECT_EQ(opened(frame->data), blob);
    }
    // One line for each of the two relay passes: the relay copy changes relay_keys but not the log
    // text.
    EXPECT_EQ(lines("ATTACH:"), (std::vector<std::string>(2, "ATTACH: served blob request")));
    EXPECT_FALSE(storage::load_blob_manifest(*a.services, hash));  // not re-chunked
  }
}

TEST_F(ServeAttachment, ALargeBlobStoredWholeIsChunkedAndServedWithItsManifest) {
  const auto blob = unique_bytes(600'000);
  const Key32 hash = store_whole(blob);
  const ServeReport r = serve_attachment(job(hash));
  EXPECT_EQ(r.outcome, ServeOutcome::served_chunks);
  EXPECT_EQ(r.chunks_sent, 3u);
  auto sent = take_all(a.sends.second);
  // One manifest and three chunks. The manifest comes first, so sent[0] is parsed as such below.
  ASSERT_EQ(sent.size(), 4u);
  auto manifest = wire::parse_attach_manifest(sent[0].frame);
  ASSERT_TRUE(manifest);
  // The manifest travels sealed like the chunk data and has to be opened before it can be read.
  auto m = read_peer_manifest(opened(manifest->data));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->total_size, 600'000u);
  EXPECT_EQ(m->chunk_hashes.size(), 3u);
  // The manifest always names the requester for the relay; the chunks only with a relay copy.
  EXPECT_EQ(sent[0].relay_keys, std::vector<Key32>{b.device_key()});
  EXPECT_TRUE(sent[1].relay_keys.empty());
  EXPECT_EQ(chunk_indices(sent, blob), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(lines("ATTACH:"), (std::vector<std::string>{
                                  "ATTACH: chunked a 600000 byte whole blob for serving",
                                  "ATTACH: served chunked request \xE2\x80\x94 3 of 3 chunk(s) + manifest (direct only)"}));
  // Chunking for serving must leave the stored blob readable and unchanged under the same hash.
  EXPECT_EQ(storage::load_blob_verified(*a.services, a.seed.span(), hash), blob);
}

TEST_F(ServeAttachment, AResumeSendsOnlyTheWantedChunksThatFitTheManifest) {
  // Ten chunks, the last one 7 bytes short, so chunk 9 also covers the partial length.
  const auto blob = unique_bytes(10 * kChunkSize - 7);
  const Key32 hash = hash_of(blob);
  // save_blob leaves the blob ready to serve in chunks: the exact log check below would fail if a
  // chunking line came first.
  ASSERT_TRUE(storage::save_blob(*a.services, a.seed.span(), hash, blob));
  struct Case {
    base::Bytes want;
    std::vector<std::uint32_t> chunks;
  };
  // Bit n of byte k asks for chunk 8k + n, lowest bit first. {0x09, 0x02} has bits 0 and 3 of byte
  // 0 and bit 1 of byte 1, giving chunks 0, 3 and 9. A bitmap that ends early asks for nothing
  // past its end, so {0xFF} leaves out 8 and 9. The last case sets only bits 10 to 31, beyond the
  // final index 9, and sends nothing.
  for (const Case& c : {Case{{0x02}, {1}}, Case{{0x09, 0x02}, {0, 3, 9}}, Case{{0xFF}, {0, 1, 2, 3, 4, 5, 6, 7}},
                        Case{{0x00, 0xFC, 0xFF, 0xFF}, {}}}) {
    logging::clear_log();
    ServeJob j = job(hash, c.want);
    j.relay_copy = true;
    const ServeReport r = serve_attachment(std::move(j));
    auto sent = take_all(a.sends.second);
    EXPECT_EQ(chunk_indices(sent, blob), c.chunks);
    EXPECT_EQ(sent.size(), c.chunks.size());  // no manifest on a resume
    for (const auto& s : sent) EXPECT_EQ(s.relay_keys, std::vector<Key32>{b.device_key()});
    EXPECT_EQ(r.chunks_sent, c.chunks.size());
    // A resume that matches no chunk is still logged, as 0 of 10.
    EXPECT_EQ(lines("ATTACH:"),
              std::vector<std::string>{base::format(
                  "ATTACH: served chunked request \xE2\x80\x94 {} of 10 chunk(s) (resume) (direct + relay copy)",
                  c.chunks.size())});
  }
}

TEST_F(ServeAttachment, NothingGoesToADeviceWithoutARightOrForABlobNotHeld) {
  const Key32 hash = store_whole(unique_bytes(1000));
  // This blob is held, so the grant alone causes the refusal. The second job is granted but asks
  // for a hash that was never stored.
  ServeJob refused = job(hash);
  refused.grant = ServeGrant::refused;
  EXPECT_EQ(serve_attachment(std::move(refused)).outcome, ServeOutcome::refused);
  EXPECT_EQ(serve_attachment(job(hash_of(unique_bytes(10)))).outcome, ServeOutcome::not_held);
  EXPECT_TRUE(take_all(a.sends.second).empty());
  EXPECT_EQ(lines("ATTACH:"),
            (std::vector<std::string>{
                "ATTACH: request for a blob the requester has no right to \xE2\x80\x94 refused",
                "ATTACH: requested blob not held here"}));
}

TEST_F(ServeAttachment, TheGrantGoesToSiblingsAndToParticipantsOfARowNamingTheBlob) {
  // The first argument marks a sibling and decides alone. Otherwise both the second, the requester
  // taking part in the conversation, and the third, a row there naming the blob, must be true.
  EXPECT_EQ(serve_grant(true, false, false), ServeGrant::sibling);
  EXPECT_EQ(serve_grant(true, true, true), ServeGrant::sibling);
  EXPECT_EQ(serve_grant(false, true, true), ServeGrant::conversation_row);
  EXPECT_EQ(serve_grant(false, true, false), ServeGrant::refused);  // only another conversation names it
  EXPECT_EQ(serve_grant(false, false, true), ServeGrant::refused);  // the requester is not in this one
}

}  // namespace
}  // namespace qorvat::attachments
