// The compose box's links and link button, and whether it takes a message.

#include "qorvat/ui/qorvat_app/compose/compose_controls.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/conversation/links.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

using CharRange = std::pair<std::size_t, std::size_t>;

// The box's text; for each byte offset (and the end) the index of the
// character it falls in, and for each character (and the end) its first byte.
struct BoxText {
  std::string utf8;
  std::vector<std::size_t> char_at;
  std::vector<std::size_t> byte_at;

  std::string slice(std::size_t start, std::size_t end) const {
    return utf8.substr(byte_at[start], byte_at[end] - byte_at[start]);
  }
};

BoxText box_text(const vimra::widgets::MultiTextBox& box) {
  BoxText t{box.text(), {}, {}};
  t.char_at.resize(t.utf8.size() + 1);
  t.byte_at.reserve(box.chars.size() + 1);
  std::size_t ch = 0;
  for (std::size_t i = 0; i < t.utf8.size(); ++i) {
    if (i > 0 && (static_cast<unsigned char>(t.utf8[i]) & 0xC0) != 0x80) ++ch;
    if (t.byte_at.size() == ch) t.byte_at.push_back(i);
    t.char_at[i] = ch;
  }
  t.char_at[t.utf8.size()] = t.byte_at.size();
  t.byte_at.push_back(t.utf8.size());
  return t;
}

std::vector<CharRange> link_spans(const vimra::widgets::MultiTextBox& box, const BoxText& text) {
  std::vector<CharRange> styled;
  for (const vimra::widgets::StyledSpan& s : box.spans) {
    if (s.start < s.end) styled.emplace_back(s.start, s.end);
  }
  std::vector<CharRange> out;
  for (const conversation::RowMark& m : conversation::scan_link_tokens(text.utf8)) {
    const CharRange link{text.char_at[m.start], text.char_at[std::size_t{m.start} + m.len]};
    const bool covered = std::ranges::any_of(
        styled, [&](const CharRange& s) { return s.first < link.second && link.first < s.second; });
    if (!covered) out.push_back(link);
  }
  return out;
}

// Our chains of `id`, when they are ready to carry a message: they hold the
// current era's key.
bool chains_ready(const AppState& app, const types::Id32& id) {
  return std::ranges::any_of(app.friendships, [&](const auto& entry) {
    return entry.first == id && entry.second.lane_root.has_value();
  });
}

// Rule 1: whether the open conversation is a group's; its verdict when it is.
std::optional<bool> group_compose(const AppState& app, const types::Id32& token) {
  const bool given = std::ranges::any_of(app.conversations, [&](const conversation::Conversation& c) {
    return c.token == token && c.keyed_by_token;
  });
  if (!given) return std::nullopt;
  if (std::ranges::none_of(app.molecules, [&](const groups::MoleculeRoster& m) { return m.molecule_id == token; })) {
    return std::nullopt;
  }
  for (const auto& [id, local] : app.molecule_locals) {
    if (id == token && local.phase != 1 && local.phase != 2) return false;
  }
  return chains_ready(app, token);
}

}  // namespace

std::vector<CharRange> compose_link_spans(QorvatApp& app) {
  if (!app.compose_box) return {};
  return link_spans(*app.compose_box, box_text(*app.compose_box));
}

void compose_link_button(QorvatApp& app, vimra::text::TextRenderer* renderer) {
  if (!app.compose_box || renderer == nullptr) return;
  vimra::widgets::MultiTextBox& box = *app.compose_box;
  const BoxText text = box_text(box);
  const std::vector<CharRange> spans = link_spans(box, text);
  if (spans.empty()) return;
  auto chosen = std::ranges::find_if(spans, [&](const CharRange& s) { return s.first <= box.caret && box.caret <= s.second; });
  const CharRange span = chosen != spans.end() ? *chosen : spans.back();
  std::string address = text.slice(span.first, span.second);
  const std::string label = conversation::link_label(address);
  if (label.empty()) return;
  logging::info("COMPOSE: link button \u2014 {} shown as {}",
                {logging::LogValue::of_text(address), logging::LogValue::of_text(label)});
  box.replace_with_span(span.first, span.second, label, std::move(address), theme::kLive, *renderer);
  app.needs_redraw = true;
}

std::vector<conversation::RowMark> compose_pending_marks(const QorvatApp& app) {
  std::vector<conversation::RowMark> marks;
  if (!app.compose_box) return marks;
  const vimra::widgets::MultiTextBox& box = *app.compose_box;
  const BoxText text = box_text(box);
  const std::size_t chars = text.byte_at.size() - 1;
  for (const vimra::widgets::StyledSpan& s : box.spans) {
    // Positions past the text are clamped to its end; a span of no bytes is dropped.
    const std::size_t first = std::min(s.start, chars), last = std::min(s.end, chars);
    if (!s.replaced || first >= last) continue;
    const std::size_t start = text.byte_at[first], end = text.byte_at[last];
    marks.push_back(conversation::RowMark{.kind = 1,
                                          .start = static_cast<std::uint32_t>(start),
                                          .len = static_cast<std::uint32_t>(end - start),
                                          .text = *s.replaced});
  }
  return marks;
}

bool compose_enabled(AppState& app) {
  if (app.open_conversation) {
    if (auto group = group_compose(app, *app.open_conversation)) return *group;
  }
  const std::optional<std::size_t> index = current_contact_index(app);
  if (!index) return false;
  const types::Contact& contact = app.contacts[*index];
  const std::optional<types::Id32> own = types::party_id(app.identity, contact.sibling);
  if (own && types::remote_participant_count(contact, *own) == 0) return true;
  if (contact.chain_woven) return true;
  if (!contact.sibling && contact.friendship_id && chains_ready(app, *contact.friendship_id)) return true;
  if (!contact.sibling) {
    const conversation::Conversation* c = conversation_for_contact(app, *index);
    if (c != nullptr && !c->rows.empty() &&
        std::ranges::any_of(app.contacts, [](const types::Contact& k) { return k.sibling; })) {
      return true;
    }
  }
  return contact.sibling && contact.clutch_state == types::ClutchState::Complete && contact.friendship_id.has_value();
}

}  // namespace qorvat::ui
