#include "qorvat/network/zemk/relay/notice_listener.hpp"

#include <string_view>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "qorvat/network/zemk/relay/pair_event.hpp"

namespace qorvat::network::zemk {

namespace {

namespace asio = boost::asio;

// Every step runs on the listener's strand. A pass is numbered; the timer of a
// pass that a message ended finds a newer number and does nothing (timers are
// never cancelled from here: their handlers may run on another runtime thread).
class Listener final : public std::enable_shared_from_this<Listener> {
 public:
  Listener(const NoticeRuntime& runtime, std::shared_ptr<std::atomic<bool>> cancel,
           std::function<void(const PairEvent&)> notice, std::function<void()> ended)
      : strand_(asio::make_strand(*runtime.io)),
        connector_(runtime.connector),
        timers_(runtime.timers),
        cancel_(std::move(cancel)),
        notice_(std::move(notice)),
        ended_(std::move(ended)) {}

  void start() {
    asio::post(strand_, [self = shared_from_this()] {
      if (!self->connector_ || !self->timers_) return self->finish();
      self->connector_->connect([self](std::expected<std::shared_ptr<PipeConnection>, std::string> r) {
        asio::post(self->strand_, [self, r = std::move(r)]() mutable { self->connected(std::move(r)); });
      });
    });
  }

 private:
  void connected(std::expected<std::shared_ptr<PipeConnection>, std::string> r) {
    if (!r || !*r) return finish();
    conn_ = std::move(*r);
    next_pass();
  }

  bool cancelled() const { return cancel_ && cancel_->load(); }

  // A pass after a message: the next read and a fresh timer.
  void next_pass() {
    start_timer();
    auto self = shared_from_this();
    conn_->read([self](PipeItem item) {
      asio::post(self->strand_, [self, item = std::move(item)]() mutable { self->arrived(std::move(item)); });
    });
  }

  void start_timer() {
    const std::uint64_t pass = ++pass_;
    auto self = shared_from_this();
    timers_->start(kNoticePass, [self, pass] { asio::post(self->strand_, [self, pass] { self->timer_fired(pass); }); });
  }

  // A pass the timer ended: the read asked for earlier is still out, and the
  // next pass waits on it.
  void timer_fired(std::uint64_t pass) {
    if (done_ || pass != pass_) return;
    if (cancelled()) return finish();
    start_timer();
  }

  void arrived(PipeItem item) {
    if (done_) return;
    if (cancelled()) return finish();
    switch (item.kind) {
      case PipeItem::Kind::binary:
      case PipeItem::Kind::other:
        if (auto event = parse_pair_event(item.bytes)) notice_(*event);
        return next_pass();
      case PipeItem::Kind::close:  // a close carries no notice, and nothing comes after it
      case PipeItem::Kind::end:
      case PipeItem::Kind::error:
        return finish();
    }
  }

  void finish() {
    if (done_) return;
    done_ = true;
    if (conn_) conn_->close();
    // What the pending timer and read still hold must not hold the rest.
    conn_.reset();
    connector_.reset();
    timers_.reset();
    { auto released = std::move(notice_); }  // a wake sender it holds closes here
    cancel_.reset();
    if (auto ended = std::move(ended_)) ended();
  }

  asio::strand<asio::io_context::executor_type> strand_;
  std::shared_ptr<PipeConnector> connector_;
  std::shared_ptr<timer::Timers> timers_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::function<void(const PairEvent&)> notice_;
  std::function<void()> ended_;
  std::shared_ptr<PipeConnection> conn_;
  std::uint64_t pass_ = 0;
  bool done_ = false;
};

void spawn(const NoticeRuntime& runtime, std::shared_ptr<std::atomic<bool>> cancel,
           std::function<void(const PairEvent&)> notice, std::function<void()> ended) {
  std::make_shared<Listener>(runtime, std::move(cancel), std::move(notice), std::move(ended))->start();
}

// Wakes the owner for the notices of the watched handle (of one kind, when given).
std::function<void(const PairEvent&)> waking(NoticeListenerState& state, std::string_view only_kind) {
  auto wake = std::make_shared<base::Sender<::zemk::NoticeWake>>(std::move(state.wake));
  return [wake, hp = state.hp, only_kind](const PairEvent& event) {
    if (event.hp != hp || (!only_kind.empty() && event.k != only_kind)) return;
    (void)wake->send(::zemk::NoticeWake{});
  };
}

class ServiceBindNotices final : public ::zemk::BindNotices {
 public:
  explicit ServiceBindNotices(NoticeRuntime runtime) : runtime_(std::move(runtime)) {}

  std::shared_ptr<void> watch_requests(const ::zemk::Key32& hp, base::Sender<::zemk::NoticeWake> wake) override {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    request_notice_listener(runtime_, NoticeListenerState{std::move(wake), cancel, hp});
    return std::shared_ptr<void>(cancel.get(), [cancel](void*) { cancel->store(true); });
  }

 private:
  const NoticeRuntime runtime_;
};

}  // namespace

void join_notice_listener(const NoticeRuntime& runtime, NoticeListenerState state, std::function<void()> ended) {
  auto notice = waking(state, {});
  spawn(runtime, std::move(state.cancel), std::move(notice), std::move(ended));
}

void request_notice_listener(const NoticeRuntime& runtime, NoticeListenerState state, std::function<void()> ended) {
  auto notice = waking(state, "request");
  spawn(runtime, std::move(state.cancel), std::move(notice), std::move(ended));
}

void notice_feed_listener(const NoticeRuntime& runtime, std::shared_ptr<std::atomic<bool>> cancel,
                          std::function<void(const PairEvent&)> notice, std::function<void()> ended) {
  spawn(runtime, std::move(cancel), std::move(notice), std::move(ended));
}

std::shared_ptr<::zemk::BindNotices> make_bind_notices(NoticeRuntime runtime) {
  return std::make_shared<ServiceBindNotices>(std::move(runtime));
}

}  // namespace qorvat::network::zemk
