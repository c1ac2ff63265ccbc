#include "attachment_shots.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

#include "../support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/input/file_drop.hpp"
#include "qorvat/ui/qorvat_app/render/viewer/viewer_frame.hpp"

namespace qorvat::shots {
namespace {

constexpr std::string_view kPhoto = "harbour.jpg";
constexpr std::string_view kNotes = "packing-list.txt";

std::array<std::uint8_t, 32> bytes_of(std::uint8_t b) {
  std::array<std::uint8_t, 32> out{};
  out.fill(b);
  return out;
}

// The newest row of the open conversation carrying the file `name`.
const conversation::MessageRow* row_named(ui::QorvatApp& app, std::string_view name) {
  for (const conversation::Conversation& c : app.conversations) {
    if (c.token != app.open_conversation) continue;
    for (auto it = c.rows.rbegin(); it != c.rows.rend(); ++it) {
      if (it->file && it->file->file_name == name) return &*it;
    }
  }
  return nullptr;
}

bool preview_shown(const ui::QorvatApp& app, const conversation::MessageRow& row) {
  const auto& images = app.attach_queues.images;
  const auto decoded = [&](const conversation::Id32& hash) {
    const auto it = images.find(hash);
    return it != images.end() && it->second.has_value();
  };
  if (decoded(row.file->file_hash)) return true;
  return row.attachment && row.attachment->attach_ph && decoded(*row.attachment->attach_ph);
}

}  // namespace

bool attachment_state(std::string_view state) {
  return state == "conversation-attachments" || state == "viewer-picture" || state == "reader-text" ||
         state.starts_with("conversation-viewer");
}

AttachmentServices attachment_services(base::Clock& clock) {
  AttachmentServices out;
  yelb::DeviceVaultOptions options;
  options.device_id = bytes_of(0xD1);
  out.vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>(), options);
  (void)out.vault.vault->set_identity(bytes_of(5));
  out.services = testing::services_with_keys(clock, out.vault.vault);
  out.services->cache_store_for_identity(out.vault.vault, bytes_of(5));
  out.services->set_current_identity(bytes_of(5));
  return out;
}

void drop_attachments(ui::QorvatApp& app, vimra::host::HostCtx& ctx, const std::filesystem::path& dir) {
  const std::filesystem::path photo = dir / kPhoto, notes = dir / kNotes;
  const std::string make = "convert -size 1600x1200 radial-gradient:'#ffd27a'-'#1b3a6b' -quality 88 '" +
                           photo.string() + "'";
  if (std::system(make.c_str()) != 0) return;
  {
    std::ofstream out(notes);
    out << "Saturday hike\r\n\r\n- map and compass\n- water, two litres\n- rain jacket\n"
           "\tspare socks\n- lunch for the summit\n";
  }
  (void)ui::on_file_dropped(app, photo.string(), ctx);
  (void)ui::on_file_dropped(app, notes.string(), ctx);
}

bool attachments_settled(ui::QorvatApp& app, std::string_view state) {
  const conversation::MessageRow* photo = row_named(app, kPhoto);
  const conversation::MessageRow* notes = row_named(app, kNotes);
  if (photo == nullptr || notes == nullptr) return false;
  // Both rows closed, as after a look at them.
  if (app.open_conversation) {
    app.conversation_screen.dismissed_row = ui::RowRef{*app.open_conversation, notes->timestamp, notes->is_outgoing};
  }
  const std::size_t contact = app.contacts.size() - 1;
  if (state == "viewer-picture" || state.starts_with("conversation-viewer")) {
    auto& viewer = app.conversation_screen.image_viewer;
    if (!viewer && app.dispatch_seams.open_attachment_viewer) {
      app.dispatch_seams.open_attachment_viewer(app, contact, *photo->file);
    }
    if (!viewer || !viewer->has_image) return false;
    // The viewer as the user leaves it: information off ("I"), on (as it
    // opens), or the image alone ("F").
    if (state == "conversation-viewer") viewer->info_shown = false;
    if (state == "conversation-viewer-image-only" && !viewer->image_only) {
      viewer->image_only = true;
      viewer->fit_pending = true;
    }
    // The panel's plots come from the seal worker after the first frame.
    return ui::viewer_counts_current(*viewer);
  }
  if (state == "reader-text") {
    if (!app.conversation_screen.text_viewer && app.dispatch_seams.open_attachment_reader) {
      app.dispatch_seams.open_attachment_reader(app, contact, *notes->file);
    }
    return app.conversation_screen.text_viewer.has_value();
  }
  return preview_shown(app, *photo);
}

}  // namespace qorvat::shots
