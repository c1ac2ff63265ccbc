#pragma once
// A call's beam sessions as the UI thread holds them: the receive session (the
// threads "beam-rx" and "beam-decode", started at the media start of a call
// with a wave secret) and the send slot, which stays empty: there is no
// camera source, so asking to beam stops a sender that exists or says why
// none can start.
//
// Each receive session tags the video inbox it installs; stopping a session
// drops the inbox, the queued frames, the stream description and the picture
// only while they are still its own, so a session stopped after its
// replacement started leaves the new one running.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <thread>

#include "qorvat/wave/beam.hpp"
#include "qorvat/wave/beam_slots.hpp"
#include "qorvat/wave/call_screen_slots.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qorvat/wave/wave_log.hpp"
#include "qorvat/wave/wave_state.hpp"

namespace qorvat::wave {

// What the sessions meet of the rest of the program; it outlives every session.
struct BeamHandles {
  MediaSlots& media;
  BeamSlots& beam;
  CallScreenSlots& screen;
  BeamWait& wait;
  WaveLog& log;
  // Kept alive for as long as a session holds these handles (the program's services).
  std::shared_ptr<const void> owner;
};

// A session still running when it is dropped is stopped then (the program's
// exit); one moved from owns nothing.
struct BeamReceiveSession {
  BeamReceiveSession() = default;
  BeamReceiveSession(BeamReceiveSession&& other) noexcept;
  BeamReceiveSession& operator=(BeamReceiveSession&& other) noexcept;
  ~BeamReceiveSession();

  std::shared_ptr<BeamStop> rx_stop;
  std::optional<std::thread> rx_thread;
  std::shared_ptr<BeamStop> decode_stop;
  std::optional<std::thread> decode_thread;
  // The tag of the video inbox this session installed.
  std::uint64_t inbox_tag = 0;
  // What it was started with (none once moved from).
  std::shared_ptr<const BeamHandles> handles;
};

struct BeamSendSlot {
  std::shared_ptr<BeamStop> stop = std::make_shared<BeamStop>();
  std::optional<std::thread> sender;
};

// Installs a fresh video inbox and starts both threads; `offerer` is set on
// the device that placed the call.
BeamReceiveSession start_beam_threads(std::span<const std::uint8_t, 32> wave_secret, bool offerer,
                                      const BeamHandles& handles);
// The decode half, then the receive half.
void stop_beam_receive(BeamReceiveSession& session, const BeamHandles& handles);
void stop_beam_decode(BeamReceiveSession& session, const BeamHandles& handles);
void stop_beam_rx(BeamReceiveSession& session, const BeamHandles& handles);

// Stops a sender: its flag raised, its thread joined, the outgoing state wiped.
void stop_beam_send(BeamSendSlot& slot, BeamSlots& beam);

// The call screen's beam button: nothing without a call; stops a sending
// session; otherwise logs why sending cannot start.
void toggle_beam(const std::optional<WaveState>& call, bool has_wave_secret, std::optional<BeamSendSlot>& send,
                 BeamSlots& beam, WaveLog& log);

}  // namespace qorvat::wave
