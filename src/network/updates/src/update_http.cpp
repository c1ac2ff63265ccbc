/*
 * Performs blocking GET requests with libcurl and streams each reply into a BodySink. For every
 * request get resets the handle and installs on_header and on_body, which share a Transfer on its
 * stack. on_header calls begin once the final head is complete, and on_body passes on the pieces.
 * When a sink refuses, its text is kept in the Transfer and the callback makes libcurl abort.
 * get_all is the same path with a size-limited Collect as the sink.
 */
#include "update_http.hpp"

#include <curl/curl.h>

#include <array>

#include "primitives/random.hpp"
#include "service_client/curl_setup.hpp"

namespace qorvat::network {
namespace {

struct Transfer {
  CURL* curl = nullptr;
  BodySink* sink = nullptr;
  bool head_done = false;
  std::optional<std::string> stopped;  // why the sink stopped the transfer
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // libcurl delivers one header line per call, and the blank line marks the end of a head.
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
    // Returning fewer bytes than were offered makes libcurl end the transfer with an error.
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
    // A declared length over the limit is refused before any memory is reserved. Without a
    // declared length the limit rests on piece alone.
    if (length && *length > max_) return std::unexpected(std::string("too large"));
    if (length) body.reserve(static_cast<std::size_t>(*length));
    return {};
  }
  std::expected<void, std::string> piece(base::ByteView bytes) override {
    // The body never exceeds max_, so the subtraction cannot wrap. With a limit of 10 and 8 bytes
    // held, a piece of 3 is refused because only 2 remain.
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
// Defined here because destroying the unique_ptr needs the complete Impl. A moved-from client has
// no Impl, so get must not be called on it.
UpdateHttpClient::~UpdateHttpClient() = default;
UpdateHttpClient::UpdateHttpClient(UpdateHttpClient&&) noexcept = default;
UpdateHttpClient& UpdateHttpClient::operator=(UpdateHttpClient&&) noexcept = default;

std::expected<UpdateHttpClient, std::string> UpdateHttpClient::make(const UpdateConfig& config,
                                                                    std::chrono::milliseconds timeout) {
  service_client::curl_start_once();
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
  // Clears the options of the previous request but keeps the live connections, so a client can be
  // reused.
  curl_easy_reset(curl);
  Transfer transfer{curl, &sink};
  char error[CURL_ERROR_SIZE] = {};
  curl_slist* headers = curl_slist_append(nullptr, "cache-control: no-cache");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  service_client::curl_set_checked_endpoint(curl, "https", config.ca_pem, config.ca_file);
  // This limits the whole transfer, connecting included, and not just the waits between pieces.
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
  // The handle outlives this call, so its pointers to the local buffer and the header list are
  // removed before those go away.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);
  // Tested before rc, since a stop by the sink also shows up there as a libcurl error, and the
  // sink's own text says why.
  if (transfer.stopped) return std::unexpected(GetFailure{GetFailure::Stage::read, *transfer.stopped});
  if (rc == CURLE_OK) {
    // A body-less reply of a good status still begins.
    if (!transfer.head_done) {
      if (auto ok = sink.begin(0); !ok) return std::unexpected(GetFailure{GetFailure::Stage::read, ok.error()});
    }
    return {};
  }
  std::string text = error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
  // A timeout before the head is a fetch failure; the same timeout halfway through the body is a
  // read failure.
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
  // One trailing slash is dropped and none is added, so the path has to bring its own: "host/" and
  // "/a" give "host/a".
  if (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base) + std::string(path);
}

std::string fresh_query() {
  std::array<std::uint8_t, 8> raw{};
  primitives::random_bytes(raw);
  std::uint64_t v = 0;
  // Joins the bytes with the first as the highest: six zeros, then 1 and 2, give 258 and the query
  // "?v=258".
  for (std::uint8_t b : raw) v = (v << 8) | b;
  return "?v=" + std::to_string(v);
}

}  // namespace qorvat::network
