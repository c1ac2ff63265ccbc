#include "qorvat/app/persist/message_writer.hpp"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

#include "logging/log.hpp"
#include "qorvat/app/persist/coalesced_batch.hpp"
#include "qorvat/storage/message_persist.hpp"

namespace qorvat::app {
namespace {

// One conversation of a batch: its newest snapshot, with the signals of every
// request it stands for.
struct Entry {
  conversation::Conversation conversation;
  std::shared_ptr<yelb::DeviceVault> vault;
  std::vector<std::uint64_t> signals;

  const conversation::Id32& key() const { return conversation.token; }
};

struct Batch : CoalescedBatch<Entry> {
  void add(MessagePersistRequest r) {
    CoalescedBatch::add(Entry{std::move(r.conversation), std::move(r.vault), std::move(r.signals)},
                        std::move(r.ticket));
  }
};

enum class Outcome { stored, failed, panicked };

// The persist of one entry; an exception inside it ends only this persist.
Outcome persist(const Entry& e, std::string& error) {
  try {
    auto stored = storage::persist_conversation_snapshot(e.conversation, e.vault);
    if (stored) return Outcome::stored;
    error = yelb::yelb_error_fmt(stored.error());
    return Outcome::failed;
  } catch (...) {
    return Outcome::panicked;
  }
}

// Persists one entry and answers it when something waits for the answer;
// whether it answered.
bool serve_entry(Entry& e, MessageWriterStart& start) {
  std::string error;
  std::optional<std::string> answer;
  std::optional<conversation::Id32> refused;
  switch (persist(e, error)) {
    case Outcome::stored:
      if (start.services->clear_persist_failing()) {
        logging::info("STORAGE: recovered \u2014 a message persist succeeded after an earlier failure");
      }
      break;
    case Outcome::failed:
      logging::info("STORAGE: async message persist failed: {}", {logging::LogValue::of_text(error)});
      start.services->raise_persist_failing();
      answer = error;
      refused = e.conversation.token;
      break;
    case Outcome::panicked:
      logging::info("STORAGE: message persist writer caught a PANIC \u2014 snapshot dropped, writer survives");
      answer = "writer panicked";
      break;
  }
  if (e.signals.empty() && !refused) return false;
  (void)start.done.send(PersistDone{std::move(e.signals), std::move(answer), refused, e.conversation.token});
  return true;
}

// A writer ended by an exception outside a persist: its requests are closed at
// once, and every conversation it had not answered yet (in the batch it held,
// or still queued) is answered as refused, so that the UI posts it again, to
// a new writer.
void hand_back(std::vector<Entry> unanswered, MessageWriterStart& start) {
  Batch queued;
  for (MessagePersistRequest& r : start.requests.close()) queued.add(std::move(r));
  std::ranges::move(queued.entries, std::back_inserter(unanswered));
  logging::info("STORAGE: message persist writer died \u2014 {} conversation(s) handed back to be posted again",
                {logging::LogValue::of_unsigned(unanswered.size())});
  for (Entry& e : unanswered) {
    (void)start.done.send(PersistDone{std::move(e.signals), "writer died", e.conversation.token, e.conversation.token});
  }
  base::post_event(start.wake, kPersistDoneWake);
}

}  // namespace

void message_persist_writer(MessageWriterStart start) {
  Batch batch;
  std::size_t answered = 0;
  try {
    while (auto first = start.requests.recv()) {
      batch.add(std::move(*first));
      while (auto more = start.requests.try_recv()) batch.add(std::move(*more));
      for (Entry& e : batch.entries) {
        const bool woke = serve_entry(e, start);
        ++answered;
        if (woke) base::post_event(start.wake, kPersistDoneWake);
      }
      // The tickets go with the batch: the count falls by the requests taken.
      batch = Batch{};
      answered = 0;
    }
  } catch (...) {
    std::vector<Entry> unanswered(std::make_move_iterator(batch.entries.begin() + static_cast<std::ptrdiff_t>(answered)),
                                  std::make_move_iterator(batch.entries.end()));
    try {
      hand_back(std::move(unanswered), start);
    } catch (...) {
      // Nothing more can be told; the requests are closed either way.
      (void)start.requests.close();
    }
  }
}

namespace {

std::pair<base::Sender<PersistDone>, base::Receiver<PersistDone>> done_channel() { return base::channel<PersistDone>(); }

}  // namespace

MessageWriterSlot::MessageWriterSlot() : MessageWriterSlot(done_channel()) {}

MessageWriterSlot::MessageWriterSlot(std::pair<base::Sender<PersistDone>, base::Receiver<PersistDone>> done)
    : done_tx_(std::move(done.first)), done_rx_(std::move(done.second)) {}

void MessageWriterSlot::start(const std::shared_ptr<services::Services>& services, const base::EventWake& wake) {
  stop();
  auto [tx, rx] = base::channel<MessagePersistRequest>();
  requests_.emplace(std::move(tx));
  thread_ = std::thread(message_persist_writer, MessageWriterStart{std::move(rx), done_tx_, services, wake});
}

void MessageWriterSlot::post(MessagePersistRequest request, const std::shared_ptr<services::Services>& services,
                             const base::EventWake& wake) {
  if (!requests_) start(services, wake);
  auto sent = requests_->send(std::move(request));
  if (sent) return;
  logging::info("STORAGE: message persist writer was DEAD \u2014 respawning and retrying");
  start(services, wake);
  (void)requests_->send(std::move(sent.error()));
}

void MessageWriterSlot::answer(std::vector<std::uint64_t> signals, std::string error, const conversation::Id32& token) {
  if (signals.empty()) return;
  (void)done_tx_.send(PersistDone{std::move(signals), std::move(error), std::nullopt, token});
}

std::vector<PersistDone> MessageWriterSlot::take_done() {
  std::vector<PersistDone> out;
  while (auto d = done_rx_.try_recv()) {
    if (d->refused && std::ranges::find(refused_, *d->refused) == refused_.end()) refused_.push_back(*d->refused);
    out.push_back(std::move(*d));
  }
  return out;
}

void MessageWriterSlot::stop() {
  requests_.reset();
  if (thread_.joinable()) thread_.join();
}

}  // namespace qorvat::app
