// Attachments between programs on their own network threads, through the jobs
// the program's start-up installs: a friend's whole blob pushed and landed, a
// chunked one asked for, served as its manifest and chunks and resumed after a
// chunk lost on the way, refusals of the wrong key, of blobs nobody asked for
// and of askers with no right to the blob, a sibling served any blob, and the
// asks taken in turn over the friend's devices until they are let go.

#include <gtest/gtest.h>

#include <set>

#include "base/encoding.hpp"
#include "peer_apps_fixture.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/app/attachments/attach_drains.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

namespace ns = network::status;
using base::testing::filled;
using namespace std::chrono_literals;

constexpr std::uint8_t kHistoryKey = 0x48;
constexpr std::uint8_t kFleetKey = 0x4F;

// `size` bytes that sniff as a PNG picture, varied by `salt`.
base::Bytes picture_bytes(std::size_t size, std::uint8_t salt) {
  base::Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + salt + i / 977);
  const std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::copy(std::begin(png), std::end(png), b.begin());
  return b;
}

class AttachmentEndToEnd : public PeerAppsTest {
 protected:
  // One friendship per pair of peers, so that each conversation has its own chains.
  types::Id32 friendship_with(const Peer& p, const Peer& peer) const override {
    return filled(static_cast<std::uint8_t>(p.tag ^ peer.tag));
  }

  void started(Peer& p) override { p.app->services->fleet_key().set(base::Secret<32>(filled(kFleetKey))); }

  static void key_chains(Peer& p, std::uint8_t key = kHistoryKey) {
    for (auto& [id, chains] : p.app->friendships) chains.history_key = base::Secret<32>(filled(key));
  }

  // `p` holds `bytes` (whole up to a chunk, else chunked) under their hash.
  static types::Id32 hold(Peer& p, const base::Bytes& bytes, bool whole = false) {
    const types::Id32 hash = primitives::blake3(bytes);
    const auto seed = p.app->identity.user_identity_seed->span();
    if (whole) {
      EXPECT_TRUE(storage::save_blob_single(*p.app->services, seed, hash, bytes));
    } else {
      EXPECT_TRUE(storage::save_blob(*p.app->services, seed, hash, bytes));
    }
    return hash;
  }

  // A row of `p`'s conversation with its contact `contact` names the blob.
  static void name_in_row(Peer& p, std::size_t contact, const types::Id32& hash, std::uint64_t size) {
    conversation::Conversation* c = ui::materialize_conversation(*p.app, contact);
    ASSERT_NE(c, nullptr);
    conversation::MessageRow row;
    row.timestamp = static_cast<std::int64_t>(c->rows.size() + 1);
    row.file = conversation::RowFile{.file_hash = hash, .file_size = size, .file_name = "photo.png"};
    c->rows.push_back(std::move(row));
  }

  // The blob census is one table for the process, shared by the peers here: a
  // peer's vault says what it holds.
  static bool holds(Peer& p, const types::Id32& hash) {
    return storage::load_blob_verified(*p.app->services, p.app->identity.user_identity_seed->span(), hash).has_value();
  }
  // Keeps `p`'s own look at the blob out of that shared census (its rows would
  // have it probed), so that the others' drains do not take it as theirs.
  static void keep_out_of_census(Peer& p, const types::Id32& hash) {
    (void)storage::take_pending_census();
    storage::forget_blob_state(hash);
    storage::set_blob_chunked(hash, false);
    p.app->blob_fetch_set.insert(hash);
  }
  // The attachment lines logged so far, for a failure's message.
  static std::string attach_log() {
    std::string out;
    for (const std::string& line : log_lines_starting("")) {
      if (line.starts_with("ATTACH") || line.starts_with("attach")) out += line + "\n";
    }
    return out;
  }
  static bool logged(std::string_view line) {
    const auto lines = log_lines_starting(line);
    return !lines.empty();
  }
  static ui::AttachRequest ask_of(Peer& p, std::size_t contact, const types::Id32& hash) {
    return ui::AttachRequest{p.app->contacts[contact].id, hash, 0};
  }

