#pragma once
// The async runtime of the service calls: Asio on a few threads for I/O and
// timers, a pool of threads for blocking jobs, and block_on for the worker
// threads that wait for an async task's result.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <cstddef>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/fatal.hpp"

namespace service_client {

class ProcessRuntime {
 public:
  explicit ProcessRuntime(std::size_t io_threads = 2, std::size_t blocking_threads = 4);
  // Stops the threads; tasks still running are dropped.
  ~ProcessRuntime();
  // The same, ahead of the destructor: once it returns no task of the runtime
  // runs any more, so what the tasks use can go. Calling it again does nothing.
  void stop();
  ProcessRuntime(const ProcessRuntime&) = delete;
  ProcessRuntime& operator=(const ProcessRuntime&) = delete;

  boost::asio::io_context& io() { return io_; }
  boost::asio::any_io_executor executor() { return io_.get_executor(); }

  // Runs `task` on the runtime and waits for its result. Only for threads of
  // the program's own (a runtime thread waiting on the runtime stalls it).
  template <class T>
  T block_on(boost::asio::awaitable<T> task) {
    base::ensure(!io_.get_executor().running_in_this_thread(), "block_on called on a runtime thread");
    return boost::asio::co_spawn(io_, std::move(task), boost::asio::use_future).get();
  }

  // Runs `fn` on the blocking pool; the returned task gives its result.
  template <class Fn, class R = std::invoke_result_t<Fn&>>
  boost::asio::awaitable<R> spawn_blocking(Fn fn) {
    return boost::asio::co_spawn(
        blocking_, [fn = std::move(fn)]() mutable -> boost::asio::awaitable<R> { co_return fn(); },
        boost::asio::use_awaitable);
  }

 private:
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  boost::asio::thread_pool blocking_;
  std::vector<std::thread> threads_;
};

}  // namespace service_client
