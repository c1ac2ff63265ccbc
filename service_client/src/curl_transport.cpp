#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>
#include <filesystem>
#include <mutex>
#include <vector>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "service_client/curl_transport.hpp"
#include "service_client/curl_setup.hpp"

namespace service_client {
namespace {

// libcurl makes its own wakeup socket pair without the flag; by the time a
// connection's options are set that pair exists, and every socket the program
// holds is marked (they all should carry the flag anyway).
int mark_sockets_close_on_exec(void*, curl_socket_t, curlsocktype) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    int fd = -1;
    const auto name = entry.path().filename().string();
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc{} || fd <= 2) continue;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
  return CURL_SOCKOPT_OK;
}

struct Collector {
  base::Bytes* body;
  std::size_t cap;
  bool over = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* c = static_cast<Collector*>(user);
  const std::size_t n = size * count;
  if (n > c->cap - c->body->size()) {
    c->over = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  c->body->insert(c->body->end(), data, data + n);
  return n;
}

TransportCause cause_of(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return TransportCause::connect;
    case CURLE_OPERATION_TIMEDOUT: return TransportCause::timeout;
    default: return TransportCause::other;
  }
}

// One request: a POST of `body` to the base URL, or a GET of `url`.
struct Request {
  const std::string* url = nullptr;
  bool post = true;
  base::ByteView body;
};

// One request on `curl`, which keeps its open connection for the next one.
PostResult perform(CURL* curl, const ServiceConfig& config, const Request& request, std::chrono::milliseconds timeout) {
  curl_easy_reset(curl);
  HttpReply reply;
  Collector collector{&reply.body, config.max_reply_bytes};
  char error[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  if (request.post) {
    headers = curl_slist_append(headers, base::format("Content-Type: {}", kZemkContentType).c_str());
    // No "Expect: 100-continue" round trip for large bodies.
    headers = curl_slist_append(headers, "Expect:");
  }
  curl_easy_setopt(curl, CURLOPT_URL, request.url->c_str());
  curl_set_checked_endpoint(curl, "http,https", config.ca_pem, config.ca_file);
  curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &mark_sockets_close_on_exec);
  const auto deadline = request_deadline(timeout, config.blocking_timeout);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(deadline.count()));
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(config.max_reply_bytes));
  if (request.post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(request.body.data()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &collector);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_slist_free_all(headers);
  if (collector.over || rc == CURLE_FILESIZE_EXCEEDED) {
    return std::unexpected(
        TransportFailure{TransportCause::other, base::format("reply body past {} bytes", config.max_reply_bytes)});
  }
  if (rc != CURLE_OK) {
    return std::unexpected(
        TransportFailure{cause_of(rc), error[0] ? std::string(error) : std::string(curl_easy_strerror(rc))});
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  reply.status = static_cast<std::uint16_t>(status);
  return reply;
}

PostResult perform_post(CURL* curl, const ServiceConfig& config, base::ByteView body,
                        std::chrono::milliseconds timeout) {
  return perform(curl, config, Request{&config.base_url, true, body}, timeout);
}

PostResult perform_get(CURL* curl, const ServiceConfig& config, std::string_view path,
                       std::chrono::milliseconds timeout) {
  const std::string url = service_url_for_path(config.base_url, path);
  return perform(curl, config, Request{&url, false, {}}, timeout);
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

class CurlTransport final : public ZemkTransport {
 public:
  CurlTransport(CurlHandle curl, ServiceConfig config) : curl_(std::move(curl)), config_(std::move(config)) {}

  PostResult post(base::ByteView body, std::chrono::milliseconds timeout) override {
    return perform_post(curl_.get(), config_, body, timeout);
  }
  PostResult get(std::string_view path, std::chrono::milliseconds timeout) override {
    return perform_get(curl_.get(), config_, path, timeout);
  }

 private:
  CurlHandle curl_;
  ServiceConfig config_;
};

class SharedCurlClient final : public ZemkTransport {
 public:
  explicit SharedCurlClient(ServiceConfig config) : config_(std::move(config)) {}

  PostResult post(base::ByteView body, std::chrono::milliseconds timeout) override {
    return on_idle_handle([&](CURL* curl) { return perform_post(curl, config_, body, timeout); });
  }
  PostResult get(std::string_view path, std::chrono::milliseconds timeout) override {
    return on_idle_handle([&](CURL* curl) { return perform_get(curl, config_, path, timeout); });
  }

 private:
  template <class Fn>
  PostResult on_idle_handle(Fn&& fn) {
    CurlHandle curl = take();
    if (!curl) return std::unexpected(TransportFailure{TransportCause::other, "curl_easy_init failed"});
    auto result = fn(curl.get());
    std::lock_guard lock(mu_);
    idle_.push_back(std::move(curl));
    return result;
  }

  CurlHandle take() {
    {
      std::lock_guard lock(mu_);
      if (!idle_.empty()) {
        CurlHandle c = std::move(idle_.back());
        idle_.pop_back();
        return c;
      }
    }
    return CurlHandle(curl_easy_init());
  }

  const ServiceConfig config_;
  std::mutex mu_;
  std::vector<CurlHandle> idle_;
};

}  // namespace

std::expected<std::unique_ptr<ZemkTransport>, std::string> make_curl_transport(const ServiceConfig& config) {
  curl_start_once();
  CurlHandle curl(curl_easy_init());
  if (!curl) return std::unexpected(std::string("curl_easy_init failed"));
  return std::make_unique<CurlTransport>(std::move(curl), config);
}

std::expected<std::unique_ptr<ZemkTransport>, std::string> make_curl_transport(std::string url) {
  ServiceConfig config;
  config.base_url = std::move(url);
  return make_curl_transport(config);
}

std::unique_ptr<ZemkTransport> make_shared_curl_client(const ServiceConfig& config) {
  curl_start_once();
  return std::make_unique<SharedCurlClient>(config);
}

}  // namespace service_client
