#pragma once
// A thread kept for running one job beside the calling thread: the mirror
// writes and syncs its secondary file on it while the caller does the same
// with the primary. It starts the first time it is needed and ends with its
// owner; when no thread can be started the two jobs run one after the other.

#include <condition_variable>
#include <mutex>
#include <thread>

namespace belmistrad {

class SideWorker {
 public:
  using Job = void (*)(void*);

  SideWorker() = default;
  SideWorker(const SideWorker&) = delete;
  SideWorker& operator=(const SideWorker&) = delete;
  ~SideWorker();

  // Runs beside(beside_arg) on the worker and here(here_arg) on the calling
  // thread; both have finished when it returns.
  void run(Job beside, void* beside_arg, Job here, void* here_arg);

 private:
  bool start();
  void serve();

  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  Job job_ = nullptr;
  void* arg_ = nullptr;
  bool busy_ = false;  // a job is handed over and not finished
  bool stop_ = false;
  bool failed_ = false;  // no thread could be started: run jobs in turn
};

}  // namespace belmistrad
