#pragma once
// The two viewers that take the Conversation screen's place: the image viewer
// and the text viewer. Each writes its area's id under the window chrome, then
// its "‹ Back" and "save" buttons over it, so only the viewer's ids answer.

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_view.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/host/viewport.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;

// The image viewer. Waiting, it tells what it waits for (with the decode's or
// the transfer's progress) over the cached preview, with "‹ Back" and "save"
// (which acts only while the blob is on this device); shown, the viewer's own
// frame fills the window under the chrome band.
void draw_image_viewer(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                       vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip, const ConversationUnits& m,
                       float chrome_band, const vimra::host::Viewport& viewport, float pointer_x, float pointer_y);

// The text viewer: the attachment's lines from its vertical offset on, moved
// left by its horizontal offset, down to the caption's band; both buttons act.
void draw_text_viewer(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                      vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip, const ConversationUnits& m,
                      float chrome_band);

}  // namespace qorvat::ui
