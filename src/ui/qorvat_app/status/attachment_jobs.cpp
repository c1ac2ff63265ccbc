/*
 * Connects the application to the attachment library: it prepares picked files, reads files
 * dropped for a sibling, decodes previews, loads heads and opens the text reader. Picked and
 * dropped files are read on the seal worker through post_relayed, which converts the results,
 * passes them to a worker channel and wakes the event loop. The preview and head bodies are stored
 * in app.attach_jobs and answer on the sender each job brings, while the reader loads its blob on
 * the calling thread. fill_attachment_jobs installs all of these, leaving entries that are already
 * set as they are.
 */
#include "qorvat/ui/qorvat_app/status/attachment_jobs.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/attachments/blob_access.hpp"
#include "qorvat/attachments/dropped_file.hpp"
#include "qorvat/attachments/prepare.hpp"
#include "qorvat/attachments/preview_jobs.hpp"
#include "qorvat/attachments/reader_text.hpp"
#include "qorvat/attachments/temp_files.hpp"
#include "qorvat/platform/runtime_dir.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/colour_convert/colour_convert.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/lifecycle/census_probes.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

namespace att = ::qorvat::attachments;
using logging::LogValue;
using Seed = std::array<std::uint8_t, 32>;

// The vault's blob-name seed, while the vault is open.
std::optional<Seed> open_vault_seed(const QorvatApp& app) {
  if (!app.services || !app.services->device_vault()) return std::nullopt;
  return app::identity_seed_copy(app);
}

std::function<void()> waker(const QorvatApp& app) {
  // The wake handle is copied into the closure, so the closure does not refer to the application.
  return [wake = app.event_wake] { base::post_event(wake, kWakeEvent); };
}

std::optional<std::filesystem::path> private_runtime_dir() {
  auto dir = platform::runtime_dir();
  if (!dir) return std::nullopt;
  return *dir;
}

// The screen's colour conversion of square-root-encoded RGB bytes, in place.
void screen_colour(std::span<std::uint8_t> rgb) {
  const base::Bytes converted = convert_rgb_gamut(rgb);
  // The shorter length bounds the copy, so it cannot write past the span. If 12 bytes came back as
  // 9, the first 9 would be replaced and the last 3 would keep their old values.
  std::copy_n(converted.begin(), std::min(converted.size(), rgb.size()), rgb.begin());
}

PreparedAttachment drained_of(att::PreparedAttachment p) {
  PreparedAttachment out;
  out.contact = p.token;
  out.name = std::move(p.name);
  out.kind = p.kind;
  // Without a source size, width and height keep their defaults.
  if (p.source_size) {
    out.width = p.source_size->first;
    out.height = p.source_size->second;
  }
  out.micro = std::move(p.micro);
  // The preview document rides in the head; the row names it under its own hash.
  out.preview_blob = std::move(p.preview_document);
  out.preview_ref = p.preview_hash;
  // Follows the document just moved in, so the flag is true exactly when there is something to
  // store.
  out.store_preview = out.preview_blob.has_value();
  out.temp_file = std::move(p.temp_raw_file);
  out.hash = p.content_hash;
  out.size = p.size;
  out.head = p.head_hash;
  return out;
}

sync::PreparedPigeon pigeon_of(att::DroppedFileResult r) {
  // Counted before the next line moves the hashes away; afterwards the vector's size could not be
  // relied on. Three chunk hashes give three slots.
  const auto slots = static_cast<std::uint32_t>(r.chunk_hashes.size());
  sync::OutgoingPigeon copy{std::move(r.name), std::move(r.chunk_hashes), r.size, r.single, {}, r.already_stored};
  return sync::PreparedPigeon{r.sibling, r.content_hash, std::move(copy), slots};
}

// What the rows take of a head: its preview document is kept in the vault under
// its own hash, which the rows then name.
AttachHead drained_of(att::AttachHead head, const std::function<void(const AttachKey&, base::ByteView)>& keep) {
  AttachHead out;
  out.name = std::move(head.name);
  out.kind = head.kind;
  // A head without a micro image yields empty bytes, not an absent value.
  out.micro = std::move(head.micro).value_or(base::Bytes{});
  if (head.has_size) {
    out.width = head.width;
    out.height = head.height;
  }
  if (head.preview) {
    // The document's own hash becomes its name. The row takes that name whatever keep did, since
    // keep reports nothing back.
    const AttachKey hash = primitives::blake3(*head.preview);
    keep(hash, *head.preview);
    out.preview = hash;
  }
  return out;
}

