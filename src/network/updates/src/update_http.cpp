#include "update_http.hpp"

#include <curl/curl.h>
#include <sys/socket.h>

#include <array>
#include <mutex>

#include "primitives/random.hpp"

namespace qorvat::network {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) {
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

struct Transfer {
  CURL* curl = nullptr;
  BodySink* sink = nullptr;
  bool head_done = false;
  std::optional<std::string> stopped;  // why the sink stopped the transfer
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  const bool blank = (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
  if (!blank) return n;
  long status = 0;
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  // Interim replies (1xx) are followed by the real head.
  if (status < 200 || status >= 400 || t->head_done) return n;
  t->head_done = true;
  curl_off_t length = -1;
  curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  auto ok = t->sink->begin(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                       : std::nullopt);
  if (!ok) {
    t->stopped = ok.error();
    return 0;
  }
  return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  auto ok = t->sink->piece(base::ByteView(reinterpret_cast<const std::uint8_t*>(data), n));
  if (!ok) {
    t->stopped = ok.error();
    return 0;
  }
  return n;
}

class Collect final : public BodySink {
 public:
  explicit Collect(std::uint64_t max) : max_(max) {}
  std::expected<void, std::string> begin(std::optional<std::uint64_t> length) override {
    if (length && *length > max_) return std::unexpected(std::string("too large"));
    if (length) body.reserve(static_cast<std::size_t>(*length));
    return {};
  }
  std::expected<void, std::string> piece(base::ByteView bytes) override {
    if (bytes.size() > max_ - body.size()) return std::unexpected(std::string("too large"));
    body.insert(body.end(), bytes.begin(), bytes.end());
    return {};
  }
  base::Bytes body;

 private:
  std::uint64_t max_;
};

}  // namespace

struct UpdateHttpClient::Impl {
  ~Impl() { curl_easy_cleanup(curl); }
  CURL* curl = nullptr;
  UpdateConfig config;
  std::chrono::milliseconds timeout{};
};

UpdateHttpClient::UpdateHttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
UpdateHttpClient::~UpdateHttpClient() = default;
UpdateHttpClient::UpdateHttpClient(UpdateHttpClient&&) noexcept = default;
UpdateHttpClient& UpdateHttpClient::operator=(UpdateHttpClient&&) noexcept = default;

std::expected<UpdateHttpClient, std::string> UpdateHttpClient::make(const UpdateConfig& config,
                                                                    std::chrono::milliseconds timeout) {
  global_init();
  auto impl = std::make_unique<Impl>();
  impl->curl = curl_easy_init();
  if (impl->curl == nullptr) return std::unexpected(std::string("curl_easy_init failed"));
  impl->config = config;
  impl->timeout = timeout;
  return UpdateHttpClient(std::move(impl));
}

std::expected<void, GetFailure> UpdateHttpClient::get(const std::string& url, BodySink& sink) {
  CURL* curl = impl_->curl;
  const UpdateConfig& config = impl_->config;
  curl_easy_reset(curl);
  Transfer transfer{curl, &sink};
  char error[CURL_ERROR_SIZE] = {};
  curl_slist* headers = curl_slist_append(nullptr, "cache-control: no-cache");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_blob ca_blob{const_cast<char*>(config.ca_pem.data()), config.ca_pem.size(), CURL_BLOB_COPY};
  if (!config.ca_pem.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca_blob);
  } else if (!config.ca_file.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, config.ca_file.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &open_socket);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(impl_->timeout.count()));
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kBodyPieceBytes));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);
  if (transfer.stopped) return std::unexpected(GetFailure{GetFailure::Stage::read, *transfer.stopped});
  if (rc == CURLE_OK) {
    // A body-less reply of a good status still begins.
    if (!transfer.head_done) {
      if (auto ok = sink.begin(0); !ok) return std::unexpected(GetFailure{GetFailure::Stage::read, ok.error()});
    }
    return {};
  }
  std::string text = error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
  const bool read = transfer.head_done && rc != CURLE_HTTP_RETURNED_ERROR;
  return std::unexpected(GetFailure{read ? GetFailure::Stage::read : GetFailure::Stage::fetch, std::move(text)});
}

std::expected<base::Bytes, GetFailure> UpdateHttpClient::get_all(const std::string& url, std::uint64_t max_bytes) {
  Collect collect(max_bytes);
  if (auto r = get(url, collect); !r) return std::unexpected(std::move(r.error()));
  return std::move(collect.body);
}

std::string update_url(const UpdateConfig& config, std::string_view path) {
  std::string_view base = config.base_url;
  if (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base) + std::string(path);
}

std::string fresh_query() {
  std::array<std::uint8_t, 8> raw{};
  primitives::random_bytes(raw);
  std::uint64_t v = 0;
  for (std::uint8_t b : raw) v = (v << 8) | b;
  return "?v=" + std::to_string(v);
}

}  // namespace qorvat::network
