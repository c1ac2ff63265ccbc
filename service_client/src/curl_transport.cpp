#include <curl/curl.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <charconv>
#include <filesystem>
#include <mutex>

#include "service_client/curl_transport.hpp"

namespace service_client {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Sockets are close-on-exec like every descriptor of the program, so an
// in-place restart inherits none.
curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) {
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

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

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* out = static_cast<base::Bytes*>(user);
  out->insert(out->end(), data, data + size * count);
  return size * count;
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

class CurlTransport final : public ZemkTransport {
 public:
  CurlTransport(CURL* curl, std::string url) : curl_(curl), url_(std::move(url)) {}
  ~CurlTransport() override { curl_easy_cleanup(curl_); }

  std::expected<HttpReply, TransportFailure> post(base::ByteView body, std::chrono::milliseconds timeout) override {
    curl_easy_reset(curl_);
    HttpReply reply;
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
    // No "Expect: 100-continue" round trip for large bodies.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_OPENSOCKETFUNCTION, &open_socket);
    curl_easy_setopt(curl_, CURLOPT_SOCKOPTFUNCTION, &mark_sockets_close_on_exec);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl_, CURLOPT_POST, 1L);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(body.data()));
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(curl_);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);
    if (rc != CURLE_OK) {
      return std::unexpected(
          TransportFailure{cause_of(rc), error[0] ? std::string(error) : std::string(curl_easy_strerror(rc))});
    }
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<std::uint16_t>(status);
    return reply;
  }

 private:
  CURL* curl_;
  std::string url_;
};

}  // namespace

std::expected<std::unique_ptr<ZemkTransport>, std::string> make_curl_transport(std::string url) {
  global_init();
  CURL* curl = curl_easy_init();
  if (!curl) return std::unexpected(std::string("curl_easy_init failed"));
  return std::make_unique<CurlTransport>(curl, std::move(url));
}

}  // namespace service_client
