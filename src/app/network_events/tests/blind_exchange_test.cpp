// The blind exchange between two devices in one process: each with its own
// vault and job worker, the acknowledgement handed over the network thread's
// request channel as the transfer layer would take it.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/channel.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/blind/blind_jobs.hpp"
#include "qorvat/network/wire/blind_frame.hpp"
#include "qorvat/types/contact_state.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/contexts.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat {
namespace {

using base::testing::filled;
using network::blind::BlindMarkJob;
using network::blind::BlindStoreJob;
using network::status::PtSendRequest;
using network::wire::BlindKind;

// One device: its signing key, its vault (a store that outlives restarts) and a job worker.
struct Device {
  // One fill byte gives the device both its keys: n fills the signing seed and n + 1 the vault
  // identity.
  explicit Device(std::uint8_t n) : key(primitives::Ed25519KeyPair::from_seed(filled(n))), seed_fill(n) {
    open();
  }
  void open() {
    // The old handle is dropped before a new one is opened on the same store, so two vaults do not
    // share it. The identity belongs to the new vault and is set again.
    vault = {};
    vault = yelb::open_memory_vault(store);
    EXPECT_TRUE(vault.vault->set_identity(filled(static_cast<std::uint8_t>(seed_fill + 1))));
  }
  // Each call makes a new copy of the seed. The store job wipes the copy it was given, and the
  // device's own key must survive that.
  network::wire::FrameSigner signer() const {
    network::wire::FrameSigner s;
    s.public_key = key.public_key();
    s.seed = base::Secret<32>(filled(seed_fill));
    return s;
  }
  // The stored record of `c` laid over a fresh contact, after a restart.
  std::optional<types::Contact> load(const types::Contact& c) {
    // Reopening first means the record is read from the store and not from anything the earlier
    // vault still had in memory.
    open();
    auto bytes = vault.vault->get(yelb::record_entry_key("state", c.identity_key));
    // A failed read and an absent record both end as nullopt, so a test cannot tell them apart
    // here.
    if (!bytes || !*bytes) return std::nullopt;
    types::Contact back;
    back.identity_key = c.identity_key;
    if (!types::decode_contact_state(back, **bytes)) return std::nullopt;
    return back;
  }

