/*
 * Makes the repair symbol for a window and releases queued repair entries for sending. A whole
 * window counts as one source symbol in one source block, so the code parameters follow from its
 * length alone. The encoder then yields symbol 1, the first one after the source symbol 0.
 */
#include "qorvat/wave/repair_queue.hpp"

#include <array>
#include <stdexcept>

#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/raptorq/block.hpp"

namespace qorvat::wave {
namespace {

raptorq::TransmissionParameters derive_window_parameters(std::size_t bytes) {
  const raptorq::ParameterRequest request{.transfer_length = bytes,
                                          .max_payload = static_cast<std::uint16_t>(bytes),
                                          .decoder_memory = 10u << 20,
                                          .alignment = 8};
  auto params = raptorq::derive_parameters(request);
  // Callers rely on one window being exactly one symbol, so parameters that would split or pad the
  // window throw here instead of giving a repair of another size.
  if (!params || params->source_blocks != 1 || params->sub_blocks != 1 || params->symbol_size != bytes) {
    throw std::logic_error("a window is not one fountain-code symbol");
  }
  return *params;
}

}  // namespace

raptorq::TransmissionParameters window_repair_parameters(std::size_t bytes) {
  // The four Opus window lengths, derived once.
  static const std::array<raptorq::TransmissionParameters, kPlaidTier> per_tier = [] {
    std::array<raptorq::TransmissionParameters, kPlaidTier> out{};
    for (std::uint8_t t = 0; t < kPlaidTier; ++t) out[t] = derive_window_parameters(window_bytes(t));
    return out;
  }();
  // Tiers are matched by byte length; any other length is derived afresh on each call.
  for (const auto& p : per_tier) {
    if (p.transfer_length == bytes) return p;
  }
  return derive_window_parameters(bytes);
}

base::Bytes encode_window_repair(base::ByteView window) {
  const raptorq::TransmissionParameters params = window_repair_parameters(window.size());
  auto encoder = raptorq::BlockEncoder::make(window, params.symbol_size);
  if (!encoder) throw std::logic_error("a window is not one fountain-code symbol");
  return encoder->symbol(1);
}

std::optional<RepairEntry> RepairQueue::pop_for_send() {
  // A lone entry stays put, so an entry leaves only while another one is queued with it.
  if (entries_.size() < 2) return std::nullopt;
  RepairEntry e = std::move(entries_.front());
  entries_.pop_front();
  return e;
}

}  // namespace qorvat::wave
