// The re-announce thread with a scripted bootstrap step on a manual clock, and
// the port-mapping thread.

#include "qorvat/network/traverse/reannounce.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "base/thread.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/network/http/testing/bootstrap_double.hpp"
#include "qorvat/network/traverse/portmap.hpp"

namespace qorvat::network::traverse {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
using http::BootstrapOutcome;

using ScriptedBootstrap = http::testing::BootstrapDouble;

const SocketAddr kObserved = SocketAddr::v4({203, 0, 113, 7}, 4383);
// Not zero, so a wiped secret can be told from an untouched one.
constexpr std::uint8_t kSecretFill = 0x5A;

// Most tests call the thread's body directly, with the delays spent on the manual clock. Event
// codes that would wake the UI loop are collected in `codes`.
struct ReannounceTest : base::testing::SandboxTest {
  void TearDown() override {
    // The tests compare the log as a whole, so no line may carry over into the next one.
    logging::clear_log();
    SandboxTest::TearDown();
  }
  std::vector<std::string> logged() {
    // Flushed first so that the read includes the lines just written.
    logging::flush_log();
    return logging::read_log_texts();
  }

  // Each call installs a new scripted bootstrap but reuses the fixture's slot, codes and clock, so
  // two contexts in one test report to the same place. `step_takes` is the time each step uses up
  // on the clock.
  ReannounceContext context(std::deque<BootstrapOutcome> outcomes, std::chrono::seconds step_takes = 0s) {
    bootstrap = std::make_shared<ScriptedBootstrap>(clock, std::move(outcomes), step_takes);
    const auto secret = filled(kSecretFill);
    return ReannounceContext{bootstrap, base::Secret<32>(std::span<const std::uint8_t, 32>(secret)), 4383,
                             std::make_shared<const std::function<void(std::uint32_t)>>(
                                 [this](std::uint32_t code) { codes.push_back(code); }),
                             observed, &clock};
  }

  static bool all_zero(const base::Secret<32>& s) {
    return std::all_of(s.span().begin(), s.span().end(), [](std::uint8_t b) { return b == 0; });
  }