  primitives::Ed25519KeyPair key;
  std::uint8_t seed_fill;
  // This initializer runs before the constructor's body, which already opens a vault on the store.
  // Being declared ahead of the handle, the store pointer is also destroyed after it.
  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle vault;
};

// Three neighbouring fill bytes keep the keys apart: 0xA0 gives id A0, identity key A1 and
// identity hash A2.
types::Contact friend_named(std::uint8_t n) {
  types::Contact c;
  c.id = filled(n);
  c.identity_key = filled(static_cast<std::uint8_t>(n + 1));
  c.identity_hash = filled(static_cast<std::uint8_t>(n + 2));
  c.clutch_state = types::ClutchState::Complete;
  c.published_name = "friend";
  return c;
}

bool all_zero(const base::Secret<32>& s) {
  return std::all_of(s.span().begin(), s.span().end(), [](std::uint8_t b) { return b == 0; });
}

struct BlindExchangeTest : base::testing::SandboxTest {
  void SetUp() override {
    SandboxTest::SetUp();
    // The tests compare the whole log, so lines left from an earlier test would break them.
    logging::clear_log();
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
  static std::vector<std::string> logged() {
    // Flushing first makes sure that lines written on the worker thread are there to be read.
    logging::flush_log();
    return logging::read_log_texts();
  }

  // The holder's side of a received "blind_put": the depositor's contact with the
  // deposit appended, stored and acknowledged on the holder's worker.
  std::shared_ptr<BlindStoreJob> store_deposit(const network::wire::BlindFrame& put,
                                               base::Sender<PtSendRequest> pt_send) {
    // The job is shared by the worker's closure and the caller, so the test can still look at its
    // fields after the worker is gone.
    auto job = std::make_shared<BlindStoreJob>();
    // The deposit is added to a clone. The fixture's contact stays without it, so a deposit found
    // later must have come from the store.
    job->contact = types::clone_contact(depositor_at_holder);
    job->contact.blind.push_back(types::BlindDeposit{put.sender, put.blob, put.time});
    job->vault = holder.vault.vault;
    job->pt_send = std::move(pt_send);
    job->reply.addr = depositor_addr;
    job->reply.device_key = put.sender;
    job->tok = put.tok;
    job->rid = put.rid;
    job->signer = holder.signer();
    qorvat::app::JobWorker worker = qorvat::app::spawn_job_worker("test-blind");
    EXPECT_TRUE(worker.post([job] { network::blind::blind_store_deposit(*job); }));
    // The worker is finished before the job is returned, so the test reads its fields when no
    // other thread is writing them.
    worker.finish();
    return job;
  }

  Device depositor{0x41};
  Device holder{0x42};
  types::Contact depositor_at_holder = friend_named(0xA0);  // the holder's contact of the depositor
  types::Contact holder_at_depositor = friend_named(0xB0);  // the depositor's contact of the holder
  network::SocketAddr depositor_addr = network::SocketAddr::v4({192, 168, 1, 20}, 4383);
  network::wire::Key32 tok = filled(0x70);
  network::wire::Key32 rid = filled(0x71);
  base::Bytes blob = base::Bytes(64, 0x5A);
};

TEST_F(BlindExchangeTest, DepositIsStoredAcknowledgedAndMarked) {
  // The frame is built and then parsed again, so the sender and the time used below are those that
  // came over the wire.
  auto put_doc = network::wire::build_blind_frame(BlindKind::BlindPut, tok, rid, base::ByteView(blob), std::nullopt,
                                                  depositor.signer());
  ASSERT_TRUE(put_doc.has_value()) << put_doc.error();
  auto put = network::wire::parse_blind_frame(*put_doc);
  ASSERT_TRUE(put.has_value());
  ASSERT_EQ(put->sender, depositor.key.public_key());

  auto [pt_tx, pt_rx] = base::channel<PtSendRequest>();
  auto job = store_deposit(*put, std::move(pt_tx));
  // At its end the job has wiped the seed and let go of the vault and the channel, so a job kept
  // alive holds none of them.
  EXPECT_TRUE(all_zero(job->signer.seed));
  EXPECT_FALSE(job->vault);
  EXPECT_FALSE(job->pt_send);

  // Exactly one acknowledgement, signed by the holder, to the depositing device.
  auto request = pt_rx.try_recv();
  ASSERT_TRUE(request.has_value());
  EXPECT_FALSE(pt_rx.try_recv().has_value());
  EXPECT_EQ(request->addr, depositor_addr);
  EXPECT_EQ(request->recipient_key, depositor.key.public_key());
  auto ack = network::wire::parse_blind_frame(request->frame);
  ASSERT_TRUE(ack.has_value());
  EXPECT_EQ(ack->kind, BlindKind::BlindAck);
  EXPECT_EQ(ack->tok, tok);
  EXPECT_EQ(ack->rid, rid);
  // The token and the rid are enough to match the acknowledgement to its put, so the blob is not
  // sent back.
  EXPECT_TRUE(ack->blob.empty());
  EXPECT_EQ(ack->sender, holder.key.public_key());

  // The depositor takes the acknowledgement: the flag is set and stored.
  holder_at_depositor.blind_deposited = true;
  auto mark = std::make_shared<BlindMarkJob>(BlindMarkJob{types::clone_contact(holder_at_depositor),
                                                          depositor.vault.vault});
  qorvat::app::JobWorker worker = qorvat::app::spawn_job_worker("test-blind-mark");
  ASSERT_TRUE(worker.post([mark] { network::blind::blind_mark_deposited(*mark); }));
  worker.finish();

  const auto at_holder = holder.load(depositor_at_holder);
  ASSERT_TRUE(at_holder.has_value());
  ASSERT_EQ(at_holder->blind.size(), 1u);
  // The time is compared too: the holder keeps the one from the frame, not the moment of storing.
  EXPECT_EQ(at_holder->blind[0], (types::BlindDeposit{depositor.key.public_key(), blob, put->time}));
  EXPECT_EQ(at_holder->published_name, "friend");
  const auto at_depositor = depositor.load(holder_at_depositor);
  ASSERT_TRUE(at_depositor.has_value());
  EXPECT_TRUE(at_depositor->blind_deposited);

  // The log shows four bytes as eight hex digits. The a2a2a2a2 in the expected line is the
  // contact's identity hash, 0xA0 + 2 repeated.
  const std::string device = base::to_hex(base::ByteView(depositor.key.public_key()).first(4));
  EXPECT_EQ(logged(), (std::vector<std::string>{"BLIND: stored deposit from a2a2a2a2 device " + device +
                                                " \xE2\x80\x94 acked (disk-committed, off-thread)"}));
}

TEST_F(BlindExchangeTest, NoAcknowledgementWhenTheDepositIsNotStored) {
  // The fault has to be planned before the job runs, so that the write of the contact meets it.
  holder.vault.service->plan(yelb::Fault::error(yelb::RequestKind::put, "disk full"));
  auto put_doc = network::wire::build_blind_frame(BlindKind::BlindPut, tok, rid, base::ByteView(blob), std::nullopt,
                                                  depositor.signer());
  ASSERT_TRUE(put_doc.has_value());
  auto put = network::wire::parse_blind_frame(*put_doc);
  ASSERT_TRUE(put.has_value());

  auto [pt_tx, pt_rx] = base::channel<PtSendRequest>();
  auto job = store_deposit(*put, std::move(pt_tx));
  // The seed is wiped on the failing path as well.
  EXPECT_TRUE(all_zero(job->signer.seed));
  // An acknowledgement here would let the depositor mark as deposited something the holder does
  // not have on disk.
  EXPECT_FALSE(pt_rx.try_recv().has_value());
  const auto lines = logged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("BLIND: deposit persist failed: ")) << lines[0];
  EXPECT_NE(lines[0].find("disk full"), std::string::npos) << lines[0];
  EXPECT_FALSE(holder.load(depositor_at_holder).has_value());
}

TEST_F(BlindExchangeTest, AFailedMarkIsLogged) {
  depositor.vault.service->plan(yelb::Fault::error(yelb::RequestKind::put, "disk full"));
  holder_at_depositor.blind_deposited = true;
  BlindMarkJob mark{types::clone_contact(holder_at_depositor), depositor.vault.vault};
  // The job is called directly on the test's thread; no worker is needed to see how it fails.
  network::blind::blind_mark_deposited(mark);
  // The job gives up its vault even when the write failed.
  EXPECT_FALSE(mark.vault);
  const auto lines = logged();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("BLIND: deposited-flag persist failed: ")) << lines[0];
}

}  // namespace
}  // namespace qorvat
