/*
 * Owns the HTTP clients a process shares, building each on first use, and hands out endpoints that
 * reach them. An endpoint holds pointers and callbacks into this object, so it must not be used
 * after the object is gone. The async client runs on the process runtime, which also starts on
 * first use.
 */
#include "service_client/service_clients.hpp"

#include "base/fatal.hpp"
#include "service_client/curl_transport.hpp"
#include "service_client/https_client.hpp"

namespace service_client {

// Gives an endpoint a transport address before the curl client exists; the first post or get
// builds it.
class ServiceClients::LazyBlocking final : public ZemkTransport {
 public:
  explicit LazyBlocking(ServiceClients& owner) : owner_(owner) {}
  PostResult post(base::ByteView body, std::chrono::milliseconds timeout) override {
    return owner_.shared_blocking_client().post(body, timeout);
  }
  PostResult get(std::string_view path, std::chrono::milliseconds timeout) override {
    return owner_.shared_blocking_client().get(path, timeout);
  }

 private:
  ServiceClients& owner_;
};

// The async counterpart: the first async_post builds the client and, if need be, starts the
// runtime's threads.
class ServiceClients::LazyAsync final : public AsyncZemkTransport {
 public:
  explicit LazyAsync(ServiceClients& owner) : owner_(owner) {}
  void async_post(base::Bytes body, std::chrono::milliseconds timeout, Done done) override {
    owner_.shared_async_client().async_post(std::move(body), timeout, std::move(done));
  }

 private:
  ServiceClients& owner_;
};

ServiceClients::ServiceClients(ServiceConfig config)
    : config_(std::move(config)),
      lazy_blocking_(std::make_unique<LazyBlocking>(*this)),
      lazy_async_(std::make_unique<LazyAsync>(*this)) {}

// The clients go before the runtime their connections live on.
ServiceClients::~ServiceClients() {
  // The runtime's tasks use the transports: none may still run when they go.
  if (runtime_) runtime_->stop();
  async_.reset();
  blocking_.reset();
  runtime_.reset();
}

// Concurrent first callers wait for one build and then share it. If construction throws, the flag
// stays unset and the next call tries again.
ProcessRuntime& ServiceClients::process_runtime() {
  std::call_once(runtime_once_, [this] { runtime_ = std::make_unique<ProcessRuntime>(); });
  return *runtime_;
}

ZemkTransport& ServiceClients::shared_blocking_client() {
  std::call_once(blocking_once_, [this] { blocking_ = make_shared_curl_client(config_); });
  return *blocking_;
}

AsyncZemkTransport& ServiceClients::shared_async_client() {
  std::call_once(async_once_, [this] {
    // This nests a second call_once, which works because the runtime has its own flag; sharing
    // async_once_ would deadlock here.
    auto client = make_https_client(process_runtime().io(), config_);
    base::ensure(client.has_value(), "the shared async HTTP client could not be built");
    async_ = std::move(*client);
  });
  return *async_;
}

// Makes a fresh client that the caller owns, and returns a build error instead of ending in
// ensure().
std::expected<std::unique_ptr<ZemkTransport>, std::string> ServiceClients::blocking_client() {
  return make_curl_transport(config_);
}

std::expected<std::unique_ptr<AsyncZemkTransport>, std::string> ServiceClients::async_client() {
  return make_https_client(process_runtime().io(), config_);
}

// Sets both a shared transport and a per-call factory. The *_client_for_call functions prefer the
// factory, while zemk_request uses the shared one.
ZemkEndpoint ServiceClients::endpoint(std::function<std::int64_t()> time_base) {
  ZemkEndpoint e;
  e.transport = lazy_blocking_.get();
  e.service_key = config_.signing_key;
  e.sealing_key = config_.sealing_key;
  e.async_transport = lazy_async_.get();
  e.blocking_for_call = [this] { return blocking_client(); };
  e.async_for_call = [this] { return async_client(); };
  e.time_base = std::move(time_base);
  return e;
}

}  // namespace service_client
