#pragma once
// The detached worker threads still running, by name, so the quit path can
// decide about them on purpose: a worker enlists when it starts and leaves when
// its entry is dropped. Once abandoned, workers drop their results unsent.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qorvat::app {

class DetachedWorkers : public std::enable_shared_from_this<DetachedWorkers> {
 public:
  // Leaves the list when dropped.
  class Entry {
   public:
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry();

   private:
    friend class DetachedWorkers;
    Entry(std::shared_ptr<DetachedWorkers> list, std::uint64_t id) : list_(std::move(list)), id_(id) {}
    std::shared_ptr<DetachedWorkers> list_;
    std::uint64_t id_;
  };

  std::shared_ptr<Entry> enlist(std::string name);
  // The names of the workers still running, in the order they started.
  std::vector<std::string> running() const;
  // From now on their results are not wanted; the names still running.
  std::vector<std::string> abandon();
  bool abandoned() const;

 private:
  mutable std::mutex mu_;
  std::map<std::uint64_t, std::string> running_;
  std::uint64_t next_ = 0;
  bool abandoned_ = false;
};

}  // namespace qorvat::app
