/*
 * Derives per-direction call keys from a shared secret and steps them forward through a one-way
 * chain. A receiver can try a later step on a copy with trial_wave_key and adopt it with
 * commit_wave_key, leaving the live chain untouched until then.
 */
#include "qorvat/wave/wave_key.hpp"

#include <algorithm>
#include <string_view>

#include "primitives/blake3.hpp"

namespace qorvat::wave {
namespace {

constexpr std::string_view kOfferToAnswer = "o>a";
constexpr std::string_view kAnswerToOffer = "a>o";

// derive_key(direction context, base ‖ label), the 35-byte material wiped.
WaveKey direction_key(std::span<const std::uint8_t, 32> base_key, std::string_view label) {
  static const primitives::Blake3DeriveContext context("QORVAT_WAVE_v1 direction step0");
  std::array<std::uint8_t, 35> material{};
  std::ranges::copy(base_key, material.begin());
  std::ranges::copy(label, material.begin() + 32);
  WaveKey out{primitives::blake3_derive_key(context, material), 0};
  base::wipe(material);
  return out;
}

}  // namespace

// Going from step 2 to 5 derives three keys, each from the one before, and wipes the old one, so
// an earlier step cannot be reached again. An equal target succeeds and changes nothing.
bool advance_wave_key(WaveKey& chain, std::uint32_t target) {
  if (target < chain.step) return false;
  static const primitives::Blake3DeriveContext context("QORVAT_WAVE_v1 step");
  while (chain.step < target) {
    base::Secret<32> next = primitives::blake3_derive_key(context, chain.key.span());
    base::wipe(chain.key.span());
    chain.key = next;  // `next` wipes itself
    ++chain.step;
  }
  return true;
}

std::optional<WaveKey> trial_wave_key(const WaveKey& chain, std::uint32_t target) {
  // The first test keeps the unsigned subtraction from wrapping; the second bounds the number of
  // derivations a single trial can cost.
  if (target < chain.step || target - chain.step > kMaxStepsAhead) return std::nullopt;
  std::optional<WaveKey> candidate(chain);
  advance_wave_key(*candidate, target);
  return candidate;
}

bool commit_wave_key(WaveKey& chain, const WaveKey& candidate) {
  if (candidate.step < chain.step) return false;
  base::wipe(chain.key.span());
  chain.key = candidate.key;
  chain.step = candidate.step;
  return true;
}

// The labels swap with the role, so the offerer's media_tx equals the answerer's media_rx.
// Feedback keys start from a separately derived secret and so differ from the media keys.
CallKeys derive_call_keys(std::span<const std::uint8_t, 32> call_secret, bool offerer) {
  const std::string_view own = offerer ? kOfferToAnswer : kAnswerToOffer;
  const std::string_view peer = offerer ? kAnswerToOffer : kOfferToAnswer;
  const base::Secret<32> fill = primitives::blake3_derive_key("QORVAT_WAVE_v1 recording fill", call_secret);
  return CallKeys{
      .media_tx = direction_key(call_secret, own),
      .media_rx = direction_key(call_secret, peer),
      .feedback_tx = direction_key(fill.span(), own),
      .feedback_rx = direction_key(fill.span(), peer),
  };
}

WaveKey beam_receive_key(std::span<const std::uint8_t, 32> call_secret, bool offerer) {
  const base::Secret<32> beam = primitives::blake3_derive_key("QORVAT_WAVE_v1 beam video", call_secret);
  return direction_key(beam.span(), offerer ? kAnswerToOffer : kOfferToAnswer);
}

}  // namespace qorvat::wave
