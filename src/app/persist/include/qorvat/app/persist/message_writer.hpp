#pragma once
// The message persist writer: a thread that stores conversations' rows off the
// UI thread. Requests waiting together are taken as one batch; requests for
// one conversation are coalesced into its newest snapshot, stored once, at the
// place of its latest request, their signals kept in posting order. Each
// outcome is answered on the done channel when signals wait for it, and the UI
// is woken. A failure or an exception inside one persist ends only that
// persist; a persist the vault refused is answered with its conversation's
// token. Each request holds a durable-write ticket, dropped after its batch.
// An exception outside a persist (a waker that throws, memory running out
// between persists) ends the writer: it closes its requests and answers every
// conversation it had not answered as refused ("writer died"), so that the UI
// posts it again and the post finds the writer gone and starts a new one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "base/channel.hpp"
#include "base/durable_writes.hpp"
#include "base/event_wake.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/services/services.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::app {

struct MessagePersistRequest {
  conversation::Conversation conversation;
  std::shared_ptr<yelb::DeviceVault> vault;
  // Times of our own new rows that wait for this persist.
  std::vector<std::uint64_t> signals;
  base::DurableWrites::Ticket ticket;
};

// The outcome of a persist for the signals that waited on it: no error is success.
// A persist the vault refused also names its conversation, answered even
// without signals, so that the UI can post it again.
struct PersistDone {
  std::vector<std::uint64_t> signals;
  std::optional<std::string> error;
  std::optional<conversation::Id32> refused;
  // The conversation written, or refused before the write; all zero when no
  // conversation resolved.
  conversation::Id32 token{};
};

// The code the writer wakes the UI with after answering signals.
inline constexpr std::uint32_t kPersistDoneWake = 4;

struct MessageWriterStart {
  base::Receiver<MessagePersistRequest> requests;
  base::Sender<PersistDone> done;
  // Holds the flag the persist writers share.
  std::shared_ptr<services::Services> services;
  base::EventWake wake;
};

// The thread body; returns once every sender of the requests is gone and the
// channel is empty.
void message_persist_writer(MessageWriterStart start);

// The writer as the application holds it: its thread starts with the first
// post; the done channel lives as long as the application.
class MessageWriterSlot {
 public:
  MessageWriterSlot();
  ~MessageWriterSlot() { stop(); }
  MessageWriterSlot(const MessageWriterSlot&) = delete;
  MessageWriterSlot& operator=(const MessageWriterSlot&) = delete;

  // Posts the request, starting the writer when none runs, and again (with the
  // "DEAD" line) when the one running has gone.
  void post(MessagePersistRequest request, const std::shared_ptr<services::Services>& services,
            const base::EventWake& wake);
  // Answers signals without a persist (a post that was refused), naming the
  // conversation refused (all zero when none resolved).
  void answer(std::vector<std::uint64_t> signals, std::string error, const conversation::Id32& token);
  // The outcomes that came back since the last call; the conversations they
  // name as refused are kept until `take_refused`.
  std::vector<PersistDone> take_done();
  bool has_refused() const { return !refused_.empty(); }
  std::vector<conversation::Id32> take_refused() { return std::exchange(refused_, {}); }
  // Closes the requests: the writer stores what it holds and ends; waits for it.
  void stop();

 private:
  explicit MessageWriterSlot(std::pair<base::Sender<PersistDone>, base::Receiver<PersistDone>> done);
  void start(const std::shared_ptr<services::Services>& services, const base::EventWake& wake);

  std::optional<base::Sender<MessagePersistRequest>> requests_;
  std::thread thread_;
  base::Sender<PersistDone> done_tx_;
  base::Receiver<PersistDone> done_rx_;
  std::vector<conversation::Id32> refused_;
};

}  // namespace qorvat::app
