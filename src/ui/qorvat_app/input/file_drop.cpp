/*
 * Takes files dropped on the window and acts by the current screen. In a conversation the path
 * goes straight to a send or attach function; on the ready screen the file is read as a new avatar
 * on a worker thread. The worker's answer travels through avatar_drop_rx, which the tick empties
 * without blocking, and the bytes then reach the avatar handler.
 */
#include "qorvat/ui/qorvat_app/input/file_drop.hpp"

#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/driver/workers.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/tick_steps.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using DropRead = std::expected<base::Bytes, std::string>;

// The shift divides by 1048576 and rounds down: a cap of 8388608 reads as 8 MiB.
std::string too_large(std::uint64_t cap) { return "larger than " + std::to_string(cap >> 20) + " MiB"; }

}  // namespace

// Reads at most cap bytes, or returns a message saying why not. It opens the parent folder first
// and the file by name inside it; a bare "cat.png" has no parent, so "." is used.
DropRead read_avatar_drop(base::FileSystem& files, const std::filesystem::path& path, std::uint64_t cap) {
  const std::string name = path.filename().string();
  if (name.empty()) return std::unexpected("not a file: " + path.string());
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  auto folder = files.open_folder(parent);
  if (!folder) return std::unexpected(folder.error().message());
  // Only a regular file opens, without waiting: a pipe or a device is refused here.
  auto file = files.open_read(folder->get(), name, base::Access::own_file);
  if (!file) return std::unexpected(file.error().message());
  auto length = files.length(file->get());
  if (!length) return std::unexpected(length.error().message());
  // Refused before the buffer is allocated, so a huge file costs no memory.
  if (*length > cap) return std::unexpected(too_large(cap));
  // One byte more than the file said: a file that grew past the cap is refused too.
  base::Bytes bytes(static_cast<std::size_t>(*length) + 1);
  auto read = files.read(file->get(), bytes);
  if (!read) return std::unexpected(read.error().message());
  // With a cap of 100 and a reported length of 100 the buffer is 101 bytes; if the file has grown
  // meanwhile, 101 can be read and it is refused.
  if (*read > cap) return std::unexpected(too_large(cap));
  bytes.resize(*read);
  return bytes;
}

// Returns kTaken on all paths, even when the drop is ignored: during a call whose overlay is
// showing, without a current contact, or on other screens. A sibling contact also needs a live
// session.
host::HostRequest on_file_dropped(QorvatApp& app, const std::string& path, host::HostCtx& ctx) {
  if (app.call && !app.call_overlay_set_aside) return kTaken;
  const DispatchSeams& seams = app.dispatch_seams;
  if (app.screen.is(ScreenTag::conversation)) {
    const std::optional<std::size_t> contact = current_contact_index(app);
    if (!contact) return kTaken;
    if (app.contacts[*contact].sibling) {
      if (seams.send_file_to_sibling && app.live_session) seams.send_file_to_sibling(app, path);
    } else if (seams.attach_file_from_path) {
      seams.attach_file_from_path(app, path);
    }
    ask_redraw(ctx);
  } else if (app.screen.is(ScreenTag::ready)) {
    // The path is copied into the closure because the worker can outlive the caller's string.
    start_worker(app.thread_starter, app.avatar_drop_rx, "avatar-drop",
                 [path = std::filesystem::path(path)](base::Sender<DropRead> answer) {
                   (void)answer.send(read_avatar_drop(base::posix_file_system(), path, kAvatarDropCap));
                 });
  }
  return kTaken;
}

void avatar_drop_intake(QorvatApp& app, TickPass& pass) {
  if (!app.avatar_drop_rx) return;
  auto got = app.avatar_drop_rx->try_recv();
  // Still waiting: the receiver is kept and asked again on a later tick. Any other outcome ends
  // the wait, and a worker gone without sending is treated as a failed read.
  if (!got && got.error() == base::RecvError::empty) return;
  app.avatar_drop_rx.reset();
  DropRead read = got ? std::move(*got) : DropRead(std::unexpected(std::string("the reader ended without an answer")));
  if (!read) {
    logging::info("avatar drop: read failed: {}", {logging::LogValue::of_text(read.error())});
    return;
  }
  if (app.dispatch_seams.on_avatar_picked) app.dispatch_seams.on_avatar_picked(app, std::move(*read));
  app.needs_redraw = true;
  mark_app_planes_dirty(app);
  ask_redraw(app, pass, kAvatarDropRead);
}

}  // namespace qorvat::ui
