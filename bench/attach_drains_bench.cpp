// The attachment frames with their job posts, the image wants of a drawn
// screen whose previews are all decoded or decoding, and one head applied over
// a long conversation.

#include <benchmark/benchmark.h>

#include "base/testing/bytes.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/attachments/attach_drains.hpp"
#include "qorvat/ui/qorvat_app/status/attach_screen_drains.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

namespace ns = qorvat::network::status;
namespace ui = qorvat::ui;
using Id = std::array<std::uint8_t, 32>;

using base::testing::filled;

// Fixture with one contact and one friendship in the app. Frames built from it carry that
// friendship's token, and 0xF1, the contact's pubkey, as their signer.
struct AttachBench {
  AttachBench() {
    app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
    app->worker_channels.emplace();
    // The senders go to the app; the receiving ends move into a member, since as locals they would
    // be destroyed when the constructor returns.
    auto [senders, receivers] = ns::network_request_channels();
    app->network_requests.emplace(std::move(senders));
    requests.emplace(std::move(receivers));
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
    qorvat::types::Contact c;
    c.id = filled(0xA1);
    c.identity_key = filled(0xB1);
    c.pubkey = filled(0xF1);
    c.clutch_state = qorvat::types::ClutchState::Complete;
    app->contacts = {c};
    // Reads app->identity, so the seed is put in place first. The dereference relies on a result
    // being there.
    const Id ours = *qorvat::types::party_id(app->identity, false);
    auto chains = qorvat::types::make_friendship_chains(filled(0x31), {ours, c.identity_key}, {}, {}, {}, {}, {});
    chains.history_key = base::Secret<32>(filled(0x48));
    // Copied out before chains is moved into the friendship list on the next line; history_key is
    // set before the move for the same reason.
    token = chains.token;
    app->friendships.emplace_back(filled(0x31), std::move(chains));
    // The jobs run elsewhere; what matters here is their post.
    auto drop = [](auto) {};
    // One generic lambda fits all four slots, whatever argument type each passes.
    app->attach_jobs.receive_blob = drop;
    app->attach_jobs.receive_manifest = drop;
    app->attach_jobs.receive_chunk = drop;
    app->attach_jobs.serve = drop;
  }
  // Fills the fields that the blob, manifest and chunk frames share, with 1,024 bytes of data.
  // Fields not set here keep their defaults.
  template <class T>
  T piece() const {
    T u;
    u.data = base::Bytes(1024, 7);
    u.from = qorvat::network::SocketAddr::v4({203, 0, 113, 9}, 4383);
    u.tok = token;
    u.hash = filled(0x61);
    u.signer = filled(0xF1);
    return u;
  }

  std::unique_ptr<ui::QorvatApp> app;
  // Declared after app, so destroyed before it: the receivers go first, then the app with the
  // senders.
  std::optional<ns::NetworkRequestReceivers> requests;
  Id token{};
  ui::StatusCall call;
};

// Arm is a template argument, so the handler is called directly, not through a pointer chosen at
// run time. One fixture serves the whole run: whatever a handler leaves in the app is still there
// in the next pass.
template <class T, auto Arm>
void frame_arm(benchmark::State& state, T (*make)(const AttachBench&)) {
  AttachBench b;
  for (auto _ : state) {
    // Made anew in every pass because the handler gets a modifiable frame; building it therefore
    // counts in the measured time.
    T u = make(b);
    Arm(*b.app, b.call, u);
    benchmark::DoNotOptimize(u);
  }
}

void BM_AttachBlobArm(benchmark::State& state) {
  // T is spelled out because it cannot be deduced from a lambda. The lambda captures nothing, so
  // it converts to the function pointer.
  frame_arm<ns::AttachBlobReceived, ui::on_attach_blob>(
      state, [](const AttachBench& b) { return b.piece<ns::AttachBlobReceived>(); });
}
BENCHMARK(BM_AttachBlobArm);

void BM_AttachManifestArm(benchmark::State& state) {
  frame_arm<ns::AttachManifestReceived, ui::on_attach_manifest>(
      state, [](const AttachBench& b) { return b.piece<ns::AttachManifestReceived>(); });
}
BENCHMARK(BM_AttachManifestArm);

void BM_AttachChunkArm(benchmark::State& state) {
  frame_arm<ns::AttachChunkReceived, ui::on_attach_chunk>(
      state, [](const AttachBench& b) { return b.piece<ns::AttachChunkReceived>(); });
}
BENCHMARK(BM_AttachChunkArm);

