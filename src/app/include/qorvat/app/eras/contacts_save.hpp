#pragma once
// The one "contacts-save" worker: contact records saved off the UI thread, in
// the order they were queued. A newer copy of a contact replaces its copy still
// waiting in the queue, and a synchronous save of a contact first drops its
// waiting copies (and waits out the one being written), so an older copy never
// lands after a newer save. The thread runs while the queue holds records and
// ends when it is empty; the next queued record starts it again.

#include <condition_variable>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qorvat/types/contact.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::app::era {

// Starts a named thread running the body; false when it could not be made.
using SaveThreadStarter = std::function<bool(std::string name, std::function<void()> body)>;
// Writes one contact record.
using ContactWriter = std::function<std::expected<void, yelb::YelbError>(const types::Contact&, yelb::DeviceVault&)>;

class ContactsSaveWorker : public std::enable_shared_from_this<ContactsSaveWorker> {
 public:
  ContactsSaveWorker(SaveThreadStarter starter, ContactWriter writer);

  // Queues the copies (each replacing a waiting copy of its contact) and starts
  // the thread when none runs. A thread that cannot start is logged and the
  // waiting copies are dropped.
  void enqueue(std::shared_ptr<yelb::DeviceVault> vault, std::vector<types::Contact> copies);
  // Drops the waiting copies of the contact keyed `identity_key` and waits
  // until a copy of it being written has landed.
  void forget(const std::array<std::uint8_t, 32>& identity_key);
  // Waits until the queue is empty and no record is being written.
  void wait_idle();
  std::size_t queued() const;

 private:
  struct Entry {
    std::shared_ptr<yelb::DeviceVault> vault;
    types::Contact copy;
  };
  void run();

  SaveThreadStarter starter_;
  ContactWriter writer_;
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::vector<Entry> queue_;
  std::optional<std::array<std::uint8_t, 32>> writing_;
  bool running_ = false;
};

}  // namespace qorvat::app::era
