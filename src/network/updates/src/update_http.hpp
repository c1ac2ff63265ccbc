#pragma once
// The updater's blocking HTTPS client: GET only, https only, no redirects, no
// proxy from the environment, peers verified against the configured
// authorities, every request with "cache-control: no-cache", and the body
// handed over in pieces of at most 64 KiB as it arrives.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/network/updates/update_config.hpp"

namespace qorvat::network {

inline constexpr std::size_t kBodyPieceBytes = 65'536;

struct GetFailure {
  enum class Stage : std::uint8_t {
    fetch,  // no reply, or a status from 400 to 599
    read,   // the reply's body did not arrive whole, or the sink stopped it
  } stage = Stage::fetch;
  std::string text;
};

class BodySink {
 public:
  virtual ~BodySink() = default;
  // Once the reply's head is in, with the body's exact length when it is known.
  // An error text stops the transfer.
  virtual std::expected<void, std::string> begin(std::optional<std::uint64_t> content_length) = 0;
  virtual std::expected<void, std::string> piece(base::ByteView bytes) = 0;
};

class UpdateHttpClient {
 public:
  // An error text when libcurl cannot make a client.
  static std::expected<UpdateHttpClient, std::string> make(const UpdateConfig& config,
                                                           std::chrono::milliseconds timeout);
  ~UpdateHttpClient();
  UpdateHttpClient(UpdateHttpClient&&) noexcept;
  UpdateHttpClient& operator=(UpdateHttpClient&&) noexcept;

  std::expected<void, GetFailure> get(const std::string& url, BodySink& sink);
  // The whole body, at most `max_bytes` of it ("too large" past that).
  std::expected<base::Bytes, GetFailure> get_all(const std::string& url, std::uint64_t max_bytes);

 private:
  struct Impl;
  explicit UpdateHttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The base URL (a trailing "/" dropped) followed by `path`.
std::string update_url(const UpdateConfig& config, std::string_view path);
// "?v=" and a fresh random unsigned 64-bit number in decimal.
std::string fresh_query();

}  // namespace qorvat::network
