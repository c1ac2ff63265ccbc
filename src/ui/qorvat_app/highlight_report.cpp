// The application's highlight report: the tint and tint rectangle of every
// widget on screen, the open dropdown's rows and the chrome buttons.

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "vimra/host/widget_visitors.hpp"
#include "vimra/widgets/dropdown.hpp"

namespace qorvat::ui {
namespace {

// The row under the keyboard cursor of an open dropdown.
constexpr std::uint32_t kCursorRowTint = 0xF3F2F2;

class CollectHighlights final : public vimra::host::WidgetVisitor {
 public:
  CollectHighlights(vimra::host::HighlightTables& tables, std::uint64_t w, std::uint64_t h)
      : tables_(tables), colours_(tables.tints), rects_(tables.rects, w, h) {}

  void visit(vimra::host::Widget& widget) override {
    colours_.visit(widget);
    rects_.visit(widget);
    const auto* dropdown = dynamic_cast<const vimra::widgets::Dropdown*>(&widget);
    if (dropdown == nullptr || !dropdown->is_open() || !dropdown->enabled) return;
    for (const vimra::widgets::DropdownRow& row : dropdown->rows()) {
      if (row.hit_id < tables_.tints.size()) tables_.tints[row.hit_id] = row.cursor ? kCursorRowTint : 0;
    }
  }

 private:
  vimra::host::HighlightTables& tables_;
  vimra::host::CollectHighlightColours colours_;
  vimra::host::CollectHighlightRects rects_;
};

}  // namespace

void QorvatApp::highlight_tables(std::uint32_t w, std::uint32_t h, vimra::host::HighlightTables& tables) {
  tables.reset(std::size_t{hit_ids.last()} + 1);
  CollectHighlights collect(tables, w, h);
  visit_screen_widgets(*this, collect);
  if (!chrome) return;
  for (const vimra::widgets::ChromeButton& b : chrome->buttons) {
    if (b.hit_id >= tables.tints.size()) continue;
    tables.tints[b.hit_id] = b.pressed || b.hovered ? vimra::host::chrome_tint(b.kind) : 0;
    tables.rects[b.hit_id].reset();
  }
}

}  // namespace qorvat::ui
