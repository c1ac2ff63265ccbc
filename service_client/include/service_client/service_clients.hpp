#pragma once
// The service's clients as the program holds them: the configuration, the
// shared blocking client (30 s), the shared async client and the async runtime,
// each built by its first user and kept until this value goes, and clients
// built for one call. The program makes one and passes it down.

#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "service_client/runtime.hpp"
#include "service_client/service_config.hpp"
#include "service_client/transport.hpp"
#include "service_client/zemk_calls.hpp"

namespace service_client {

class ServiceClients {
 public:
  explicit ServiceClients(ServiceConfig config = shipped_service_config());
  ~ServiceClients();
  ServiceClients(const ServiceClients&) = delete;
  ServiceClients& operator=(const ServiceClients&) = delete;

  const ServiceConfig& config() const { return config_; }

  // Built on first use; a failure to build stops the process.
  ProcessRuntime& process_runtime();
  ZemkTransport& shared_blocking_client();
  AsyncZemkTransport& shared_async_client();

  // Clients for one call; an error text when one cannot be made.
  std::expected<std::unique_ptr<ZemkTransport>, std::string> blocking_client();
  std::expected<std::unique_ptr<AsyncZemkTransport>, std::string> async_client();

  // An endpoint on these clients that pins the configured key; the shared
  // clients are built when a call first needs them. `time_base` stamps the
  // requests that follow the program's clock.
  ZemkEndpoint endpoint(std::function<std::int64_t()> time_base = {});

 private:
  // Stand-ins that build the shared clients on their first request.
  class LazyBlocking;
  class LazyAsync;

  ServiceConfig config_;
  std::once_flag runtime_once_, blocking_once_, async_once_;
  std::unique_ptr<ProcessRuntime> runtime_;
  std::unique_ptr<ZemkTransport> blocking_;
  std::unique_ptr<AsyncZemkTransport> async_;
  std::unique_ptr<LazyBlocking> lazy_blocking_;
  std::unique_ptr<LazyAsync> lazy_async_;
};

}  // namespace service_client
