#pragma once
// The relay side of the fake discovery service: the "relay" operation and the
// relay pipes. A relay request for a device whose pipe is open goes down that
// pipe as the signed request it is and is answered "relay_ack" with `reach` 1;
// without a pipe the frame is dropped and `reach` is 0. A pipe is the front's
// WebSocket at "/pipe", opened only with a valid login proof younger than 600 s
// (a refused login gets 403). What a pipe does once open is scripted per test:
// serve (reads, so pings are answered, and delivers), silent (reads nothing and
// sends nothing, not even pongs), close (closes at once) or raw (writes the
// bytes of set_pipe_raw under the WebSocket framing, then stays silent).

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "service_client/testing/https_front.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk::testing {

class FakeRelay {
 public:
  enum class PipeMode : std::uint8_t { serve, silent, close, raw };

  // Installs the "relay" handler on `service`; must outlive the service's use
  // and the front's.
  explicit FakeRelay(FakeZemkService& service, base::Clock& clock = base::system_clock());
  ~FakeRelay();
  FakeRelay(const FakeRelay&) = delete;
  FakeRelay& operator=(const FakeRelay&) = delete;

  // The front's upgrade handler.
  service_client::testing::HttpsFront::Upgrade pipe_endpoint();

  // For pipes opened from now on.
  void set_pipe_mode(PipeMode mode);
  // What raw pipes write once open: WebSocket frames as the test writes them.
  void set_pipe_raw(base::Bytes bytes);
  // Closes every open pipe from the server's side.
  void close_pipes();

  bool pipe_open(const Key32& device) const;
  std::size_t pipes_opened() const { return opened_.load(); }
  std::size_t logins_refused() const { return refused_.load(); }
  // Frames the service discarded for want of a pipe, and the envelopes it delivered.
  std::size_t dropped() const { return dropped_.load(); }
  std::size_t delivered() const { return delivered_.load(); }

  struct Pipe;

 private:
  service_client::HttpReply relay(FakeZemkService& s, const ServiceRequest& r);
  boost::asio::awaitable<void> serve_pipe(service_client::testing::HttpsFront::Request request,
                                          service_client::testing::LoopbackTls::Stream& stream);

  base::Clock& clock_;
  mutable std::mutex mu_;
  PipeMode mode_ = PipeMode::serve;
  base::Bytes raw_;
  std::map<Key32, std::weak_ptr<Pipe>> pipes_;
  std::atomic<std::size_t> opened_{0}, refused_{0}, dropped_{0}, delivered_{0};
};

}  // namespace zemk::testing
