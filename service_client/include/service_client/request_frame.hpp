#pragma once
// The request frame of every service call: one POST to the service's base URL
// (the client's own) with Content-Type "application/octet-stream" and the
// document as its body, under one deadline. The builder names the client and
// the deadline; zemk_post adds the document.

#include <chrono>
#include <utility>

#include "base/bytes.hpp"
#include "service_client/transport.hpp"

namespace service_client {

struct ZemkPost {
  ZemkTransport* client = nullptr;
  std::chrono::milliseconds timeout{0};
  base::ByteView body;

  // Blocks for the round trip.
  PostResult send() const { return client->post(body, timeout); }
};

inline ZemkPost zemk_request_builder(ZemkTransport& client, std::chrono::milliseconds timeout) {
  return ZemkPost{&client, timeout, {}};
}
// `document` must outlive send().
inline ZemkPost zemk_post(ZemkPost request, base::ByteView document) {
  request.body = document;
  return request;
}

struct ZemkAsyncPost {
  AsyncZemkTransport* client = nullptr;
  std::chrono::milliseconds timeout{0};
  base::Bytes body;

  void send(AsyncZemkTransport::Done done) && { client->async_post(std::move(body), timeout, std::move(done)); }
};

inline ZemkAsyncPost zemk_async_request_builder(AsyncZemkTransport& client, std::chrono::milliseconds timeout) {
  return ZemkAsyncPost{&client, timeout, {}};
}
inline ZemkAsyncPost zemk_async_post(ZemkAsyncPost request, base::Bytes document) {
  request.body = std::move(document);
  return request;
}

}  // namespace service_client