  base::ManualClock clock;
  std::shared_ptr<ScriptedBootstrap> bootstrap;
  std::shared_ptr<ReseedObservedAddr> observed = std::make_shared<ReseedObservedAddr>();
  std::vector<std::uint32_t> codes;
};

// The first answer fails with a cause, the second has neither address nor cause, and the third
// succeeds. The fourth is there to show that no further step is taken.
TEST_F(ReannounceTest, SucceedsAtTheThirdAttemptAndStopsThere) {
  ReannounceContext ctx = context({BootstrapOutcome{std::nullopt, std::string("challenge: refused")},
                                   BootstrapOutcome{}, BootstrapOutcome{kObserved, std::nullopt},
                                   BootstrapOutcome{kObserved, std::nullopt}});
  traverse_reannounce_thread(ctx);
  EXPECT_EQ(logged(), (std::vector<std::string>{
                          "TRAVERSE: ZEMK re-announce attempt 1 gave no observation (challenge: refused)",
                          "TRAVERSE: ZEMK re-announce attempt 2 gave no observation",
                          "TRAVERSE: ZEMK re-observed us at 203.0.113.7:4383 after the interface change (attempt 3)",
                      }));
  // One entry for each step, so this also proves that the fourth answer was left unused.
  EXPECT_EQ(bootstrap->ports, (std::vector<std::uint16_t>{4383, 4383, 4383}));
  EXPECT_EQ(observed->take(), std::optional<SocketAddr>(kObserved));
  EXPECT_FALSE(observed->take().has_value());  // stored once, and taken
  EXPECT_EQ(codes, std::vector<std::uint32_t>{4});
  // The delays before the three attempts are 0, 1 and 3 s; the steps themselves take no time here.
  EXPECT_EQ(clock.slept(), 4s);
  EXPECT_TRUE(all_zero(ctx.identity_secret));
  EXPECT_EQ(ctx.event_proxy, nullptr);
  // Every step signed with the device key of the secret it was given.
  const auto device = primitives::Ed25519KeyPair::from_seed(filled(kSecretFill));
  // The expected key is derived from the fill byte because the context's own secret is already
  // zero at this point.
  EXPECT_EQ(bootstrap->keys, std::vector<primitives::Ed25519PublicKey>(3, device.public_key()));
}

// Running out of attempts must still wipe the secret and release the event handle, but store no
// address and post no event.
TEST_F(ReannounceTest, FourFailuresLeaveTheSlotAndTheUiThreadAlone) {
  ReannounceContext ctx = context({BootstrapOutcome{}, BootstrapOutcome{std::nullopt, std::string("timed out")},
                                   BootstrapOutcome{}, BootstrapOutcome{}},
                                  2s);
  traverse_reannounce_thread(ctx);
  EXPECT_EQ(logged(), (std::vector<std::string>{
                          "TRAVERSE: ZEMK re-announce attempt 1 gave no observation",
                          "TRAVERSE: ZEMK re-announce attempt 2 gave no observation (timed out)",
                          "TRAVERSE: ZEMK re-announce attempt 3 gave no observation",
                          "TRAVERSE: ZEMK re-announce attempt 4 gave no observation",
                      }));
  EXPECT_FALSE(observed->take().has_value());
  EXPECT_TRUE(codes.empty());
  EXPECT_TRUE(all_zero(ctx.identity_secret));
  EXPECT_EQ(ctx.event_proxy, nullptr);
  // Each delay follows the end of the step before it: 0, 1, 3 and 9 s after two-second steps.
  ASSERT_EQ(bootstrap->starts.size(), 4u);
  const auto t0 = bootstrap->starts[0];
  // The first step ends at 2 s and the 1 s delay leads to 3 s; that step ends at 5 s, plus 3 s is
  // 8 s; the next ends at 10 s, plus 9 s is 19 s.
  EXPECT_EQ(bootstrap->starts[1] - t0, 3s);
  EXPECT_EQ(bootstrap->starts[2] - t0, 8s);
  EXPECT_EQ(bootstrap->starts[3] - t0, 19s);
  // Only the delays count as slept: 0 + 1 + 3 + 9 s. The 8 s spent inside the steps are not part
  // of it.
  EXPECT_EQ(clock.slept(), 13s);
}

// The slot holds a single address: a second store replaces the first, and one take empties it.
TEST_F(ReannounceTest, ANewerAddressOverwritesOneNobodyTook) {
  ReannounceContext first = context({BootstrapOutcome{kObserved, std::nullopt}});
  traverse_reannounce_thread(first);
  const SocketAddr later = SocketAddr::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 3546);
  ReannounceContext second = context({BootstrapOutcome{later, std::nullopt}});
  traverse_reannounce_thread(second);
  EXPECT_EQ(observed->take(), std::optional<SocketAddr>(later));
  EXPECT_FALSE(observed->take().has_value());
  // The attempt number starts again at 1 in the second run. Only the last line is compared, since
  // the first run logged one of its own.
  EXPECT_EQ(logged().back(), "TRAVERSE: ZEMK re-observed us at [2001:db8::1]:3546 after the interface change (attempt 1)");
}

TEST_F(ReannounceTest, RunsOnAThreadNamedAfterItsJob) {
  // Joining first orders the thread's writes before the reads below.
  spawn_reflexive_reseed(context({BootstrapOutcome{kObserved, std::nullopt}})).join();
  ASSERT_EQ(bootstrap->threads.size(), 1u);
  EXPECT_EQ(std::string(kReannounceThreadName), "reflexive-reseed");
  // The full name has 16 characters, so its last letter is cut.
  EXPECT_EQ(bootstrap->threads[0], "reflexive-resee");  // the kernel keeps 15 bytes
  EXPECT_TRUE(observed->take().has_value());
}

TEST_F(ReannounceTest, PortmapWritesItsLineAndReleasesTheFlag) {
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  spawn_portmap(cancel, 4383).join();
  // The thread's copy was moved into the logging function and reset there, which leaves the test
  // as the only owner.
  EXPECT_EQ(cancel.use_count(), 1);
  EXPECT_EQ(logged(), std::vector<std::string>{
                          "PORTMAP: no default gateway to ask (cellular, or no route) \u2014 skipping"});
}

}  // namespace
}  // namespace qorvat::network::traverse
