// One blob from the device that holds it to the device that asks, through the
// frames as the wire carries them: the ask, the answer, a chunk lost on the way
// and the resume that fetches only that chunk.

#include <gtest/gtest.h>

#include "attach_testing.hpp"
#include "qorvat/attachments/blob_geometry.hpp"
#include "qorvat/attachments/receive_jobs.hpp"
#include "qorvat/attachments/serve_job.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/types/attach_kind.hpp"

namespace qorvat::attachments {
namespace {

using namespace testing;
namespace wire = network::wire;

const network::SocketAddr kAddrA = network::SocketAddr::v4({127, 0, 0, 1}, 40'011);
const network::SocketAddr kAddrB = network::SocketAddr::v4({127, 0, 0, 1}, 40'022);
constexpr std::int64_t kNow = 7'000'000'000'000;

class TransferRoundTrip : public AttachJobsTest {
 protected:
  // Device b asks device a for `hash`, as request_attachment would: with the
  // chunks it lacks when it holds the manifest.
  base::Bytes ask(const Key32& hash) {
    std::optional<base::Bytes> want;
    if (auto held = storage::held_chunks_of_manifest(*b.services, hash)) want = want_bitmap(*held);
    return wire::build_attach_req(tok, hash, want, kNow, b.signer()).value();
  }

  // Device a takes the ask in and serves it; what it sent.
  std::vector<PtSendRequest> answer(base::ByteView request) {
    auto req = wire::parse_attach_req(request);
    EXPECT_TRUE(req) << req.error().text;
    serve_attachment(ServeJob{.services = a.services,
                              .sends = a.sends.first,
                              .want = req->want,
                              .reply_to = kAddrB,
                              .hash = req->hash,
                              .vault_seed = a.seed,
                              .seal_key = seal_key,
                              .tok = req->tok,
                              .signer = a.signer(),
                              .requester = req->sender,
                              .now = kNow,
                              .grant = ServeGrant::conversation_row});
    return take_all(a.sends.second);
  }

  // Device b lands one frame; the outcome.
  ReceiveOutcome land(const PtSendRequest& sent) {
    EXPECT_EQ(sent.recipient_key, b.device_key());
    auto job = [&](const wire::Key32& hash, base::Bytes data, std::uint32_t idx, const wire::Key32& sender) {
      return ReceiveJob{.services = b.services,
                        .reports = b.reports.first,
                        .data = std::move(data),
                        .name = "clip.bin",
                        .from = kAddrA,
                        .seal_key = seal_key,
                        .vault_seed = b.seed,
                        .hash = hash,
                        .tok = tok,
                        .sender = sender,
                        .idx = idx,
                        .solicited = true};
    };
    if (auto f = wire::parse_attach_manifest(sent.frame)) {
      return receive_attach_manifest(job(f->hash, std::move(f->data), 0, f->sender));
    }
    if (auto f = wire::parse_attach_chunk(sent.frame)) {
      return receive_attach_chunk(job(f->hash, std::move(f->data), f->idx, f->sender));
    }
    auto f = wire::parse_attach_blob(sent.frame);
    EXPECT_TRUE(f);
    return receive_attach_blob(job(f->hash, std::move(f->data), 0, f->sender));
  }
};

TEST_F(TransferRoundTrip, ALostChunkIsAskedForAgainAloneAndTheBlobCompletes) {
  const auto blob = unique_bytes(600'000);
  const Key32 hash = hash_of(blob);
  ASSERT_TRUE(storage::save_blob_single(*a.services, a.seed.span(), hash, blob));

  auto first = answer(ask(hash));
  ASSERT_EQ(first.size(), 4u);  // the manifest and three chunks
  // Device a cut the blob into chunks and marked it complete in the chunked
  // set, which is one per process: two devices in one test share it, two
  // programs never do.
  storage::set_blob_chunked(hash, false);
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (i == 2) continue;  // chunk 1 is lost in flight
    EXPECT_EQ(land(first[i]), ReceiveOutcome::stored) << i;
  }
  auto reports = take_all(b.reports.second);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports.back().state, StoredState::chunk);
  EXPECT_FALSE(storage::blob_fully_held(*b.services, hash));

  const base::Bytes resume = ask(hash);
  EXPECT_EQ(wire::parse_attach_req(resume)->want, (base::Bytes{0x02}));
  auto second = answer(resume);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(wire::parse_attach_chunk(second[0].frame)->idx, 1u);
  EXPECT_EQ(land(second[0]), ReceiveOutcome::stored);
  reports = take_all(b.reports.second);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].state, StoredState::complete);
  EXPECT_EQ(storage::load_blob_verified(*b.services, b.seed.span(), hash), blob);
  EXPECT_EQ(lines("ATTACH: served"),
            (std::vector<std::string>{
                "ATTACH: served chunked request \xE2\x80\x94 3 of 3 chunk(s) + manifest (direct only)",
                "ATTACH: served chunked request \xE2\x80\x94 1 of 3 chunk(s) (resume) (direct only)"}));
  // Once whole, an ask carries no bitmap.
  EXPECT_FALSE(wire::parse_attach_req(ask(hash))->want);
}

TEST_F(TransferRoundTrip, ASmallBlobArrivesWholeInOneFrame) {
  const auto blob = unique_bytes(100 * 1024, "GIF89a");
  const Key32 hash = hash_of(blob);
  ASSERT_TRUE(storage::save_blob(*a.services, a.seed.span(), hash, blob));
  auto sent = answer(ask(hash));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(land(sent[0]), ReceiveOutcome::stored);
  auto reports = take_all(b.reports.second);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].state, StoredState::whole);
  EXPECT_EQ(reports[0].size, blob.size());
  EXPECT_EQ(reports[0].kind, static_cast<std::uint8_t>(types::AttachKind::Image));
  EXPECT_EQ(reports[0].sender, a.device_key());
  EXPECT_EQ(storage::load_blob_verified(*b.services, b.seed.span(), hash), blob);
}

}  // namespace
}  // namespace qorvat::attachments
