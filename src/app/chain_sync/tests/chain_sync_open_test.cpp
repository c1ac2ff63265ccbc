// A sibling's sealed chain document opened on the job worker: under the
// epoch's key it is decoded and posted with one wake; sealed under another
// epoch, holding another friendship, or holding no chain document it is
// refused with its one line, posting and waking nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qorvat/app/chain_sync/chain_sync_open.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/epoch_seal.hpp"

namespace qorvat::ui::sync {
namespace {

using base::testing::filled;

// Runs open jobs directly on the test thread and checks what each leaves behind: a result on a
// channel, wake codes in a vector and lines in the log. `sealed_under` makes the blob and `run`
// wires a fresh channel and wake callback into a job that opens it, so the two fit when both get
// the same epoch value. The log is cleared around each test because refusals are told apart by
// their log line.
class ChainSyncOpen : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  static types::FriendshipChains chains() {
    return types::make_friendship_chains(filled(0x3D), {filled(0x61), filled(0x62)}, {}, {}, {}, {}, {});
  }
  // Runs the job on `sealed` for the frame token `token` under the epoch value `epoch`.
  std::optional<ChainSyncResult> run(base::ByteView sealed, const types::Id32& token, std::uint8_t epoch) {
    auto [tx, rx] = base::channel<ChainSyncResult>();
    auto wake = std::make_shared<const std::function<void(std::uint32_t)>>([this](std::uint32_t code) { wakes.push_back(code); });
    // The job has finished when `try_recv` looks, so an empty channel means that nothing was
    // posted, not that the result is still on its way.
    open_chain_sync(ChainSyncOpenJob{std::move(tx), base::Bytes(sealed.begin(), sealed.end()),
                                     ::zemk::chain_sync_key(filled(epoch)), token, filled(0xD5), wake});
    auto got = rx.try_recv();
    if (!got) return std::nullopt;
    return std::move(*got);
  }
  static base::Bytes sealed_under(std::uint8_t epoch, base::ByteView plain) {
    // The number is the fill byte of the epoch secret: 9 here and 9 in `run` derive the same key,
    // 8 derives another and the box stays shut.
    auto sealed = primitives::seal_box(::zemk::chain_sync_key(filled(epoch)).span(), plain);
    EXPECT_TRUE(sealed);
    return *sealed;
  }

  // Codes pile up over all calls of `run` in a test, so a loop over cases has to clear them before
  // each.
  std::vector<std::uint32_t> wakes;
};

TEST_F(ChainSyncOpen, ABlobUnderTheEpochKeyIsPostedWithOneWake) {
  const types::FriendshipChains c = chains();
  auto doc = types::encode_friendship_chains(c);
  ASSERT_TRUE(doc) << doc.error();
  auto result = run(sealed_under(9, *doc), c.token, 9);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->token, c.token);
  EXPECT_EQ(result->device, filled(0xD5));
  EXPECT_EQ(result->chains.friendship_id, c.friendship_id);
  EXPECT_EQ(result->chains.participants, c.participants);
  EXPECT_EQ(wakes, std::vector<std::uint32_t>{4});
  EXPECT_TRUE(testing::log_lines_starting("CHAIN-SYNC").empty());
}

TEST_F(ChainSyncOpen, EachRefusalLogsOnceAndPostsNothing) {
  const types::FriendshipChains c = chains();
  auto doc = types::encode_friendship_chains(c);
  ASSERT_TRUE(doc);
  const base::Bytes junk = {'n', 'o', 't', ' ', 'c', 'h', 'a', 'i', 'n', 's'};
  // The codec's own error text goes into the expected line, so rewording it there does not break
  // this test.
  auto junk_error = types::decode_friendship_chains(junk);
  ASSERT_FALSE(junk_error);
  struct Case {
    const char* what;
    base::Bytes sealed;
    types::Id32 token;
    std::string line;
  };
  // Each case spoils one step and keeps the earlier ones good: a key of 8 against 9, then a blob
  // that opens and decodes but carries a token other than 0x77, then one that opens but does not
  // decode.
  const std::vector<Case> cases = {
      {"sealed under the previous epoch", sealed_under(8, *doc), c.token,
       "CHAIN-SYNC: blob failed to open under the epoch chain_sync key \u2014 dropped (stale epoch?)"},
      {"another friendship's chains", sealed_under(9, *doc), filled(0x77), "CHAIN-SYNC: inner token mismatch \u2014 dropped"},
      {"no chain document", sealed_under(9, junk), c.token,
       "CHAIN-SYNC: decode failed: " + junk_error.error() + " \u2014 dropped"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    logging::clear_log();
    wakes.clear();
    EXPECT_FALSE(run(k.sealed, k.token, 9));
    EXPECT_TRUE(wakes.empty());
    const auto lines = testing::log_lines_starting("CHAIN-SYNC");
    // Asserted rather than expected, since `lines[0]` below needs an element.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], k.line);
  }
}

}  // namespace
}  // namespace qorvat::ui::sync