  // Drops the first chunk frame of index `idx` that reaches `p`'s drain.
  static void drop_chunk_once(Peer& p, std::uint32_t idx, std::shared_ptr<bool> dropped) {
    auto& slot = p.app->status_handlers[ns::StatusUpdate(std::in_place_type<ns::AttachChunkReceived>).index()];
    slot = [idx, dropped, program = slot](ui::AppState& app, ui::StatusCall& call, ns::StatusUpdate& u) {
      if (auto* c = std::get_if<ns::AttachChunkReceived>(&u); c && c->idx == idx && !*dropped) {
        *dropped = true;
        return;
      }
      program(app, call, u);
    };
  }
  // Keeps the `want` of every ask that reaches `p`'s drain.
  static void record_asks(Peer& p, std::shared_ptr<std::vector<std::optional<base::Bytes>>> wants) {
    auto& slot = p.app->status_handlers[ns::StatusUpdate(std::in_place_type<ns::AttachReqReceived>).index()];
    slot = [wants, program = slot](ui::AppState& app, ui::StatusCall& call, ns::StatusUpdate& u) {
      if (auto* r = std::get_if<ns::AttachReqReceived>(&u)) wants->push_back(r->want);
      program(app, call, u);
    };
  }

  Peer a, b, c;
};

TEST_F(AttachmentEndToEnd, AWholeBlobPushedToAFriendIsStoredCheckedAndReportedWithItsKind) {
  start_friends(a, b);
  key_chains(a);
  key_chains(b);
  const base::Bytes photo = picture_bytes(100 * 1024, 1);
  const types::Id32 hash = hold(a, photo, true);
  name_in_row(a, 0, hash, photo.size());
  name_in_row(b, 0, hash, photo.size());

  ui::push_attach_blob(*a.app, 0, hash);
  ASSERT_TRUE(tick_until({&a, &b}, [&] { return b.app->sniffed_kinds.contains(hash); }));
  EXPECT_EQ(storage::read_whole_blob(*b.app->services, hash), std::optional<base::Bytes>(photo));
  EXPECT_EQ(b.app->sniffed_kinds.at(hash), types::AttachKind::Image);
  EXPECT_TRUE(logged("ATTACH: blob received + stored (102400 bytes)"));
  EXPECT_TRUE(logged("attach: blob dispatched over PT"));
}

