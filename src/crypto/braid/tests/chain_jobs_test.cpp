/*
 * Runs the two workers directly on the test's own thread and reads what they leave behind: the
 * result in the channel, the wake codes and the log lines. The fixture's encrypt and decrypt wrap
 * one job each, so a test can pass the ciphertext of one to the other and then vary a single
 * input. The codes pile up across calls within a test unless it clears them. One test pins a
 * ciphertext and message hash to fixed bytes.
 */
#include "qorvat/crypto/braid/chain_jobs.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/encoding.hpp"
#include "base/testing/sandbox.hpp"
#include "braid_testing.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/blake3.hpp"
#include "primitives/chacha20.hpp"

namespace qorvat::crypto {
namespace {

using testing::filled;
using testing::sending_chains;

// Each test gets a new fixture, so `codes` starts empty and `wake` appends to that test's own
// list.
struct ChainJobsTest : base::testing::SandboxTest {
  void TearDown() override {
    // Done before the base class takes the sandbox down, so that no records of this test remain
    // for the next.
    logging::clear_log();
    SandboxTest::TearDown();
  }
  std::vector<std::string> logged() {
    // Flushed first so that records still waiting to be written are among the texts read.
    logging::flush_log();
    return logging::read_log_texts();
  }

  // Takes the chains by value because the job consumes its snapshot; the caller's copy stays
  // usable for decrypting and comparing.
  ChainEncryptResult encrypt(types::FriendshipChains chains, base::ByteView plaintext, std::int64_t time) {
    auto [tx, rx] = base::channel<ChainEncryptResult>();
    chain_encrypt_worker(ChainEncryptJob{std::move(chains), base::SecretBytes(plaintext.begin(), plaintext.end()),
                                         time, std::move(tx), wake, base::Opaque::of(std::string("ctx"))});
    // No waiting is needed: the worker has returned by now, so its result is either queued or was
    // never sent.
    auto got = rx.try_recv();
    EXPECT_TRUE(got.has_value());
    return std::move(*got);
  }

  // The label 0x77, the previous hash 0x66 and the event value 41 are fixed. The worker does not
  // decrypt with them; they are there to show that they come back unchanged.
  ChainDecryptResult decrypt(const types::Lane& lane, base::ByteView ident, base::ByteView ciphertext,
                             std::int64_t time) {
    auto [tx, rx] = base::channel<ChainDecryptResult>();
    chain_decrypt_worker(ChainDecryptJob{std::move(tx), lane, filled(0x77), filled(0x66), base::Opaque::of(41),
                                         base::Bytes(ident.begin(), ident.end()),
                                         base::Bytes(ciphertext.begin(), ciphertext.end()), time, wake});
    auto got = rx.try_recv();
    EXPECT_TRUE(got.has_value());
    return std::move(*got);
  }

  std::vector<std::uint32_t> codes;
  // The lambda holds `this`, so the wake must not be called after the fixture is gone.
  EventWake wake = std::make_shared<const std::function<void(std::uint32_t)>>(
      [this](std::uint32_t code) { codes.push_back(code); });
};

base::Bytes message(std::size_t n) {
  base::Bytes m(n);
  // Gives 3, 10, 17 and so on, cut to a byte: i = 37 makes 262, stored as 6. As 7 is odd, 256
  // neighbouring bytes are all different.
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return m;
}

TEST_F(ChainJobsTest, EncryptionResultAndRoundTrip) {
  auto chains = sending_chains(4);
  // A non-empty ident, so the round trip also shows that both workers feed it to the salt.
  chains.last_ident[0] = {9, 9};
  const auto plaintext = message(1000);
  auto r = encrypt(chains, plaintext, 5555);
  ASSERT_TRUE(r.ciphertext);
  ASSERT_EQ(r.ciphertext->size(), plaintext.size());
  EXPECT_EQ(*r.send_context.get<std::string>(), "ctx");
  EXPECT_EQ(r.era_tag, types::era_tag(chains));
  EXPECT_EQ(r.lane_id, filled(0x77));
  EXPECT_TRUE(std::ranges::equal(r.lane_key.span(), newest_key(chains.lanes[0])));
  EXPECT_EQ(r.orven_time, 5555);
  EXPECT_EQ(r.plaintext_hash, primitives::blake3(plaintext));
  EXPECT_EQ(r.prev_msg_hp, chains.anchors[0]);  // the first message chains to the anchor
  EXPECT_EQ(r.msg_hp, message_hash(chains.anchors[0], r.plaintext_hash, 5555));
  // One job, one wake; the decryption below adds the second 4 to the same list.
  EXPECT_EQ(codes, std::vector<std::uint32_t>{4});

  // The lane in `chains` has not moved on, since the worker only had a snapshot; it can therefore
  // stand for the receiver's lane.
  const auto d = decrypt(chains.lanes[0], chains.last_ident[0], *r.ciphertext, 5555);
  EXPECT_TRUE(std::ranges::equal(d.plaintext, plaintext));
  EXPECT_EQ(d.lane_id, filled(0x77));
  EXPECT_EQ(d.prev_hash, filled(0x66));
  EXPECT_EQ(*d.event_values.get<int>(), 41);
  EXPECT_EQ(d.orven_time, 5555);
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{4, 4}));