// Runs `run` on the seal worker; each result it left on `rx` goes on to the
// drain's `tx` through `convert`, and the loop is woken when any did. The
// services stay alive until the job is done. False when the worker refused it.
template <class Result, class Drained, class Run, class Convert>
bool post_relayed(QorvatApp& app, base::Receiver<Result> rx, base::Sender<Drained> tx, Run run, Convert convert) {
  return post_boxed_job(app.seal_worker, [services = app.services, tx = std::move(tx), wake = waker(app),
                                          rx = std::move(rx), run = std::move(run),
                                          convert = std::move(convert)]() mutable {
    // The job has to finish its sends before it returns: the loop below does not wait, so a result
    // sent later would not be relayed.
    run();
    // The send stands on the left of the "or" so that it runs for each result; with the flag
    // first, the results after the first success would be skipped. Three results sent still cause
    // a single wake.
    bool any = false;
    while (auto got = rx.try_recv()) any = tx.send(convert(std::move(*got))).has_value() || any;
    if (any && wake) wake();
  });
}

// The seal worker would not take the job (it has ended): the picked file is
// said to be lost, in the log and on the status line.
void job_refused(QorvatApp& app, std::string_view job) {
  logging::info("attach: the seal worker refused the {} job; the file was not taken", {LogValue::of_text(std::string(job))});
  show_notice(app, text::ui_text(text::ui_key<572>()).to_string());
}

void fill_job_bodies(QorvatApp& app) {
  AttachJobBodies& b = app.attach_jobs;
  const std::shared_ptr<services::Services>& services = app.services;
  if (!b.decode_preview) {
    b.decode_preview = [services](PreviewDecodeJob job) {
      // Each call has its own channel, which is emptied on the same thread once the decoding has
      // returned. The results then go out in the application's type, on the job's own sender.
      auto [tx, rx] = base::channel<att::PreviewResult>();
      att::BlobAccess blobs;
      blobs.load = [services](const types::Hash32& hash) { return storage::read_whole_blob(*services, hash); };
      att::preview_decode_job(att::PreviewRequest{std::move(tx), std::move(blobs), job.hash, job.source_is_file,
                                                  screen_colour});
      while (auto got = rx.try_recv()) (void)job.results.send(PreviewResult{got->hash, std::move(got->pixels)});
    };
  }
  if (!b.load_head) {
    b.load_head = [services](HeadLoadJob job) {
      auto [tx, rx] = base::channel<att::HeadResult>();
      att::BlobAccess blobs;
      blobs.load = [services](const types::Hash32& hash) { return storage::read_whole_blob(*services, hash); };
      att::head_load_job(att::HeadRequest{std::move(tx), std::move(blobs), job.hash});
      const auto keep = [&](const AttachKey& hash, base::ByteView document) {
        // Without a seed the preview is not stored, though the head still names its hash. A failed
        // store is only logged, and the head is delivered all the same.
        if (!job.vault_seed) return;
        auto stored = storage::save_blob_single(*services, job.vault_seed->span(), hash, document);
        if (!stored) logging::info("attach: head preview store failed: {}", {LogValue::of_text(stored.error())});
      };
      while (auto got = rx.try_recv()) {
        // Stays empty when the head could not be loaded. The result is sent even so, so the
        // receiver learns which hash was tried.
        std::optional<AttachHead> head;
        if (got->head) head = drained_of(std::move(*got->head), keep);
        (void)job.results.send(HeadResult{got->hash, std::move(head)});
      }
    };
  }
}

}  // namespace

