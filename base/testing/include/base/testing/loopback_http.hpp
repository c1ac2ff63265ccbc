#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for tests of the
// real clients: it serves one scripted (status, body) per connection, in order,
// records each request's head and body, and stops after the last reply.

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/bytes.hpp"

namespace base::testing {

struct SeenRequest {
  std::string head;  // request line and header lines, without the blank line
  Bytes body;
  bool sockets_close_on_exec = false;  // every socket of the process, the client's included
};

// Whether every socket the process holds carries FD_CLOEXEC.
bool all_sockets_close_on_exec();

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(std::vector<std::pair<int, Bytes>> replies);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string url(const std::string& path = "") const;
  // Waits for the server to have served its replies; the requests it saw.
  std::vector<SeenRequest> finish();

 private:
  void serve();

  std::vector<std::pair<int, Bytes>> replies_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::vector<SeenRequest> seen_;
};

}  // namespace base::testing
