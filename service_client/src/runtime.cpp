/*
 * Runs one io_context on a set of named threads, with a separate pool for blocking work, until
 * stop() ends and joins both.
 */
#include "service_client/runtime.hpp"

#include "base/thread.hpp"

namespace service_client {

ProcessRuntime::ProcessRuntime(std::size_t io_threads, std::size_t blocking_threads)
    : work_(boost::asio::make_work_guard(io_)), blocking_(blocking_threads) {
  for (std::size_t i = 0; i < io_threads; ++i) {
    threads_.push_back(base::spawn_named("async-rt", [this] { io_.run(); }));
  }
}

ProcessRuntime::~ProcessRuntime() { stop(); }

void ProcessRuntime::stop() {
  work_.reset();
  io_.stop();
  for (auto& t : threads_) t.join();
  // The destructor calls stop() again after an explicit one; the emptied list keeps a thread from
  // being joined twice.
  threads_.clear();
  blocking_.stop();
  blocking_.join();
}

}  // namespace service_client
