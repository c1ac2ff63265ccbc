#pragma once
// The program's attachment work off the UI thread and the openers that start it:
// a picked or dropped file posted for preparation (or, for a sibling, read for
// its pigeon), the head and preview jobs of the conversation's rows, the text
// reader of a held attachment, and the private temporary files swept at start.
// Every job runs on the seal worker and answers on the drain's channels.

#include <cstddef>
#include <filesystem>

#include "qorvat/conversation/message_row.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

class QorvatApp;

// The file for the open conversation's contact (a friend): one stat on this
// thread, a refusal shown as the attachment-limit notice ("attach: rejected ({}
// bytes)") or logged ("attach: read failed: {}"), else a PrepareJob posted.
void attach_file_from_path(QorvatApp& app, const std::filesystem::path& path);

// The file for the open conversation's sibling: its pigeon's read posted; only
// with the vault open and a file name.
void drop_file_to_sibling(QorvatApp& app, const std::filesystem::path& path);

// The reader over a held text attachment: at most 4 MiB (larger shows the
// "saved instead" notice), the viewer closed. Nothing without the blob.
void open_attachment_reader(QorvatApp& app, std::size_t contact, const conversation::RowFile& file);

// Fills the seams above, the head and preview job bodies (a body already set, a
// test's, stays) and removes temporary files a run that ended early left.
void fill_attachment_jobs(QorvatApp& app);

}  // namespace qorvat::ui