void BM_AttachReqArm(benchmark::State& state) {
  frame_arm<ns::AttachReqReceived, ui::on_attach_req>(state, [](const AttachBench& b) {
    // Filled by hand because piece() does not set want.
    ns::AttachReqReceived u;
    u.want = base::Bytes{0, 1, 2, 3};
    u.from = qorvat::network::SocketAddr::v4({203, 0, 113, 9}, 4383);
    u.tok = b.token;
    u.hash = filled(0x62);
    u.signer = filled(0xF1);
    return u;
  });
}
BENCHMARK(BM_AttachReqArm);

void BM_AttachHaveArm(benchmark::State& state) {
  frame_arm<ns::AttachHaveReceived, ui::on_attach_have>(state, [](const AttachBench&) {
    ns::AttachHaveReceived u;
    // Hash and sender sit inside the nested frame here, so piece() does not fit.
    u.frame.hash = filled(0x63);
    u.frame.sender = filled(0xF1);
    return u;
  });
}
BENCHMARK(BM_AttachHaveArm);

void BM_AttachProgressArm(benchmark::State& state) {
  frame_arm<ns::AttachProgress, ui::on_attach_progress>(state, [](const AttachBench&) {
    ns::AttachProgress u;
    // Four equal entries, all with the same address and port.
    u.transfers.assign(4, ns::TransferProgress{qorvat::network::SocketAddr::v4({10, 0, 0, 2}, 4383), 3, 40, false, {}});
    return u;
  });
}
BENCHMARK(BM_AttachProgressArm);

// 200 wants of a drawn screen, every one already decoded or decoding.
void BM_ImageWantsAllKnown(benchmark::State& state) {
  AttachBench b;
  ui::AttachQueues& q = b.app->attach_queues;
  std::vector<ui::PreviewRequest> wants;
  for (std::uint32_t i = 0; i < 200; ++i) {
    Id hash = filled(0);
    // The index is spread over two bytes, low byte first, so hashes stay distinct past 255 too;
    // 199 gives 199 and 0.
    hash[0] = static_cast<std::uint8_t>(i);
    hash[1] = static_cast<std::uint8_t>(i >> 8);
    if (i % 2 == 0) {
      q.images[hash] = qorvat::types::PreviewPixels{1, 1, {0}};
    } else {
      q.previews_in_flight.insert(hash);
    }
    // The flag changes every two wants and the decoded state every one, so all four pairings occur
    // 50 times: wants 0 and 1 have it set, one decoded and one in flight; 2 and 3 have it clear.
    wants.push_back({i % 4 < 2, b.token, hash, false});
  }
  for (auto _ : state) {
    // Refilled from the saved list so that every pass starts with the same 200 wants, however the
    // last call left the queue. The copy is timed.
    q.preview_requests = wants;
    ui::serve_image_wants(*b.app, b.call);
    benchmark::DoNotOptimize(q.preview_requests);
  }
}
BENCHMARK(BM_ImageWantsAllKnown);

// One loaded head over a conversation of 10,000 rows, two of which name it.
void BM_LoadedHeadOverTenThousandRows(benchmark::State& state) {
  AttachBench b;
  qorvat::conversation::Conversation conv;
  conv.rows.resize(10'000);
  for (std::size_t i = 0; i < conv.rows.size(); ++i) {
    conv.rows[i].timestamp = static_cast<std::int64_t>(i);
    if (i % 3 == 0) conv.rows[i].file = qorvat::conversation::RowFile{.file_hash = filled(0x70)};
  }
  conv.rows[17].file->file_head = filled(0x71);
  conv.rows[9'000].file->file_head = filled(0x71);
  b.app->conversations.push_back(std::move(conv));
  auto [tx, rx] = base::channel<ui::HeadResult>();
  // Passed without a move, as the loop below still sends through tx.
  b.app->head_requests.emplace(tx);
  b.app->head_results.emplace(std::move(rx));
  const ui::AttachHead head{"dune.jpg", base::Bytes(64, 3), filled(0x72), qorvat::types::AttachKind::Image};
  for (auto _ : state) {
    (void)tx.send(ui::HeadResult{filled(0x71), head});
    // The send comes first, so a result is waiting when this runs. The conversation is built once,
    // so changes made to its rows carry over to later passes.
    ui::take_loaded_heads(*b.app, b.call);
  }
}
BENCHMARK(BM_LoadedHeadOverTenThousandRows);

}  // namespace
