// The trial form of the call key chain: a candidate key worked out on a copy,
// taken only once a datagram verified under it, and never more than 64 steps
// ahead; a forged datagram far ahead leaves the chain for the next genuine one.

#include <gtest/gtest.h>

#include "qorvat/wave/wave_datagram.hpp"
#include "qorvat/wave/wave_key.hpp"

namespace qorvat::wave {
namespace {

WaveKey chain_of(std::uint8_t fill, std::uint32_t step = 0) {
  std::array<std::uint8_t, 32> k{};
  k.fill(fill);
  WaveKey c{base::Secret<32>(std::span<const std::uint8_t, 32>(k)), 0};
  advance_wave_key(c, step);
  return c;
}

TEST(WaveKeyTrial, ACandidateIsWorkedOutOnACopyWithinReach) {
  struct Case {
    std::uint32_t from;
    std::uint32_t target;
    bool given;
  } cases[] = {{5, 5, true}, {5, 6, true}, {5, 69, true}, {5, 70, false}, {5, 4, false}, {0, 1'000'000'000, false}};
  for (const Case& c : cases) {
    const WaveKey chain = chain_of(0x21, c.from);
    const WaveKey before = chain;
    const std::optional<WaveKey> candidate = trial_wave_key(chain, c.target);
    ASSERT_EQ(candidate.has_value(), c.given) << c.from << " to " << c.target;
    EXPECT_TRUE(chain.key == before.key && chain.step == before.step) << "the chain itself never moves";
    if (!candidate) continue;
    WaveKey stepped = chain;
    advance_wave_key(stepped, c.target);
    EXPECT_EQ(candidate->step, c.target);
    EXPECT_TRUE(candidate->key == stepped.key) << "the key the chain would reach";
  }
}

TEST(WaveKeyTrial, ACommitOnlyMovesForward) {
  WaveKey chain = chain_of(0x22, 3);
  const std::optional<WaveKey> at5 = trial_wave_key(chain, 5);
  const std::optional<WaveKey> at4 = trial_wave_key(chain, 4);
  ASSERT_TRUE(at5 && at4);
  EXPECT_TRUE(commit_wave_key(chain, *at5));
  EXPECT_EQ(chain.step, 5u);
  EXPECT_TRUE(chain.key == at5->key);
  EXPECT_FALSE(commit_wave_key(chain, *at4)) << "a candidate older than the chain";
  EXPECT_EQ(chain.step, 5u);
  EXPECT_TRUE(chain.key == at5->key);
}

// Advancing without a bound would take 10^7 steps for the forged datagram and
// leave the chain past every key a genuine datagram needs.
TEST(WaveKeyTrial, AForgedDatagramFarAheadLeavesTheChainForTheNextGenuineOne) {
  const WaveKey sender = chain_of(0x23);
  WaveKey receiver = sender;
  base::Bytes forged(60, 0x7E);
  forged[0] = kMediaKind;
  const std::uint32_t far = 1'000'000'000;
  for (int i = 0; i < 4; ++i) forged[1 + i] = static_cast<std::uint8_t>(far >> (8 * i));
  EXPECT_EQ(open_wave_datagram(receiver, forged).error(), OpenFault::too_far);
  // Within reach, its tag still fails: nothing is kept.
  base::Bytes near = forged;
  const std::uint32_t seq = 6'400;
  for (int i = 0; i < 4; ++i) near[1 + i] = static_cast<std::uint8_t>(seq >> (8 * i));
  EXPECT_EQ(open_wave_datagram(receiver, near).error(), OpenFault::bad_tag);
  EXPECT_EQ(receiver.step, 0u);
  EXPECT_TRUE(receiver.key == sender.key);

  struct Genuine {
    std::uint32_t seq;
    std::uint32_t step_after;
  } genuine[] = {{99, 0}, {100, 1}, {150, 1}, {199, 1}, {250, 2}};
  for (const Genuine& g : genuine) {
    WaveKey at = sender;
    advance_wave_key(at, step_of_seq(g.seq));
    const auto sealed = seal_wave_datagram(at.key.span(), g.seq, base::Bytes{4, 5, 6}, kMediaKind);
    ASSERT_TRUE(sealed);
    const auto opened = open_wave_datagram(receiver, *sealed);
    ASSERT_TRUE(opened) << g.seq;
    EXPECT_EQ(opened->payload, (base::Bytes{4, 5, 6}));
    EXPECT_EQ(receiver.step, g.step_after) << g.seq;
  }
}

}  // namespace
}  // namespace qorvat::wave
