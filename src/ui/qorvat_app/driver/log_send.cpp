#include "qorvat/ui/qorvat_app/driver/log_send.hpp"

#include <utility>

#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/diagnostics/diagnostics_upload.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/driver/workers.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "service_client/curl_transport.hpp"

namespace qorvat::ui {
namespace {

constexpr std::string_view kLogSeedText = "qorvat diagnostic log seed v0";

std::string size_text(std::uint64_t size) {
  if (text::display_base() == 16) return text::format_byte_size(size);
  return text::format_u64_in_base((size + 1023) / 1024) + " KiB";
}

}  // namespace

base::Secret<32> device_log_seed(const zemk::DeviceSigner& keys) {
  const auto signature = keys.ed25519().sign(
      base::ByteView(reinterpret_cast<const std::uint8_t*>(kLogSeedText.data()), kLogSeedText.size()));
  const auto digest = primitives::blake3(base::ByteView(signature.data(), signature.size()));
  return base::Secret<32>(std::span<const std::uint8_t, 32>(digest));
}

LogSubmitter service_log_submitter(std::shared_ptr<service_client::ServiceClients> clients) {
  return [clients = std::move(clients)](std::string note, std::shared_ptr<const zemk::DeviceSigner> keys,
                                        std::array<std::uint8_t, 32> device_public) -> LogSendResult {
    std::optional<base::Bytes> log = logging::read_log_file();
    if (!log || log->empty()) return std::unexpected(std::string("log unreadable"));
    const std::uint64_t size = log->size();
    auto [tx, rx] = base::channel<diagnostics::DiagnosticOutcome>();
    diagnostics::DiagnosticUpload upload(std::move(tx));
    upload.note = std::move(note);
    upload.log_seed = device_log_seed(*keys);
    upload.signer = std::move(keys);
    upload.handle_proof = device_public;
    service_client::ServiceConfig config = clients->config();
    config.blocking_timeout = diagnostics::kDiagnosticUploadTimeout;
    diagnostics::DiagnosticUploadEnv env;
    env.service_key = config.signing_key;
    env.open_transport = [config] { return service_client::make_curl_transport(config); };
    env.read_log = [log = std::move(*log)] { return std::optional<base::Bytes>(log); };
    diagnostics::submit_diagnostic_log(std::move(upload), std::move(env));
    auto outcome = rx.try_recv();
    if (!outcome) return std::unexpected(std::string("the upload gave no answer"));
    if (!*outcome) return std::unexpected(outcome->error());
    return size;
  };
}

bool start_log_send(QorvatApp& app, std::string note) {
  const std::uint64_t size = app.log_size_of ? app.log_size_of() : logging::log_size();
  if (size == 0) {
    show_notice(app, "No log to send yet");
    return false;
  }
  std::shared_ptr<const zemk::DeviceSigner> keys = app.services->device_keys_handle();
  if (!keys) {
    show_notice(app, "Can't send: not signed in");
    return false;
  }
  show_notice(app, "Sending log (" + size_text(size) + ")\u2026");
  LogSubmitter submit = app.submit_log;
  if (!submit) {
    auto clients = app.services->service_clients();
    if (!clients) {
      show_notice(app, "Can't send: no service");
      return false;
    }
    submit = service_log_submitter(std::move(clients));
  }
  // One channel for every send, made on first use.
  if (!app.log_sender_tx) {
    auto [tx, rx] = base::channel<LogSendResult>();
    app.log_sender_tx = std::make_shared<base::Sender<LogSendResult>>(std::move(tx));
    app.log_sender.emplace(std::move(rx));
  }
  const std::array<std::uint8_t, 32> device_public = keys->ed25519_public_key();
  const bool started =
      app.thread_starter && app.thread_starter("", [tx = app.log_sender_tx, submit = std::move(submit),
                                                   note = std::move(note), keys = std::move(keys), device_public] {
        (void)tx->send(submit(note, keys, device_public));
      });
  base::ensure(started, "a worker thread could not start");
  app.log_send_in_flight = true;
  return true;
}

bool take_log_send(QorvatApp& app) {
  if (!app.log_sender) return false;
  auto got = app.log_sender->try_recv();
  if (!got) return false;
  app.log_send_in_flight = false;
  if (*got) {
    show_notice(app, text::ui_text(text::ui_key<432>()).to_string());
    if (app.note_box) app.note_box->replace_text("");
    // What was sent leaves the device; the log that starts again records the send.
    logging::clear_log();
    logging::log_record(logging::Level::info, "DIAG: log submitted to ZEMK ({} bytes)",
                        {logging::LogValue::of_unsigned(**got)});
    app.last_log_sent_size = app.log_size_of ? app.log_size_of() : logging::log_size();
  } else {
    logging::log_record(logging::Level::info, "DIAG: log submit failed: {}", {logging::LogValue::of_text(got->error())});
    show_notice(app, text::ui_text(text::ui_key<433>(got->error())).to_string());
  }
  app.needs_redraw = true;
  return true;
}

}  // namespace qorvat::ui
