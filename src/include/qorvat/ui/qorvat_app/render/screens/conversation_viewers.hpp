#pragma once
// The two viewers that take the Conversation screen's place: the image viewer
// and the text viewer. Each writes its area's id under the window chrome, then
// its "‹ Back" and "save" buttons over it, so only the viewer's ids answer.

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_view.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;

// The image viewer: its picture area and its buttons; "save" acts only while
// the blob is on this device. Loading, it tells what it waits for (with the
// decode's or the transfer's progress) over the cached preview; open, the
// picture fills the area under the chrome band.
void draw_image_viewer(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                       vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip, const ConversationUnits& m,
                       float chrome_band);

// The opened picture drawn fitted into `area` (aspect kept, centred).
void draw_viewer_image(const ImageViewer& viewer, vimra::paint::Canvas& canvas, const vimra::paint::PixelRect& area);

// The text viewer: the attachment's lines from its vertical offset on, moved
// left by its horizontal offset, down to the caption's band; both buttons act.
void draw_text_viewer(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                      vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip, const ConversationUnits& m,
                      float chrome_band);

}  // namespace qorvat::ui
