#pragma once
// The screenshot driver's attachment states, taken the way a new user would:
// "conversation-attachments" (a photograph and a text file dropped on a friend's
// conversation: two rows with their names, sizes and the photograph's preview),
// "viewer-picture" (the photograph's row opened in the viewer; as
// "conversation-viewer-info" with its information, "conversation-viewer"
// without, "conversation-viewer-image-only" without the panel) and "reader-text"
// (the text file's row opened in the reader). The files are made at the shot,
// the blob store is a vault in memory.

#include <filesystem>
#include <memory>
#include <string_view>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::shots {

bool attachment_state(std::string_view state);

// Services whose vault lives in memory, bound to an identity: the attachment
// states store their files in it.
struct AttachmentServices {
  yelb::MemoryVaultHandle vault;
  std::shared_ptr<services::Services> services;
};
AttachmentServices attachment_services(base::Clock& clock);

// Drops the two files, made in `dir`, on the open conversation as the window's
// drop would.
void drop_attachments(ui::QorvatApp& app, vimra::host::HostCtx& ctx, const std::filesystem::path& dir);

// Whether `state` shows what it waits for yet; opens the viewer or the reader
// once the dropped file it shows has its row.
bool attachments_settled(ui::QorvatApp& app, std::string_view state);

}  // namespace qorvat::shots
