/*
 * Owns the lifetime of the two receive threads and connects them to the shared slots. Starting
 * takes a fresh session number, attaches a tagged inbox, then launches the network and decode
 * threads. Stopping signals and joins the decode thread before the network one. Shared state is
 * cleared only while no newer session has started, so a late teardown cannot erase its successor's
 * data. The sending side can only be stopped here, never started.
 */
#include "qorvat/wave/beam_session.hpp"

#include <system_error>
#include <utility>

#include "base/fatal.hpp"
#include "base/thread.hpp"

namespace qorvat::wave {
namespace {

template <class Fn>
std::thread start_or_die(const char* name, const char* failure, Fn&& fn) {
  try {
    return base::spawn_named(name, std::forward<Fn>(fn));
  } catch (const std::system_error&) {
    // A thread that cannot be created ends the program through base::fatal, so callers never see a
    // half-started session.
    base::fatal(failure);
  }
}

bool still_current(const BeamReceiveSession& session, const BeamHandles& handles) {
  // The counter equals a session's tag until the next session starts and raises it.
  return handles.beam.sessions.load() == session.inbox_tag;
}

}  // namespace

BeamReceiveSession::BeamReceiveSession(BeamReceiveSession&& other) noexcept { *this = std::move(other); }

BeamReceiveSession& BeamReceiveSession::operator=(BeamReceiveSession&& other) noexcept {
  if (this == &other) return *this;
  // Must run before the members are replaced: assigning over a joinable std::thread terminates the
  // program, and stopping needs the old handles and stop flags.
  if (handles && (rx_thread || decode_thread)) stop_beam_receive(*this, *handles);
  rx_stop = std::move(other.rx_stop);
  // A moved-from optional stays engaged, so exchange is used to empty it. Otherwise the source
  // would still seem to own a thread and would run the stop sequence in its destructor.
  rx_thread = std::exchange(other.rx_thread, std::nullopt);
  decode_stop = std::move(other.decode_stop);
  decode_thread = std::exchange(other.decode_thread, std::nullopt);
  inbox_tag = std::exchange(other.inbox_tag, 0);
  handles = std::move(other.handles);
  return *this;
}

BeamReceiveSession::~BeamReceiveSession() {
  if (handles && (rx_thread || decode_thread)) stop_beam_receive(*this, *handles);
}

BeamReceiveSession start_beam_threads(std::span<const std::uint8_t, 32> wave_secret, bool offerer,
                                      const BeamHandles& handles) {
  BeamReceiveSession session;
  session.handles = std::make_shared<const BeamHandles>(handles);
  session.inbox_tag = handles.beam.sessions.fetch_add(1) + 1;
  auto [tx, rx] = base::channel<base::Bytes>();
  // Attached before the thread starts, so datagrams that arrive meanwhile wait in the channel.
  handles.media.attach_beam_inbox(std::move(tx), session.inbox_tag);

  const BeamThreadHandles threads{handles.beam, handles.wait, handles.log};
  session.rx_stop = std::make_shared<BeamStop>();
  session.rx_thread = start_or_die("beam-rx", "beam-rx thread",
                                   [rx = std::move(rx), key = beam_receive_key(wave_secret, offerer),
                                    stop = session.rx_stop, threads]() mutable {
                                     // Moving the captured receiver and key into the loop is what
                                     // requires the lambda to be mutable.
                                     beam_rx_loop(std::move(rx), std::move(key), std::move(stop), threads);
                                   });
  session.decode_stop = std::make_shared<BeamStop>();
  session.decode_thread = start_or_die("beam-decode", "beam-decode thread",
                                       [stop = session.decode_stop, threads] { beam_decode_loop(stop, threads); });
  return session;
}

void stop_beam_receive(BeamReceiveSession& session, const BeamHandles& handles) {
  stop_beam_decode(session, handles);
  stop_beam_rx(session, handles);
}

// Safe to repeat, since a joined thread is reset, though each call still raises the picture
// generation.
void stop_beam_decode(BeamReceiveSession& session, const BeamHandles& handles) {
  if (session.decode_stop) session.decode_stop->stop.store(true);
  // Comes after the flag, so a woken loop sees the stop. If the nudge lands just before the loop
  // starts waiting it has no effect, and the join then takes up to one kBeamWait.
  handles.beam.frames.nudge();
  if (session.decode_thread) {
    if (session.decode_thread->joinable()) session.decode_thread->join();
    session.decode_thread.reset();
  }
  // Done after the join, when this session's decode thread can no longer touch the screen.
  if (still_current(session, handles)) handles.screen.beam_picture.put(std::nullopt);
  handles.screen.beam_picture_generation.fetch_add(1);
}

void stop_beam_rx(BeamReceiveSession& session, const BeamHandles& handles) {
  if (session.rx_stop) session.rx_stop->stop.store(true);
  (void)handles.media.detach_beam_inbox(session.inbox_tag);
  if (session.rx_thread) {
    if (session.rx_thread->joinable()) session.rx_thread->join();
    session.rx_thread.reset();
  }
  if (still_current(session, handles)) {
    // With the receive thread joined, nothing from this session can refill the queue after it is
    // cleared.
    handles.beam.frames.clear();
    handles.beam.clear_stream_info();
  }
}

void stop_beam_send(BeamSendSlot& slot, BeamSlots& beam) {
  if (slot.stop) slot.stop->stop.store(true);
  if (slot.sender) {
    if (slot.sender->joinable()) slot.sender->join();
    slot.sender.reset();
  }
  // The outgoing state holds key material, so it is wiped only after the sender thread has
  // finished.
  beam.wipe_outgoing();
}

// Does nothing outside a call. An active sender is stopped; otherwise the only effect is a log
// line that says why sending cannot begin.
void toggle_beam(const std::optional<WaveState>& call, bool has_wave_secret, std::optional<BeamSendSlot>& send,
                 BeamSlots& beam, WaveLog& log) {
  if (!call) return;
  if (send) {
    stop_beam_send(*send, beam);
    send.reset();
    log.line("BEAM: stopped sending");
    return;
  }
  if (has_wave_secret) {
    log.line("BEAM: {}", {logging::LogValue::of_text("BEAM: no camera path on this platform yet (docs/beams.md stage 5)")});
    return;
  }
  log.line("BEAM: no wave secret \u2014 cannot beam");
}

}  // namespace qorvat::wave
