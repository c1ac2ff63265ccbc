/*
 * Runs the update checks and reports their outcome as events. Both jobs go through
 * update_auto_check, which downloads a channel's manifest and has it verified. auto_check_job only
 * logs a failure, while fetch_release_notes reports it in its CheckResult and, for channel 0, goes
 * on to fetch the notes. The notes are accepted only if they match the hash from the manifest just
 * verified.
 */
#include <string>

#include "base/utf8.hpp"
#include "primitives/blake3.hpp"
#include "logging/log.hpp"
#include "qorvat/network/updates/update_jobs.hpp"
#include "update_http.hpp"

namespace qorvat::network {
using namespace updates;
namespace {

using logging::Level;
using logging::LogValue;

// A closed channel silences the job without stopping it.
void post(base::Sender<UpdateEvent>& events, UpdateEvent event) { (void)events.send(std::move(event)); }

// The notes the signed manifest names by their hash, without control and bidi characters.
std::expected<std::string, std::string> fetch_notes(const UpdateConfig& config,
                                                    const std::array<std::uint8_t, 32>& signed_hash) {
  auto client = UpdateHttpClient::make(config, config.manifest_timeout);
  if (!client) return std::unexpected("http client: " + client.error());
  // The random query makes each request's URL differ, so a cache keyed by URL does not answer with
  // an older copy.
  auto body = client->get_all(update_url(config, kReleaseNotesPath) + fresh_query(), kMaxManifestBytes);
  if (!body) {
    const char* what = body.error().stage == GetFailure::Stage::fetch ? "notes fetch: " : "notes read: ";
    return std::unexpected(what + body.error().text);
  }
  // The hash covers the bytes as received, so it is compared before the text is altered by
  // stripping.
  if (primitives::blake3(*body) != signed_hash) {
    return std::unexpected(std::string("notes read: not the notes the signed manifest names"));
  }
  std::string text(body->begin(), body->end());
  // Lossy conversion changes text only where it is not valid UTF-8, so any difference means bad
  // input.
  if (base::utf8_lossy(text) != text) return std::unexpected(std::string("notes read: not UTF-8 text"));
  return base::strip_controls_and_bidi(text);
}

}  // namespace

std::expected<UpdateManifest, std::string> update_auto_check(std::uint8_t channel, const UpdateConfig& config) {
  auto client = UpdateHttpClient::make(config, config.manifest_timeout);
  if (!client) return std::unexpected("http client: " + client.error());
  auto doc = client->get_all(update_url(config, manifest_path(channel)) + fresh_query(), kMaxManifestBytes);
  if (!doc) {
    const char* what = doc.error().stage == GetFailure::Stage::fetch ? "manifest fetch: " : "manifest read: ";
    return std::unexpected(what + doc.error().text);
  }
  return read_update_manifest(*doc, channel, config.signing_key);
}

void auto_check_job(base::Sender<UpdateEvent> events, const UpdateConfig& config) {
  auto manifest = update_auto_check(0, config);
  if (!manifest) {
    logging::log_record(Level::info, "UPDATE: auto check failed ({}) \u2014 next cadence retries",
                        {LogValue::of_text(manifest.error())});
    return;
  }
  // The entry may be empty: a valid manifest without a row for this platform still produces an
  // event.
  post(events, AutoCheckResult{manifest->created, pick_platform_entry(manifest->entries)});
}

void fetch_release_notes(base::Sender<UpdateEvent> events, std::uint8_t channel, const UpdateConfig& config) {
  auto manifest = update_auto_check(channel, config);
  // The empty error only fills the slot until one of the two branches below replaces it.
  CheckResult result{channel, std::unexpected(std::string())};
  if (manifest) {
    result.entry = pick_platform_entry(manifest->entries);
  } else {
    result.entry = std::unexpected(manifest.error());
  }
  // The check result goes out before the notes are requested, so a slow or failed notes download
  // neither delays nor changes it.
  post(events, std::move(result));
  // Notes follow only a successful check of channel 0; other channels end with the check result.
  if (channel != 0 || !manifest) return;
  if (!manifest->notes_hash) {
    logging::log_record(Level::info, "UPDATE: release notes not fetched: the signed manifest names none");
    return;
  }
  auto notes = fetch_notes(config, *manifest->notes_hash);
  if (!notes) {
    logging::log_record(Level::info, "UPDATE: release notes fetch failed: {}", {LogValue::of_text(notes.error())});
    return;
  }
  post(events, ReleaseNotes{std::move(*notes)});
}

}  // namespace qorvat::network
