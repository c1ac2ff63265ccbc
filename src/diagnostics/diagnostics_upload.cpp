/*
 * Seals the device's log under a key derived from the upload's seed, signs the seed's tag with the
 * device key and posts both to ZEMK in one signed log_put document. The direct call and the named
 * thread both end in run_upload, whose result becomes the single message on the outcome channel.
 * When the first try is refused with a server time, the shared time base is re-anchored and the
 * same sealed fields go out once more under a new timestamp.
 */
#include "qorvat/diagnostics/diagnostics_upload.hpp"

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "base/thread.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/diagnostics/log_seal.hpp"
#include "qxd/orven_time.hpp"
#include "service_client/curl_transport.hpp"
#include "service_client/signed_request.hpp"
#include "service_client/zemk_calls.hpp"

namespace qorvat::diagnostics {
namespace {

using service_client::ZemkError;

// A failure as the user reads it.
struct Failure {
  std::string text;
};
Failure from(const ZemkError& e) { return {e.display()}; }

qxd::QxdType stamp(network::TimeBase& time_base) {
  return qxd::QxdType::e(qxd::OrvenTime::e6(time_base.now_ticks()));
}

// The product is taken in 128 bits because nanoseconds times ticks per second can outgrow 64.
// Multiplying before dividing keeps fractions of a second: 1.5 s gives 1,500,000,000 *
// ticks_per_second / 1,000,000,000, one and a half seconds of ticks.
std::int64_t elapsed_ticks(base::Clock& clock, base::Clock::Monotonic since) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(clock.monotonic_now() - since).count();
  return static_cast<std::int64_t>(__int128{ns} * qxd::OrvenTime::ticks_per_second / 1'000'000'000);
}

// Returns whether the request went through on the second try.
std::expected<bool, Failure> run_upload(const DiagnosticUpload& up, DiagnosticUploadEnv& env) {
  auto log = env.read_log ? env.read_log() : logging::read_log_file();
  // An empty log counts as unreadable. This text bypasses ZemkError, so it carries no "Network
  // error" prefix.
  if (!log || log->empty()) return std::unexpected(Failure{"log unreadable"});
  const std::uint64_t length = log->size();
  logging::log_record(logging::Level::info, "DIAG: submitting log ({} bytes) to ZEMK (sealed)",
                      {logging::LogValue::of_unsigned(length)});

  auto client = env.open_transport();
  if (!client) {
    return std::unexpected(from(ZemkError::network(base::format("Failed to create HTTP client: {}", client.error()))));
  }

  const LogSeed seed(up.log_seed.data(), 32);
  const base::Secret<32> key = log_key(seed);
  auto sealed = seal_log_bytes(key, *log);
  if (!sealed) return std::unexpected(from(ZemkError::network(base::format("Log encrypt: {}", sealed.error()))));

  const auto tag = log_tag(seed);
  // The signature covers the tag and not the timestamp, so the second try can reuse it.
  const qxd::EggList eggs = up.signer->sign_ed25519_egg(tag);
  base::ensure(eggs.size() == 1 && eggs[0].scheme == qxd::scheme_ed25519 && eggs[0].signature.size() == 64,
               "diagnostics upload: the device key did not sign the tag");

  // The timestamp has to stay first: the retry below rewrites it as fields[0].
  qxd::FieldPairs fields = {
      {"timestamp", stamp(*env.time_base)},
      {"handle_proof", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(up.handle_proof.begin(), up.handle_proof.end()))},
      {"tag", qxd::QxdType::v('r', base::Bytes(tag.begin(), tag.end()))},
      {"signature", qxd::QxdType::bytes(qxd::Kind::ge, eggs[0].signature)},
      {"data", qxd::QxdType::v('e', std::move(*sealed))},
  };
  if (!up.note.empty()) {
    auto note = seal_log_bytes(key, base::as_bytes(up.note));
    if (!note) return std::unexpected(from(ZemkError::network(base::format("Note encrypt: {}", note.error()))));
    fields.emplace_back("note", qxd::QxdType::v('e', std::move(*note)));
  }

  // The loop has no condition of its own: only attempt 0 can reach the continue, so at most two
  // posts are made.
  for (int attempt = 0;; ++attempt) {
    // Built anew on each try, so that a changed timestamp goes out in a freshly signed document.
    auto doc = service_client::build_signed_qxd("log_put", fields, *up.signer, env.time_base->now_ticks());
    if (!doc) return std::unexpected(from(doc.error()));
    // Read just before the post, so the elapsed time handed to the time base spans the whole
    // exchange.
    const auto sent_at = env.clock->monotonic_now();
    auto reply = (*client)->post(*doc, kDiagnosticUploadTimeout);
    if (!reply) {
      // The cause's own detail goes to the log only.
      logging::log_record(logging::Level::info, "DIAG: log_put transport failure: {}",
                          {logging::LogValue::of_text(reply.error().detail)});
      const std::string text = service_client::describe_zemk_error(reply.error());
      return std::unexpected(from(ZemkError::network(base::format("log_put request failed: {}", text))));
    }
    const auto refusal = service_client::read_zemk_reply(reply->body, env.service_key);
    // The body is judged before the status: a refusal document fails the upload even when it comes
    // with status 200.
    if (!refusal) {
      if (service_client::zemk_status_ok(reply->status)) {
        logging::log_record(
            logging::Level::info, "ZEMK: submitted diagnostic log ({} bytes){}",
            {logging::LogValue::of_unsigned(length),
             logging::LogValue::of_text(attempt > 0 ? " — on the second try, after the server re-anchored our clock" : "")});
        return attempt > 0;
      }
      return std::unexpected(from(ZemkError::server_error(base::format("transport {}", reply->status))));
    }
    if (attempt == 0) {
      if (const auto server_now = network::time_base_server_now(refusal->detail)) {
        env.time_base->on_stamp_refused(*server_now, elapsed_ticks(*env.clock, sent_at));
        fields[0].second = stamp(*env.time_base);
        continue;
      }
    }
    return std::unexpected(from(ZemkError::server_error(base::format("{}: {}", refusal->reason, refusal->detail))));
  }
}

}  // namespace

void submit_diagnostic_log(DiagnosticUpload up, DiagnosticUploadEnv env) {
  base::ensure(up.signer != nullptr, "diagnostics upload without a device key");
  base::ensure(static_cast<bool>(env.open_transport), "diagnostics upload without a transport");
  auto result = run_upload(up, env);
  // Tests only that a value is present; the bool inside is false after a first-try success.
  if (result) {
    up.outcome.send(DiagnosticOutcome{});
  } else {
    up.outcome.send(std::unexpected(std::move(result.error().text)));
  }
  base::wipe(up.log_seed.span());
}

DiagnosticUploadEnv diagnostic_upload_env(std::string url) {
  DiagnosticUploadEnv env;
  env.open_transport = [url = std::move(url)] { return service_client::make_curl_transport(url); };
  return env;
}

// The lambda is mutable so that its captures can be moved out. The caller must join or detach the
// thread, and whatever env points to must outlive the upload.
std::thread spawn_diagnostic_upload(DiagnosticUpload upload, DiagnosticUploadEnv env) {
  return base::spawn_named("diag-upload", [up = std::move(upload), env = std::move(env)]() mutable {
    submit_diagnostic_log(std::move(up), std::move(env));
  });
}

}  // namespace qorvat::diagnostics