void attach_file_from_path(QorvatApp& app, const std::filesystem::path& path) {
  const auto size = att::check_attach_file(path);
  if (!size) {
    // A file that cannot be read is only logged; any other refusal also puts a notice on the
    // status line.
    if (size.error().kind == att::AttachFileRefusal::Kind::unreadable) {
      logging::info("attach: read failed: {}", {LogValue::of_text(size.error().text)});
      return;
    }
    show_notice(app, text::ui_text(text::ui_key<101>()).to_string());
    logging::info("attach: rejected ({} bytes)", {LogValue::of_unsigned(size.error().size)});
    return;
  }
  const std::optional<std::size_t> contact = current_contact_index(app);
  const std::optional<Seed> seed = open_vault_seed(app);
  // Without an open conversation, an open vault or the worker channels, the pick ends here with no
  // notice.
  if (!contact || !seed || !app.worker_channels) return;
  // The job takes the sending end and post_relayed the receiving end, so results come back through
  // the relay and not straight from the library.
  auto [results, rx] = base::channel<att::PreparedAttachment>();
  att::PrepareJob job{std::move(results), path, att::attach_file_name(path),
                      att::vault_blob_access(*app.services, *seed), app.contacts[*contact].identity_key,
                      private_runtime_dir(), {}};
  // The converted result goes to the attachment_preparation channel. A false return means the
  // worker did not take the job, which is the only failure reported from here.
  const bool posted = post_relayed(
      app, std::move(rx), app.worker_channels->attachment_preparation.tx,
      [job = std::move(job)]() mutable { att::prepare_attachment(std::move(job)); },
      [](att::PreparedAttachment got) { return drained_of(std::move(got)); });
  if (!posted) job_refused(app, "attachment");
}

void drop_file_to_sibling(QorvatApp& app, const std::filesystem::path& path) {
  const std::optional<Seed> seed = open_vault_seed(app);
  if (!seed || !app.worker_channels) return;
  const std::optional<std::size_t> contact = current_contact_index(app);
  std::string name = path.filename().string();
  // A path that ends in a separator, such as "photos/", has an empty filename and is ignored.
  if (!contact || name.empty()) return;
  auto [results, rx] = base::channel<att::DroppedFileResult>();
  // The contact's id travels with the job here, where a picked attachment carries the identity
  // key; pigeon_of passes the sibling of the result on.
  att::DroppedFileJob job{std::move(results), path, std::move(name),
                          att::vault_dropped_file_store(*app.services, *seed), app.contacts[*contact].id, {}};
  const bool posted = post_relayed(
      app, std::move(rx), app.worker_channels->sibling_drops.tx,
      [job = std::move(job)]() mutable { att::read_dropped_file(std::move(job)); }, pigeon_of);
  if (!posted) job_refused(app, "sibling drop");
}

void open_attachment_reader(QorvatApp& app, std::size_t, const conversation::RowFile& file) {
  const std::optional<Seed> seed = open_vault_seed(app);
  if (!seed) return;
  const std::optional<base::Bytes> bytes = storage::load_blob_verified(*app.services, *seed, file.file_hash);
  // A blob that cannot be loaded ends the call silently, while bytes that reader_lines cannot turn
  // into text bring a notice below.
  if (!bytes) return;
  std::optional<std::vector<std::string>> lines = att::reader_lines(*bytes);
  if (!lines) {
    show_notice(app, text::ui_text(text::ui_key<558>()).to_string());
    return;
  }
  ConversationScreen& v = app.conversation_screen;
  // Replaces a text viewer that was already open and starts it with both trailing positions at
  // zero. The image viewer's state and its open flag are cleared together below, so that the two
  // viewers are not open at once.
  v.text_viewer = TextViewer{file.file_hash, file.file_name, std::move(*lines), 0, 0};
  v.image_viewer.reset();
  app.image_viewer_open = false;
  app.needs_redraw = true;
  logging::info("attach: reader opened");
}

void fill_attachment_jobs(QorvatApp& app) {
  fill_job_bodies(app);
  DispatchSeams& seams = app.dispatch_seams;
  if (!seams.attach_file_from_path) seams.attach_file_from_path = attach_file_from_path;
  if (!seams.send_file_to_sibling) seams.send_file_to_sibling = drop_file_to_sibling;
  if (!seams.open_attachment_reader) seams.open_attachment_reader = open_attachment_reader;
  if (const auto dir = private_runtime_dir()) {
    // Runs only when there is a runtime directory; a sweep that removed nothing leaves no log
    // line.
    if (const std::size_t swept = att::sweep_attachment_temps(*dir); swept != 0) {
      logging::info("attach: removed {} temporary file(s) an earlier run left", {LogValue::of_unsigned(swept)});
    }
  }
}

}  // namespace qorvat::ui
