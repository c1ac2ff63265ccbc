/*
 * Builds by hand the application state the conversation screen reads, so that a test can add rows,
 * render and look at the result. SetUp derives the own party id from a fixed seed, makes the
 * contact's conversation from it and opens that conversation by its token. Tests then append rows
 * with add(), call settle() and query what was drawn. The accessors read the last conversation and
 * the last contact, so they mean Ada's only while a test appends no others.
 */
#pragma once
// The Conversation screen rendered alone: a friend "Ada" with her conversation
// open at 1280 × 800 in base ten, the screen's hit blocks reserved, rows added
// one at a time.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/driver/hit_blocks.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_screen.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {

class ConversationScreenTest : public qorvat::testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    text::set_display_base(10);
    resize(1280, 800);
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(base::testing::filled(0x11)));
    // The party id comes from the identity, so the seed has to be in place before this
    // dereference.
    own = *types::party_id(app->identity, false);
    HitBlocks& b = app->blocks;
    b.panel_back_hit = app->hit_ids.next();
    b.copy_row_hit = app->hit_ids.next();
    b.link_consent_hit_base = app->hit_ids.reserve(3);
    b.row_hit_base = app->hit_ids.reserve(256);
    b.row_filter_hit = app->hit_ids.next();
    b.reaction_hit_base = app->hit_ids.reserve(10);
    b.dozenal_key_hit_base = app->hit_ids.reserve(13);
    b.viewer_hit_base = app->hit_ids.reserve(8);
    b.row_action_hit_base = app->hit_ids.reserve(16);
    types::Contact c;
    c.published_name = "Ada";
    c.id.fill(0x21);
    c.identity_key.fill(0x41);
    c.chain_woven = true;
    app->conversations.push_back(session::contact_conversation(c, own));
    app->contacts.push_back(c);
    app->open_conversation = app->conversations.back().token;
    app->screen = Screen::conversation();
  }
  std::vector<conversation::MessageRow>& rows() { return app->conversations.back().rows; }
  types::Contact& contact() { return app->contacts.back(); }
  // The reference points into the row vector, so a later add() may leave it dangling.
  conversation::MessageRow& add(std::string text, bool mine = false) {
    conversation::MessageRow& r = rows().emplace_back();
    r.content = std::move(text);
    // The size already counts the new row: on a still clock the first row is stamped now - 999,
    // the second now - 998, so rows stay in rising time order.
    r.timestamp = now() - static_cast<std::int64_t>(1000 - rows().size());
    r.is_outgoing = mine;
    return r;
  }
  std::int64_t now() { return qxd::OrvenTime::now(app->clock()); }
  ConversationScreen& view() { return app->conversation_screen; }
  // Two frames: the first measures the active block, the second lays out with it.
  void settle() {
    frame();
    frame();
  }
  bool drawn(std::string_view text) const { return run(text) != nullptr; }
  // Worked out from the viewport on each call, so the result follows a resize or zoom made by the
  // test.
  ConversationUnits units() const {
    return conversation_units(static_cast<float>(viewport.width), static_cast<float>(viewport.height), viewport.zoom);
  }
  types::Id32 own{};
};

}  // namespace qorvat::ui
