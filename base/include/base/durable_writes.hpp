#pragma once
// The count of durable writes posted but not yet finished, shared by every
// persist path and waited on by the quit path. A write raises it by taking a
// ticket and carries the ticket into its job; the count falls when the ticket
// goes, whether the write finished or the job was dropped unrun, so a job that
// never runs cannot hold a quit forever.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace base {

class DurableWrites {
 public:
  class Ticket {
   public:
    Ticket(Ticket&& other) noexcept : gate_(std::move(other.gate_)) {}
    Ticket& operator=(Ticket&&) = delete;
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket();

   private:
    friend class DurableWrites;
    explicit Ticket(std::shared_ptr<DurableWrites> gate) : gate_(std::move(gate)) {}
    std::shared_ptr<DurableWrites> gate_;
  };

  // Raises the count of `gate` by one; the ticket lowers it again and wakes
  // every waiter when it is dropped.
  static Ticket raise(const std::shared_ptr<DurableWrites>& gate);

  std::uint64_t pending() const;
  // Waits until no write is pending or `deadline` passes; whether none is pending.
  bool wait_drained(std::chrono::steady_clock::time_point deadline) const;
  // Waits until no write is pending.
  void wait_drained() const;
  // The same, telling `waiting` the count first when some are pending (under
  // the count's lock, so no write can finish in between); whether it waited.
  bool drain(const std::function<void(std::uint64_t pending)>& waiting) const;
  // Waits until some thread waits inside drain() or `deadline` passes; whether
  // one does (tests release held writers only then).
  bool wait_for_drainer(std::chrono::steady_clock::time_point deadline) const;

 private:
  void lower();

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::uint64_t pending_ = 0;
  mutable std::uint64_t drainers_ = 0;
};

}  // namespace base