  // With a sent message on record the next one chains to it.
  chains.last_sent_hash = r.msg_hp;
  // Only last_sent_hash differs in the chains, so the change of prev_msg_hp from the anchor comes
  // from it.
  const auto next = encrypt(chains, plaintext, 5556);
  EXPECT_EQ(next.prev_msg_hp, r.msg_hp);
}

TEST_F(ChainJobsTest, CiphertextIsKeystreamAndSaltOverThePlaintext) {
  auto chains = sending_chains(2);
  // Past 30,720 bytes the table starts again from its first byte.
  const auto plaintext = message(kSaltTableBytes + 100);
  const auto r = encrypt(chains, plaintext, -42);
  ASSERT_TRUE(r.ciphertext);
  const auto& lane = chains.lanes[0];
  // Salts with an empty ident, which matches the worker only as long as sending_chains leaves the
  // lane's last_ident empty.
  const auto table = salt_table(lane, salt_seed(lane, {}).span());
  // XOR into zeros leaves the bare keystream, which can then be checked apart from the table.
  base::Bytes stream(plaintext.size(), 0);
  // The time written out by hand as 64-bit two's complement, lowest byte first: 256 - 42 = 214 =
  // 0xD6, then seven FF bytes. This checks the sign handling without using message_nonce.
  const auto nonce = primitives::blake3(base::Bytes{0xD6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  // -42
  primitives::xchacha20_xor(message_key(lane).span(), std::span<const std::uint8_t, 24>(nonce.data(), 24), 0, stream);
  for (std::size_t i = 0; i < plaintext.size(); ++i) {
    ASSERT_EQ((*r.ciphertext)[i], plaintext[i] ^ stream[i] ^ table[i % kSaltTableBytes]) << i;
  }
}

TEST_F(ChainJobsTest, EdgeCasesOfEncryption) {
  struct Case {
    const char* what;
    // One byte that is spread over the whole label by filled(); 0x77 is the lane sending_chains
    // opens, 0x78 names none.
    std::optional<std::uint8_t> our_label;  // none: absent
    std::size_t length;
    bool has_key;
    bool encrypts;
  } cases[] = {
      {"an empty plaintext gives a present, empty ciphertext", 0x77, 0, true, true},
      {"our_label absent", std::nullopt, 10, true, false},
      {"our_label not among the labels", 0x78, 10, true, false},
      {"a snapshot without an era key has no tag", 0x77, 10, false, true},
  };
  for (const auto& t : cases) {
    // Log and codes are emptied for each case, so the counts below belong to this case alone.
    logging::clear_log();
    codes.clear();
    auto chains = sending_chains(1);
    chains.our_label.reset();
    if (t.our_label) chains.our_label = filled(*t.our_label);
    // Removes the era key but leaves the lane, whose window is all the encryption draws its keys
    // from; hence a ciphertext without an era tag.
    if (!t.has_key) chains.lane_root.reset();
    const auto plaintext = message(t.length);
    const auto r = encrypt(chains, plaintext, 77);
    EXPECT_EQ(r.ciphertext.has_value(), t.encrypts) << t.what;
    EXPECT_EQ(r.era_tag.has_value(), t.has_key) << t.what;
    EXPECT_EQ(*r.send_context.get<std::string>(), "ctx") << t.what;
    EXPECT_EQ(codes, std::vector<std::uint32_t>{4}) << t.what;  // woken either way
    const auto lines = logged();
    if (!t.encrypts) {
      // The early return past the lane lookup logs nothing, and with no ciphertext the checks
      // further down do not apply.
      EXPECT_TRUE(lines.empty()) << t.what;
      continue;
    }
    EXPECT_EQ(r.ciphertext->size(), t.length) << t.what;
    EXPECT_EQ(r.plaintext_hash, primitives::blake3(plaintext)) << t.what;
    ASSERT_EQ(lines.size(), 1u) << t.what;
    // For the empty plaintext this looks for "ciphertext_len = 0", so a message of no bytes is
    // logged like any other.
    EXPECT_NE(lines[0].find("ciphertext_len = " + std::to_string(t.length)), std::string::npos) << lines[0];
  }
}

TEST_F(ChainJobsTest, LogLines) {
  auto chains = sending_chains(1);
  chains.last_ident[0] = {1, 2, 3};
  const auto& lane = chains.lanes[0];
  const auto r = encrypt(chains, message(12), -9);
  // Computed from the lane as the test holds it, so the log must show the hashed key and seed, not
  // their own first bytes.
  const auto key_fp = hashed_fingerprint(newest_key(lane));
  const auto salt_fp = hashed_fingerprint(salt_seed(lane, chains.last_ident[0]).span());
  decrypt(lane, chains.last_ident[0], *r.ciphertext, -9);
  // Compares the whole list, so an extra or missing record fails as well. The two formats differ
  // on purpose in this check: spaces around the equals signs in the first, none in the second. The
  // 3 is the ident's length.
  EXPECT_EQ(logged(), (std::vector<std::string>{
                          "CHAIN ENCRYPT: lane = 77777777..., key#" + key_fp + ", salt#" + salt_fp +
                              ", orven_time = -9, last_plaintext_len = 3, ciphertext_len = 12",
                          "CHAIN DECRYPT: lane=77777777..., key#" + key_fp + ", salt#" + salt_fp +
                              ", orven_time=-9, ciphertext_len=12",
                      }));
}

// Every lane change a sender and receiver could disagree on spoils the whole message.
TEST_F(ChainJobsTest, AnyDifferenceSpoilsEveryByte) {
  const auto chains = sending_chains(3);
  const base::Bytes ident = {5};
  // `chains` keeps its own last_ident; only the sender's copy gets the ident, and decryption is
  // handed one explicitly in each case.
  auto with_ident = chains;
  with_ident.last_ident[0] = ident;
  const auto plaintext = message(4096);
  const auto r = encrypt(with_ident, plaintext, 100);
  struct Case {
    const char* what;
    std::size_t flip;  // window byte flipped; past the window: none
    base::Bytes ident;
    std::int64_t time;
  };
  // The window's length serves as the mark for no flip, since valid offsets all lie below it.
  const std::size_t none = types::kLaneWindowBytes;
  const Case cases[] = {
      {"key 500", 500 * 32, ident, 100}, {"key 505", 505 * 32 + 9, ident, 100}, {"key 511", 511 * 32, ident, 100},
      {"the ident", none, {6}, 100},     {"an empty ident", none, {}, 100},    {"the time", none, ident, 101},
  };
  for (const auto& t : cases) {
    types::Lane lane = chains.lanes[0];
    // Flips the top bit of one byte in this case's own copy of the lane.
    if (t.flip < none) lane.window[t.flip] ^= 0x80;
    const auto d = decrypt(lane, t.ident, *r.ciphertext, t.time);
    std::size_t same = 0;
    for (std::size_t i = 0; i < plaintext.size(); ++i) same += d.plaintext[i] == plaintext[i];
    // Unrelated bytes agree once in 256, so 4096 of them give 4096 / 256 = 16 matches on average;
    // 64 leaves ample room for chance while a partly readable message would exceed it.
    EXPECT_LT(same, 64u) << t.what;  // about 16 by chance
  }
  // Keys older than the twelve newest play no part.
  types::Lane older = chains.lanes[0];
  // Key 499 is the one just before the salted range, so this marks the boundary from the other
  // side: key 500 above spoils the message, this one does not.
  older.window[499 * 32] ^= 0x80;
  EXPECT_TRUE(std::ranges::equal(decrypt(older, ident, *r.ciphertext, 100).plaintext, plaintext));
}

TEST_F(ChainJobsTest, AResultWithoutReceiverIsDropped) {
  auto [tx, rx] = base::channel<ChainEncryptResult>();
  { auto gone = std::move(rx); }
  chain_encrypt_worker(ChainEncryptJob{sending_chains(1), base::SecretBytes{1, 2}, 1, std::move(tx), wake, {}});
  // The failed send must not stop the worker before it wakes the UI thread.
  EXPECT_EQ(codes, std::vector<std::uint32_t>{4});
  // Without a wake the job still runs.
  auto [tx2, rx2] = base::channel<ChainEncryptResult>();
  // A null wake must be tolerated, and the result must still reach the channel.
  chain_encrypt_worker(ChainEncryptJob{sending_chains(1), base::SecretBytes{1}, 1, std::move(tx2), nullptr, {}});
  EXPECT_TRUE(rx2.try_recv().has_value());
}

// Fixed once: one ciphertext.
TEST_F(ChainJobsTest, PinnedCiphertext) {
  // All inputs are constants: two steps of the lane, a two-byte ident, the text and the time. A
  // change to the lane's advance or to any derivation therefore shows up here.
  auto chains = sending_chains(2);
  chains.last_ident[0] = {0x10, 0x20};
  const base::Bytes plaintext = {'h', 'e', 'l', 'l', 'o', ' ', 'f', 'r', 'i', 'e', 'n', 'd'};
  const auto r = encrypt(chains, plaintext, 1'234'567);
  ASSERT_TRUE(r.ciphertext);
  // Twelve bytes of text give 24 hex digits, as nothing is added to the plaintext.
  EXPECT_EQ(base::to_hex(*r.ciphertext), "01a2602ef5d9c60542d95e87");
  // Pins the anchor as well, because with no last_sent_hash it is the previous hash that goes into
  // this one.
  EXPECT_EQ(base::to_hex(r.msg_hp), "84f3f352d06046f0abde3e78a7b4ae1e216bfc07ec83194360242be358362ba6");
}

}  // namespace
}  // namespace qorvat::crypto
