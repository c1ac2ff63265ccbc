#pragma once
// The fake service's notice socket: the front's WebSocket at "/ws", open to
// anyone (no login). Every notice pushed goes to each socket open at the time
// as one binary message. Any other upgrade target is answered 404, as the
// service's own requests would be.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "service_client/testing/https_front.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk::testing {

class FakeNoticeFeed {
 public:
  FakeNoticeFeed();
  ~FakeNoticeFeed();
  FakeNoticeFeed(const FakeNoticeFeed&) = delete;
  FakeNoticeFeed& operator=(const FakeNoticeFeed&) = delete;

  // The front's upgrade handler; the feed must outlive the front.
  service_client::testing::HttpsFront::Upgrade endpoint();

  // A "pair_evt" notice of kind `k` about the handle hash `hp`, to every open socket.
  void push_notice(std::string_view k, const Key32& hp);
  // Any message, to every open socket.
  void push(const base::Bytes& message);
  // From now on every notice `service` sends on its own goes to the open
  // sockets, until the feed goes (the service must outlive the feed).
  void listen_to(FakeZemkService& service);
  // Sockets open now (the client has not gone).
  std::size_t open_sockets() const;

  // The document the service sends as a notice.
  static base::Bytes notice(std::string_view k, const Key32& hp);

  struct Socket;

 private:
  boost::asio::awaitable<void> serve(service_client::testing::HttpsFront::Request request,
                                     service_client::testing::LoopbackTls::Stream& stream);

  mutable std::mutex mu_;
  std::vector<std::weak_ptr<Socket>> sockets_;
  FakeZemkService* heard_ = nullptr;
};

}  // namespace zemk::testing