TEST_F(AttachmentEndToEnd, AChunkedBlobAskedForComesAsItsManifestAndChunksAndALostChunkIsAskedForAlone) {
  start_friends(a, b);
  key_chains(a);
  key_chains(b);
  auto dropped = std::make_shared<bool>(false);
  drop_chunk_once(b, 1, dropped);
  auto wants = std::make_shared<std::vector<std::optional<base::Bytes>>>();
  record_asks(a, wants);
  const base::Bytes photo = picture_bytes(600'000, 2);
  const types::Id32 hash = hold(a, photo);
  keep_out_of_census(a, hash);
  name_in_row(a, 0, hash, photo.size());
  name_in_row(b, 0, hash, photo.size());

  // A's drain runs until it has served, then B's alone: the census both
  // would probe is the process's one.
  ui::request_attachment(*b.app, 0, ask_of(b, 0, hash));
  ASSERT_TRUE(tick_until({&a}, [&] { return logged("ATTACH: served chunked request \u2014 3 of 3 chunk(s) + manifest"); }))
      << attach_log();
  keep_out_of_census(a, hash);
  ASSERT_TRUE(tick_until({&b}, [&] {
    const auto held = storage::held_chunks_of_manifest(*b.app->services, hash);
    return *dropped && held && std::count(held->begin(), held->end(), true) == 2;
  })) << attach_log();
  EXPECT_FALSE(holds(b, hash));

  ui::request_attachment(*b.app, 0, ask_of(b, 0, hash));
  ASSERT_TRUE(tick_until({&a}, [&] { return logged("ATTACH: served chunked request \u2014 1 of 3 chunk(s) (resume)"); }))
      << attach_log();
  keep_out_of_census(a, hash);
  ASSERT_TRUE(tick_until({&b}, [&] { return logged("ATTACH: chunked blob complete \u2014 3 chunk(s)"); }))
      << attach_log();
  EXPECT_TRUE(holds(b, hash));
  EXPECT_EQ(storage::load_blob_verified(*b.app->services, b.app->identity.user_identity_seed->span(), hash),
            std::optional<base::Bytes>(photo));
  EXPECT_TRUE(logged("attach: resuming \u2014 1 chunk(s) still wanted"));
  ASSERT_EQ(wants->size(), 2u);
  EXPECT_EQ(wants->front(), std::nullopt);
  EXPECT_EQ(wants->back(), std::optional<base::Bytes>(base::Bytes{0x02}));
  EXPECT_EQ(b.app->sniffed_kinds.at(hash), types::AttachKind::Image) << "the kind of chunk 0";
}

TEST_F(AttachmentEndToEnd, APreparedChunkedBlobIsPushedAsItsManifestAndEveryChunkAndLandsWhole) {
  start_friends(a, b);
  key_chains(a);
  key_chains(b);
  const base::Bytes photo = picture_bytes(600'000, 5);
  const types::Id32 hash = hold(a, photo);
  keep_out_of_census(a, hash);
  name_in_row(b, 0, hash, photo.size());  // the message row came first

  ui::PreparedAttachment prepared;
  prepared.contact = a.app->contacts[0].identity_key;
  prepared.name = "photo.png";
  prepared.kind = types::AttachKind::Image;
  prepared.hash = hash;
  prepared.size = photo.size();
  ASSERT_TRUE(a.app->worker_channels->attachment_preparation.tx.send(std::move(prepared)));
  ASSERT_TRUE(tick_until({&a}, [&] { return logged("attach: manifest + 3 of 3 chunk(s) dispatched over PT"); }))
      << attach_log();
  keep_out_of_census(a, hash);
  ASSERT_TRUE(tick_until({&b}, [&] { return logged("ATTACH: chunked blob complete \u2014 3 chunk(s)"); }))
      << attach_log();
  EXPECT_EQ(storage::load_blob_verified(*b.app->services, b.app->identity.user_identity_seed->span(), hash),
            std::optional<base::Bytes>(photo));
  EXPECT_TRUE(logged("ATTACH: manifest stored \u2014 3 chunk(s), 600000 bytes, 0 already held"));
  EXPECT_FALSE(logged("attach: blob dispatched over PT")) << "a chunked blob never goes whole";
  EXPECT_EQ(b.app->sniffed_kinds.at(hash), types::AttachKind::Image);
}

struct DropCase {
  const char* name;
  std::size_t size;
  bool row_at_receiver;
  std::uint8_t receiver_key;
  const char* line;
};

TEST_F(AttachmentEndToEnd, PushedBlobsThatAreTooLargeUnaskedOrSealedUnderAnotherKeyAreDropped) {
  const DropCase cases[] = {
      {"300 KiB whole", 300 * 1024, true, kHistoryKey, "ATTACH: whole blob larger than a chunk \u2014 dropped"},
      {"nobody asked", 1000, false, kHistoryKey, "ATTACH: blob nobody here asked for \u2014 dropped"},
      {"another key", 1000, true, 0x49,
       "ATTACH: blob seal open failed: decrypt failed under both XChaCha and legacy ChaCha formats"},
  };
  std::uint8_t salt = 10;
  for (const DropCase& dc : cases) {
    SCOPED_TRACE(dc.name);
    logging::clear_log();
    start_friends(a, b);
    key_chains(a);
    key_chains(b, dc.receiver_key);
    const base::Bytes bytes = picture_bytes(dc.size, ++salt);
    const types::Id32 hash = hold(a, bytes, true);
    name_in_row(a, 0, hash, bytes.size());
    if (dc.row_at_receiver) name_in_row(b, 0, hash, bytes.size());
    ui::push_attach_blob(*a.app, 0, hash);
    ASSERT_TRUE(tick_until({&a, &b}, [&] { return logged(dc.line); })) << attach_log();
    EXPECT_FALSE(holds(b, hash));
    EXPECT_FALSE(b.app->sniffed_kinds.contains(hash));
    stop(a);
    stop(b);
  }
}

TEST_F(AttachmentEndToEnd, AFriendAskingForABlobOnlyAnotherConversationShowsGetsNothing) {
  start(a, 0x61);
  start(b, 0x62);
  start(c, 0x64);
  befriend(a, b);
  befriend(a, c);
  befriend(b, a);
  befriend(c, a);
  for (Peer* p : {&a, &b, &c}) key_chains(*p);
  const base::Bytes photo = picture_bytes(2000, 3);
  const types::Id32 hash = hold(a, photo, true);
  name_in_row(a, 1, hash, photo.size());  // A's conversation with C
  name_in_row(b, 0, hash, photo.size());  // B claims it too
  name_in_row(c, 0, hash, photo.size());

  ui::request_attachment(*b.app, 0, ask_of(b, 0, hash));
  ASSERT_TRUE(tick_until({&a, &b},
                         [&] { return logged("ATTACH: request for a blob the requester has no right to \u2014 refused"); }))
      << attach_log();
  ui::request_attachment(*c.app, 0, ask_of(c, 0, hash));
  ASSERT_TRUE(tick_until({&a, &b, &c}, [&] { return holds(c, hash); })) << attach_log();
  EXPECT_FALSE(holds(b, hash));
  EXPECT_EQ(log_lines_starting("ATTACH: served blob request").size(), 1u);
}

TEST_F(AttachmentEndToEnd, ASiblingIsServedABlobNoRowShows) {
  start(a, 0x61);
  start(b, 0x63, 0x61);  // another device of A's identity
  add_sibling(a, b);
  add_sibling(b, a);
  const base::Bytes photo = picture_bytes(5000, 4);
  const types::Id32 hash = hold(a, photo, true);
  ui::request_attachment(*b.app, 0, ask_of(b, 0, hash));
  ASSERT_TRUE(tick_until({&a, &b}, [&] { return holds(b, hash); })) << attach_log();
  EXPECT_EQ(storage::read_whole_blob(*b.app->services, hash), std::optional<base::Bytes>(photo));
  EXPECT_TRUE(b.app->blob_fetches.contains(hash)) << "the ask is on the fetch table";
}

TEST_F(AttachmentEndToEnd, AsksTakeTheRankedDevicesInTurnEveryTwentySecondsAndStopAfterEight) {
  start_friends(a, b);
  key_chains(a);
  key_chains(b);
  // B knows two more devices of A: one up, one not; A itself is online without a LAN address.
  types::Contact& friend_a = b.app->contacts[0];
  friend_a.online = true;
  const types::Id32 up = filled(0xD1), down = filled(0xD2);
  friend_a.devices.push_back({.lan_addr = network::SocketAddr::v4({127, 0, 0, 1}, 9), .device_key = down});
  friend_a.devices.push_back({.lan_addr = network::SocketAddr::v4({127, 0, 0, 1}, 9), .device_key = up, .flag_a = true});
  auto sends = std::make_shared<Relay<ns::PtSendRequest>>();
  constexpr std::string_view kAsk = "attach_req";
  sends->mark = [kAsk](const ns::PtSendRequest& r) {
    return std::search(r.frame.begin(), r.frame.end(), kAsk.begin(), kAsk.end()) != r.frame.end();
  };
  b.app->network_requests->pt = Relay<ns::PtSendRequest>::between(sends, b.app->network_requests->pt);
  const types::Id32 hash = filled(0x77);  // held by nobody

  ui::request_attachment(*b.app, 0, ask_of(b, 0, hash));
  for (int i = 0; i < 8; ++i) {
    clock.advance(20s);
    b.app->tick(b.ctx);
  }
  std::vector<types::Id32> asked;
  const std::vector<ns::PtSendRequest> sent = sends->values();
  const std::vector<bool> asks = sends->marked();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (asks[i]) asked.push_back(sent[i].recipient_key);
  }
  const std::vector<types::Id32> expected{a.device, up, down, a.device, up, down, a.device, up};
  EXPECT_EQ(asked, expected);
  EXPECT_FALSE(b.app->blob_fetches.contains(hash)) << "let go after eight asks";
  const std::vector<std::string> dispatched = log_lines_starting("attach: fetch request dispatched to device ");
  ASSERT_EQ(dispatched.size(), 8u);
  EXPECT_TRUE(dispatched[0].starts_with("attach: fetch request dispatched to device " +
                                        base::to_hex(base::ByteView(a.device).first(4)) + " (rank "));
  EXPECT_TRUE(dispatched[0].ends_with(", candidate 1 of 3)")) << dispatched[0];
  EXPECT_TRUE(dispatched[2].ends_with("(rank 3, candidate 3 of 3)")) << dispatched[2];
  EXPECT_EQ(log_lines_starting("attach: fetch of ").size(), 8u) << "seven asks again, then the letting go";
}

}  // namespace
}  // namespace qorvat::testing
