/*
 * Gives each host a default way to run a body on a named std::thread, with null in place of a
 * std::system_error.
 */
#include "qorvat/platform/audio/audio_host.hpp"

#include <system_error>
#include <thread>

#include "base/thread.hpp"

namespace qorvat::platform::audio {
namespace {

class PlainThread : public HostThread {
 public:
  explicit PlainThread(std::thread thread) : thread_(std::move(thread)) {}
  // Destroying a std::thread that is still joinable ends the program, so the destructor joins;
  // after an earlier join() the check makes this a no-op.
  ~PlainThread() override { join(); }
  void join() override {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace

std::unique_ptr<HostThread> AudioHost::spawn(std::string name, std::function<void()> body) {
  try {
    return std::make_unique<PlainThread>(base::spawn_named(std::move(name), std::move(body)));
  } catch (const std::system_error&) {
    return nullptr;
  }
}

}  // namespace qorvat::platform::audio
