#pragma once
// The program's decode of the picture the image viewer waits for: on a thread
// of its own (a photograph takes hundreds of milliseconds), the attachment's
// blob is imported as an image document and rendered to window pixels, turned
// upright; "img_viewer" (take_viewer_results) shows it or marks the viewer
// failed.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.hpp"
#include "qorvat/app/attachments/attach_records.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

class QorvatApp;

// The picture of an attachment's bytes, `name` naming it in texts; nothing when
// it does not import or render (the reason is logged). `progress` moves from 0
// to 65535 as the work goes.
std::optional<ViewerImage> decode_viewer_image(base::ByteView bytes, std::string_view name,
                                               std::atomic<std::uint32_t>& progress);

// Starts the decode of the viewer's attachment (its blob is on this device) and
// marks the viewer loading; a thread that does not start marks it failed.
void start_viewer_decode(QorvatApp& app);

}  // namespace qorvat::ui
