#pragma once
// Sending the log to the discovery service from the diagnostics page: the log
// is sealed under a key derived from a seed, tagged, and posted in a request
// signed with the device's key. The worker reports one outcome.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qxd/signer.hpp"
#include "qxd/verified.hpp"
#include "service_client/transport.hpp"

namespace qorvat::diagnostics {

// Success, or the error text shown to the user.
using DiagnosticOutcome = std::expected<void, std::string>;

struct DiagnosticUpload {
  explicit DiagnosticUpload(base::Sender<DiagnosticOutcome> sender) : outcome(std::move(sender)) {}

  base::Sender<DiagnosticOutcome> outcome;
  std::string note;  // may be empty
  std::shared_ptr<const qxd::DeviceKeys> signer;
  std::array<std::uint8_t, 32> handle_proof{};
  base::Secret<32> log_seed;
};

using OpenTransport =
    std::function<std::expected<std::unique_ptr<service_client::ZemkTransport>, std::string>()>;

// Where and how the upload goes; the program's defaults, or doubles in tests.
struct DiagnosticUploadEnv {
  // Makes the HTTP client of the upload (libcurl to the service's URL in the program).
  OpenTransport open_transport;
  qxd::PinnedKey service_key;  // the key the service signs its replies with, when known
  network::TimeBase* time_base = &network::process_time_base();
  base::Clock* clock = &base::system_clock();  // monotonic round trips, creation times
  std::function<std::optional<base::Bytes>()> read_log;  // the log file; empty: read_log_file()
};

inline constexpr std::chrono::seconds kDiagnosticUploadTimeout{300};

// The program's environment: libcurl posting to `url`.
DiagnosticUploadEnv diagnostic_upload_env(std::string url);

// Runs the whole upload on the calling thread and sends exactly one outcome.
void submit_diagnostic_log(DiagnosticUpload upload, DiagnosticUploadEnv env);

// The same on a thread of its own ("diag-upload").
std::thread spawn_diagnostic_upload(DiagnosticUpload upload, DiagnosticUploadEnv env);

}  // namespace qorvat::diagnostics
