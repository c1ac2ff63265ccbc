/*
 * Exports an attachment from the blob store to a folder on disk. The checks that need the app's
 * state, an open session and a target folder, run in the caller, and the store and disk work runs
 * on a worker. The worker answers through the app's save channel with the written result, or with
 * nullopt on failure. A refusal before the worker starts shows a notice instead and puts nothing
 * on the channel.
 */
#include "qorvat/ui/qorvat_app/driver/attachment_save.hpp"

#include <system_error>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/platform/download_dir.hpp"
#include "qorvat/storage/blob_files.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/driver/workers.hpp"
#include "qorvat/app/attachments/media_kind.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

void save_failed(QorvatApp& app) {
  show_notice(app, text::ui_text(text::ui_key<572>()).to_string());
}

}  // namespace

// The whole hash goes into the name as 64 hex digits, and the extension is judged from the
// content.
std::string unnamed_blob_file(const std::array<std::uint8_t, 32>& hash, base::ByteView bytes) {
  return "qorvat-" + base::to_hex(hash) + "." + std::string(media_kind_label(bytes).extension);
}

std::expected<std::string, std::string> save_blob_file(services::Services& services, storage::BlobSecret secret,
                                                       const std::array<std::uint8_t, 32>& hash,
                                                       const std::filesystem::path& folder, const std::string& name) {
  // With an error code, a folder that already exists passes and a failure becomes the returned
  // text instead of an exception.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected("cannot make " + folder.string() + ": " + ec.message());
  std::string file = name;
  // Only a blob without a name is loaded here, since its extension depends on its bytes.
  if (file.empty()) {
    const std::optional<base::Bytes> bytes = storage::load_blob_verified(services, secret, hash);
    if (!bytes) return std::unexpected(std::string("the blob is not here"));
    file = unnamed_blob_file(hash, *bytes);
  }
  std::optional<std::string> written = storage::export_blob_to_file(services, secret, hash, folder, file);
  if (!written) return std::unexpected("could not write " + file + " into " + folder.string());
  return std::move(*written);
}

// True means the worker was started, not that the file was written.
bool save_attachment(QorvatApp& app, const std::string& name, const std::array<std::uint8_t, 32>& hash) {
  std::optional<std::filesystem::path> folder =
      app.download_folder ? std::optional(app.download_folder()) : platform::download_dir();
  if (!app.live_session || !folder) {
    save_failed(app);
    return false;
  }
  // The worker gets its own secret, so it never reads the session from another thread.
  base::Secret<32> secret(app.live_session->parts[kIdentitySeedPart]);
  start_worker(app.thread_starter, app.save_channel, "attach-save",
               [services = app.services, secret = std::move(secret), hash, folder = std::move(*folder),
                name](base::Sender<std::optional<std::string>> answer) {
                 auto saved = save_blob_file(*services, secret.span(), hash, folder, name);
                 if (saved) {
                   logging::log_record(logging::Level::info, "attach: saved to {}", {logging::LogValue::of_text(*saved)});
                   (void)answer.send(std::move(*saved));
                   return;
                 }
                 // Four bytes of the hash, eight hex digits, identify the blob in the log.
                 const std::string head = base::to_hex(std::span(hash).first<4>());
                 logging::log_record(logging::Level::info,
                                     "attach: save of {}\u2026 failed \u2014 the blob reads as held but did not land",
                                     {logging::LogValue::of_text(head)});
                 (void)answer.send(std::nullopt);
               });
  return true;
}

// An open image viewer wins over a text viewer; with neither, nothing happens. An empty caption
// leads to the hash-based name.
void save_viewed_attachment(QorvatApp& app) {
  const ConversationScreen& v = app.conversation_screen;
  if (v.image_viewer) {
    (void)save_attachment(app, v.image_viewer->caption, v.image_viewer->hash);
  } else if (v.text_viewer) {
    (void)save_attachment(app, v.text_viewer->caption, v.text_viewer->hash);
  }
}

}  // namespace qorvat::ui
