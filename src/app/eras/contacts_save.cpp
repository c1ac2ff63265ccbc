/*
 * Saves contact records on a background thread that lives only while records are waiting. Callers
 * queue copies, at most one per identity key, and run() writes them from the front with mu_
 * released, so queueing does not wait for a write. mu_ guards queue_, running_ and writing_, and
 * changed_ wakes waiters after a write or when the worker stops.
 */
#include "qorvat/app/eras/contacts_save.hpp"

#include <algorithm>
#include <utility>

#include "logging/log.hpp"
#include "yelb/error.hpp"

namespace qorvat::app::era {

ContactsSaveWorker::ContactsSaveWorker(SaveThreadStarter starter, ContactWriter writer)
    : starter_(std::move(starter)), writer_(std::move(writer)) {}

void ContactsSaveWorker::enqueue(std::shared_ptr<yelb::DeviceVault> vault, std::vector<types::Contact> copies) {
  bool start = false;
  {
    std::lock_guard lock(mu_);
    for (types::Contact& copy : copies) {
      // Queueing A, B and then A again leaves two entries, with the newer A in the first place.
      auto waiting = std::ranges::find_if(queue_, [&](const Entry& e) { return e.copy.identity_key == copy.identity_key; });
      if (waiting != queue_.end()) {
        waiting->vault = vault;
        waiting->copy = std::move(copy);
      } else {
        queue_.push_back(Entry{vault, std::move(copy)});
      }
    }
    if (!running_ && !queue_.empty()) start = running_ = true;
  }
  if (!start) return;
  if (starter_("contacts-save", [self = shared_from_this()] { self->run(); })) return;
  std::size_t dropped = 0;
  {
    std::lock_guard lock(mu_);
    dropped = queue_.size();
    queue_.clear();
    running_ = false;
  }
  changed_.notify_all();
  logging::info("ERA: contacts-save worker could not start \u2014 {} contact record(s) not saved",
                {logging::LogValue::of_unsigned(dropped)});
}

// Also waits out a write of this key already under way, so the writer must not call it.
void ContactsSaveWorker::forget(const std::array<std::uint8_t, 32>& identity_key) {
  std::unique_lock lock(mu_);
  std::erase_if(queue_, [&](const Entry& e) { return e.copy.identity_key == identity_key; });
  changed_.wait(lock, [&] { return writing_ != identity_key; });
}

void ContactsSaveWorker::wait_idle() {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [&] { return !running_; });
}

std::size_t ContactsSaveWorker::queued() const {
  std::lock_guard lock(mu_);
  return queue_.size();
}

void ContactsSaveWorker::run() {
  std::unique_lock lock(mu_);
  while (!queue_.empty()) {
    Entry entry = std::move(queue_.front());
    queue_.erase(queue_.begin());
    writing_ = entry.copy.identity_key;
    lock.unlock();
    if (auto saved = writer_(entry.copy, *entry.vault); !saved) {
      logging::info("ERA: contact save failed off-thread: {}",
                    {logging::LogValue::of_text(yelb::yelb_error_fmt(saved.error()))});
    }
    // Lets go of the copy and the vault before waiters in forget() can see writing_ cleared.
    entry = Entry{};
    lock.lock();
    writing_.reset();
    changed_.notify_all();
  }
  // Cleared under the lock that saw the queue empty, so a later enqueue() starts a new thread.
  running_ = false;
  changed_.notify_all();
}

}  // namespace qorvat::app::era
