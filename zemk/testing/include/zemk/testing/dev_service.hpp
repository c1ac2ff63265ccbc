#pragma once
// A discovery service to develop and try the program against: the in-process
// service and its relay behind a real HTTPS front on 127.0.0.1, with a CA and
// a certificate made at start. Its folder gets the CA ("ca.pem") and
// "service.conf", lines "NAME=VALUE" that a development build or a script
// reads to point at it:
//   url=https://127.0.0.1:PORT
//   port=PORT
//   ca_file=FOLDER/ca.pem
//   signing_key=HEX   (the Ed25519 key that signs the replies)
//   sealing_key=HEX   (the X25519 key announces are sealed to)
// The conf is written last, by a rename, so a reader that sees it finds the
// service listening. State lives in memory and goes with the service, or, with
// a state file, is read from it at start and kept in it (keep_state, and when
// the service goes), so a service started again over the file goes on where
// the last one stopped. Its keys are the same in every run.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "service_client/service_config.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk::testing {

inline constexpr std::string_view kDevServiceConf = "service.conf";
inline constexpr std::string_view kDevServiceCa = "ca.pem";

// What a service's folder says of it.
struct DevServiceConf {
  std::string url;
  std::uint16_t port = 0;
  std::string ca_file;
  Key32 signing_key{};
  Key32 sealing_key{};
};

// The folder's "service.conf", or why it does not read.
std::expected<DevServiceConf, std::string> read_dev_service_conf(const std::filesystem::path& folder);
// The client settings that reach the service the conf names.
service_client::ServiceConfig dev_service_client_config(const DevServiceConf& conf);

class DevService {
 public:
  // One line per request: operation, size and answer, e.g.
  // "fleet_get 289 B -> 404 not_found". Called on the front's thread.
  using Log = std::function<void(const std::string& line)>;
  struct Options {
    std::filesystem::path folder;  // made when missing
    std::uint16_t port = 0;        // 0: an ephemeral port
    Log log;
    std::filesystem::path state_file;  // empty: nothing kept
  };

  // Listens, then writes the folder; an error text when either fails.
  static std::expected<std::unique_ptr<DevService>, std::string> start(Options options);
  ~DevService();
  DevService(const DevService&) = delete;
  DevService& operator=(const DevService&) = delete;

  FakeZemkService& service();
  const DevServiceConf& conf() const;
  // Writes the state file when what the service keeps changed since it was last
  // written (nothing without a state file).
  std::expected<void, std::string> keep_state();

 private:
  struct Parts;
  explicit DevService(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

// The log line of one request.
std::string dev_service_log_line(const FakeZemkService::Served& served);

}  // namespace zemk::testing
