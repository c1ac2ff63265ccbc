#pragma once
// What a running call shows: the traces of band energies of the sent and the
// received audio (the call screen's level rings), and the link figures the
// engine publishes for the call screen each second.

#include <cstdint>
#include <span>

#include "qorvat/wave/audio_bridge.hpp"
#include "qorvat/wave/call_screen_slots.hpp"
#include "qorvat/wave/round_trip.hpp"

namespace qorvat::wave {

// One frame into a trace: the frame is `position` / 240 (rounded toward minus
// infinity); its cell (the frame's low 8 bits) takes the mean squares of the
// samples and of their three bands, each over 2^30, zeros without samples.
void trace_record(LevelRing& trace, std::int64_t position, std::span<const std::int16_t> samples);

// The set windows of the jitter controller's loss ring.
std::uint32_t loss_ring_count(const LossRing& ring);

// The once-a-second figures: the round trip (only once the call has one), the
// loss ring, the jitter target and the send tier.
void publish_link_values(CallScreenSlots& screen, const RoundTrip& rtt, const LossRing& losses,
                         std::uint64_t jitter_target, std::uint8_t send_tier);

}  // namespace qorvat::wave
