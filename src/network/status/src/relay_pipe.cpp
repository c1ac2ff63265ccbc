/*
 * Keeps a connection to the relay open, opens the signed envelopes that arrive on it and pushes
 * their inner frames into the inject queue. It runs as a state machine on callbacks: connect leads
 * to on_connected, after which reads and ticks are parked in pending_item_ and pending_tick_ and
 * worked off by after_turn while busy_ is clear. A lost connection goes through teardown, which
 * schedules a new connect; a closed inject queue goes through end_task, which is final. gen_ rises
 * at each of these steps, so callbacks made before it do nothing.
 */
#include "qorvat/network/status/relay_pipe.hpp"

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qxd/orven_time.hpp"
#include "qorvat/network/status/frame_gate.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"
#include "qorvat/network/zemk/relay/relay_envelope.hpp"

namespace qorvat::network::status {

namespace {

using logging::LogValue;

using logging::info;

}  // namespace

// A callback that runs only while this task lives and its generation is current.
template <class F>
auto RelayPipe::guarded(F f) {
  // The generation is captured when the wrapper is made, not when it runs. Code that raises gen_
  // must therefore do so before it wraps its next callback, or that callback would be dead from
  // the start. The weak pointer keeps a pending callback from holding the pipe alive.
  return [weak = weak_from_this(), gen = gen_, f = std::move(f)](auto&&... args) mutable {
    auto self = weak.lock();
    if (!self || self->gen_ != gen || self->ended_) return;
    f(*self, std::forward<decltype(args)>(args)...);
  };
}

// The callback runs under mu_, so once stop_listening has returned on another thread, no call of
// the old callback is still running.
void RelayPipeRetry::raise() {
  std::lock_guard lock(mu_);
  if (on_raise_) on_raise_();
}

void RelayPipeRetry::listen(std::function<void()> on_raise) {
  std::lock_guard lock(mu_);
  on_raise_ = std::move(on_raise);
}

void RelayPipeRetry::stop_listening() {
  std::lock_guard lock(mu_);
  on_raise_ = nullptr;
}

RelayPipe::RelayPipe(boost::asio::io_context& io, timer::Timers& timers, RelayPipeStart start)
    : io_(io), timers_(timers), start_(std::move(start)) {
  // A device_hex that does not decode to exactly the length of own_key_ leaves own_key_ at its
  // initial value.
  if (auto key = base::from_hex(start_.device_hex); key && key->size() == own_key_.size()) {
    std::copy(key->begin(), key->end(), own_key_.begin());
  }
}

RelayPipe::~RelayPipe() {
  if (start_.retry) start_.retry->stop_listening();
  if (conn_) conn_->close();
  set_live(false);
}

// Connecting has to wait until make_shared is done, because guarded and the retry listener use
// weak_from_this, which gives nothing inside the constructor.
std::shared_ptr<RelayPipe> RelayPipe::spawn(boost::asio::io_context& io, timer::Timers& timers, RelayPipeStart start) {
  auto pipe = std::make_shared<RelayPipe>(io, timers, std::move(start));
  info("PIPE: relay pipe task started (dev {}...)", {LogValue::of_text(pipe->start_.device_hex.substr(0, 8))});
  if (pipe->start_.retry) {
    // The pipe's own members have no lock, so the listener touches none of them and posts
    // retry_now to io instead. It holds io by reference, so io must outlive the listener.
    pipe->start_.retry->listen([weak = pipe->weak_from_this(), &io] {
      boost::asio::post(io, [weak] {
        if (auto self = weak.lock()) self->retry_now();
      });
    });
  }
  pipe->connect();
  return pipe;
}

void RelayPipe::set_live(bool live) {
  if (start_.live) start_.live->store(live);
}

void RelayPipe::connect() {
  ++gen_;
  if (retry_timer_) retry_timer_->cancel();
  // An empty retry_timer_ means that no wait is pending; retry_now relies on this to leave a
  // running connect or a live connection alone.
  retry_timer_.reset();
  start_.connector->connect(guarded([](RelayPipe& self, auto result) { self.on_connected(std::move(result)); }));
}

// A wait for the next connect ends now and the waits start again from the
// shortest; a connection or a connect in progress is left alone.
void RelayPipe::retry_now() {
  if (ended_) return;
  retry_delay_ = kPipeRetryDelay;
  // The next failure then logs its reason again instead of counting as a repeat of the old one.
  failure_logged_ = false;
  if (retry_timer_) {
    info("PIPE: retrying now — the network changed or the service answers again");
    connect();
  }
}

// Each failure doubles the next wait up to kPipeRetryCap. With a first delay d and a cap of 4d the
// waits are d, 2d, 4d, 4d: the first failure logs its error, the next two log their new wait, and
// the fourth is silent because its wait equals logged_wait_.
void RelayPipe::on_connected(std::expected<std::shared_ptr<zemk::PipeConnection>, std::string> result) {
  if (!result) {
    const std::chrono::seconds wait = retry_delay_;
    if (!failure_logged_) {
      info("PIPE: connect failed: {} — retrying", {LogValue::of_text(result.error())});
      failure_logged_ = true;
    } else if (wait != logged_wait_) {
      info("PIPE: connect still failing — next try in {} s", {LogValue::of_unsigned(wait.count())});
    }
    logged_wait_ = wait;
    retry_delay_ = std::min(wait * 2, std::chrono::seconds(kPipeRetryCap));
    retry_timer_ = timers_.start(wait, guarded([](RelayPipe& self) { self.connect(); }));
    return;
  }
  retry_delay_ = kPipeRetryDelay;
  failure_logged_ = false;
  info("PIPE: connected — relay is a live socket now");
  set_live(true);
  conn_ = std::move(*result);
  // This must be set before the first tick, or handle_tick would measure the silence from the
  // previous connection and could drop the new one at once.
  last_heard_ = timers_.clock().monotonic_now();
  // Control traffic counts as a sign of life too, so a connection that carries no envelopes is not
  // taken for silent.
  conn_->on_control(guarded([](RelayPipe& self) { self.last_heard_ = self.timers_.clock().monotonic_now(); }));
  read_next();
  // The first tick fires at once.
  pending_tick_ = true;
  after_turn();
}

void RelayPipe::read_next() {
  conn_->read(guarded([](RelayPipe& self, zemk::PipeItem item) { self.on_item(std::move(item)); }));
}

void RelayPipe::on_item(zemk::PipeItem item) {
  last_heard_ = timers_.clock().monotonic_now();
  // One slot is enough, since the next read starts only after this item has been handled.
  pending_item_ = std::move(item);
  after_turn();
}

// A path that keeps the connection must lead to one read_next, at once or after the wait for
// inject room; without it nothing more would be read. The paths that tear down must not read,
// since conn_ is gone by then.
void RelayPipe::handle_item(zemk::PipeItem item) {
  switch (item.kind) {
    case zemk::PipeItem::Kind::end:
      teardown();
      return;
    case zemk::PipeItem::Kind::error:
      info("PIPE: read error: {}", {LogValue::of_text(item.error)});
      teardown();
      return;
    case zemk::PipeItem::Kind::close:
      info("PIPE: server closed");
      teardown();
      return;
    case zemk::PipeItem::Kind::other:
      read_next();
      return;
    case zemk::PipeItem::Kind::binary:
      open_envelope(item.bytes);
      return;
  }
}

void RelayPipe::open_envelope(const base::Bytes& message) {
  zemk::RelayAdmission admission;
  admission.own_key = own_key_;
  admission.is_known = [this](const Key32& k) {
    return known_sender(FrameGate{start_.contacts.get(), start_.rosters.get(), nullptr}, k);
  };
  admission.now_ticks = qxd::OrvenTime::now(*start_.clock);
  auto envelope = zemk::open_relay_envelope_for(message, admission);
  if (!envelope) {
    info("PIPE: ← {}B dropped — {}",
         {LogValue::of_unsigned(message.size()),
          LogValue::of_text(envelope.error().kind == zemk::RelayRefusalKind::malformed ||
                                    envelope.error().kind == zemk::RelayRefusalKind::bad_signature
                                ? std::string("not a valid signed relay envelope")
                                : std::string(envelope.error().text))});
    read_next();
    return;
  }
  std::string sender = short_key(envelope->sender);
  info("PIPE: ← {}B envelope from {} → {}B inner (injecting)",
       {LogValue::of_unsigned(message.size()), LogValue::of_text(sender), LogValue::of_unsigned(envelope->inner.size())});
  // The frame is kept in waiting_ because it may have to be pushed again: on_room offers the same
  // object, which relies on push leaving it intact when it reports full.
  waiting_ = Waiting{RelayedFrame{envelope->sender, std::move(envelope->inner)}, message.size(), std::move(sender)};
  switch (start_.inject->push(waiting_->frame)) {
    case PushOutcome::pushed:
      waiting_.reset();
      read_next();
      return;
    case PushOutcome::closed:
      end_task();
      return;
    case PushOutcome::full:
      // While busy_ is set and no read is started, further envelopes stay in the connection and
      // ticks stay parked. The timer and the wait for room now race; the one that settles the
      // frame clears waiting_, and the other returns if it finds it empty.
      busy_ = true;
      inject_timer_ = timers_.start(kPipeInjectWait, guarded([](RelayPipe& self) { self.on_inject_timeout(); }));
      start_.inject->async_wait_room(io_, guarded([](RelayPipe& self) { self.on_room(); }));
      return;
  }
}

void RelayPipe::on_room() {
  if (!waiting_) return;
  switch (start_.inject->push(waiting_->frame)) {
    case PushOutcome::pushed:
      waiting_.reset();
      // The timer belongs to the frame just delivered; left running, it could later drop a newer
      // frame before that one's own time is up.
      if (inject_timer_) inject_timer_->cancel();
      busy_ = false;
      read_next();
      after_turn();
      return;
    case PushOutcome::closed:
      end_task();
      return;
    case PushOutcome::full:
      // The timer set at the first refusal keeps running, so repeated full results do not extend
      // the frame's total wait.
      start_.inject->async_wait_room(io_, guarded([](RelayPipe& self) { self.on_room(); }));
      return;
  }
}

void RelayPipe::on_inject_timeout() {
  if (!waiting_) return;
  info("PIPE: inject backpressure — dispatcher hasn't drained in 5s, {}B frame from {} dropped",
       {LogValue::of_unsigned(waiting_->envelope_bytes), LogValue::of_text(waiting_->sender)});
  waiting_.reset();
  busy_ = false;
  read_next();
  // A tick that came due during the wait is handled here, as nothing else would pick it up before
  // the next event.
  after_turn();
}

void RelayPipe::start_tick(std::chrono::nanoseconds after) {
  tick_timer_ = timers_.start(after, guarded([](RelayPipe& self) {
                                self.pending_tick_ = true;
                                self.after_turn();
                              }));
}

void RelayPipe::handle_tick() {
  // The next tick follows a full period after this one, however late it came.
  start_tick(kPipePingPeriod);
  const auto now = timers_.clock().monotonic_now();
  // A silent connection is given up here even if writes to it still succeed. The limit is checked
  // once per tick, so the silence can run past it by up to about one period, or longer if the task
  // is busy.
  if (now - last_heard_ >= kPipeSilenceLimit) {
    info("PIPE: silent past the liveness window — reconnecting");
    teardown();
    return;
  }
  // Items that arrive while the ping is being written are parked until on_pinged clears busy_.
  busy_ = true;
  conn_->ping(guarded([](RelayPipe& self, std::expected<void, std::string> r) { self.on_pinged(std::move(r)); }));
}

void RelayPipe::on_pinged(std::expected<void, std::string> result) {
  busy_ = false;
  if (!result) {
    info("PIPE: ping write failed — reconnecting");
    teardown();
    return;
  }
  after_turn();
}

// Handles what came while the task was busy: the item first, then the tick.
void RelayPipe::after_turn() {
  // Handling an item or a tick may tear the connection down. The saved generation ends this loop
  // even if a new connection were already in place, so an old turn never works on a new
  // connection.
  const Gen gen = gen_;
  while (!busy_ && !ended_ && conn_ && gen == gen_) {
    if (pending_item_) {
      zemk::PipeItem item = std::move(*pending_item_);
      // The slot is emptied before the item is handled, because handling it starts the next read,
      // which fills the slot again.
      pending_item_.reset();
      handle_item(std::move(item));
    } else if (pending_tick_) {
      pending_tick_ = false;
      handle_tick();
    } else {
      break;
    }
  }
}

void RelayPipe::teardown() {
  // Raised before the close, so that callbacks the close may set off are ignored, and before the
  // retry below, whose guard must carry the new value.
  ++gen_;
  for (auto* t : {&tick_timer_, &inject_timer_}) {
    if (*t) (*t)->cancel();
    t->reset();
  }
  if (conn_) conn_->close();
  conn_.reset();
  set_live(false);
  busy_ = false;
  pending_tick_ = false;
  pending_item_.reset();
  // A frame still waiting for inject room is lost with the connection.
  waiting_.reset();
  retry_timer_ = timers_.start(kPipeRetryDelay, guarded([](RelayPipe& self) { self.connect(); }));
}

// Ends the task for good once the inject queue is closed. No retry is scheduled, and ended_ stops
// both the guarded callbacks and retry_now, which is posted without a generation check.
void RelayPipe::end_task() {
  ++gen_;
  ended_ = true;
  for (auto* t : {&tick_timer_, &inject_timer_, &retry_timer_}) {
    if (*t) (*t)->cancel();
    t->reset();
  }
  if (conn_) conn_->close();
  conn_.reset();
  set_live(false);
  waiting_.reset();
}

}  // namespace qorvat::network::status
