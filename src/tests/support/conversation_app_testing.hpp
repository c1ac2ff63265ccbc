#pragma once
// An application ticked on a manual clock over a real device vault bound to a
// test identity, with a friend and a sibling device, recorders in the
// messaging seams, a compose box and a text renderer; the seal worker can be
// held behind a latch and drained with a bounded wait.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/app/conversations/conversation_upkeep.hpp"
#include "qorvat/ui/qorvat_app/compose/drafts.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/protocol/deferred_sends.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/text/renderer.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::testing {

using base::testing::filled;
using conversation::MessageRow;

// What the messaging seams were handed.
struct MessagingRecord {
  struct Send {
    std::size_t contact;
    std::int64_t stamp;
    ui::ChatMessage message;
  };
  struct Rows {
    std::size_t contact;
    std::vector<MessageRow> rows;
    std::optional<conversation::Id32> leave_out;  // pushes: the device left out
  };
  std::vector<Send> sends;
  std::vector<Rows> persists;
  std::vector<Rows> pushes;
  std::vector<conversation::Id32> blob_pushes;
  bool send_ok = true;
};

// A party's twelve ceremony secrets, every byte `v`.
inline types::ClutchSecrets clutch_secrets_of(std::uint8_t v) {
  types::ClutchSecrets s;
  s.x25519 = base::Secret<32>(filled(v));
  for (auto& b : s.secrets) b.assign(12, v);
  return s;
}

class ConversationAppTest : public TickTest {
 protected:
  static constexpr std::size_t kFriend = 0;
  static constexpr std::size_t kSibling = 1;

  void SetUp() override {
    TickTest::SetUp();
    open_vault();
    ctx.text = &renderer;
  }
  void TearDown() override {
    release_hold();
    app.reset();
    h = {};
    TickTest::TearDown();
  }

  // A new application over the vault of `store` as the next start sees it.
  void open_vault() {
    release_hold();
    app.reset();
    h = {};
    yelb::DeviceVaultOptions options;
    options.device_id = filled(0xD1);
    h = yelb::open_memory_vault(store, options);
    open_app(h.vault);
  }

  // A new application over `vault`, bound to the test identity.
  void open_app(const std::shared_ptr<yelb::DeviceVault>& vault) {
    release_hold();
    app.reset();
    ASSERT_TRUE(vault->set_identity(filled(5)));
    auto services = services_with_keys(clock, vault);
    services->cache_store_for_identity(vault, filled(5));
    services->set_current_identity(filled(5));
    services->ensure_blob_key(blob_secret);
    app = make_test_app(std::move(services));
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
    // As init does: this device's key is our party among our own devices.
    app->identity.fleet_party_id = app->services->device_keys()->ed25519_public_key();
    app->compose_box.emplace(40);
    add_contacts();
    install_recorders();
  }

  void add_contacts() {
    types::Contact friend_contact;
    friend_contact.id = filled(0xA1);
    friend_contact.identity_key = filled(0xB1);
    friend_contact.identity_hash = filled(0xC1);
    friend_contact.identity_hash[0] = 0xDE;
    friend_contact.identity_hash[1] = 0xAD;
    friend_contact.identity_hash[2] = 0xBE;
    friend_contact.identity_hash[3] = 0xEF;
    types::Contact sibling;
    sibling.id = filled(0xA2);
    sibling.identity_key = filled(0xB2);
    sibling.sibling = true;
    sibling.sibling_conversation_id = filled(0xE2);
    sibling.sibling_participant_count = 1;
    app->contacts = {friend_contact, sibling};
  }

  void install_recorders() {
    auto* r = &record;
    app->messaging.send = [r](ui::AppState&, std::size_t contact, const ui::ChatMessage& m) {
      r->sends.push_back({contact, m.timestamp, m});
      return r->send_ok;
    };
    app->messaging.persist_rows = [r](ui::AppState&, std::size_t contact, std::span<const MessageRow> rows,
                                      std::vector<std::uint64_t>) {
      r->persists.push_back({contact, {rows.begin(), rows.end()}});
    };
    app->messaging.push_history = [r](ui::AppState&, std::size_t contact, std::span<const MessageRow> rows, bool,
                                      const std::optional<conversation::Id32>& leave_out) {
      r->pushes.push_back({contact, {rows.begin(), rows.end()}, leave_out});
    };
    app->messaging.push_blob = [r](ui::AppState&, std::size_t, const conversation::Id32& blob) {
      r->blob_pushes.push_back(blob);
    };
  }

  // Appends a text row to the contact's conversation; the reference lives
  // until the next row is added.
  MessageRow& add_row(std::size_t contact, std::int64_t ts, bool outgoing = true, std::string text = "text") {
    MessageRow r;
    r.timestamp = ts;
    r.is_outgoing = outgoing;
    r.content = std::move(text);
    auto& rows = conversation_of(contact).rows;
    rows.push_back(std::move(r));
    return rows.back();
  }

  // The contact's conversation, made when needed.
  conversation::Conversation& conversation_of(std::size_t contact) {
    auto* c = ui::materialize_conversation(*app, contact);
    EXPECT_NE(c, nullptr);
    return *c;
  }
  void open_conversation_of(std::size_t contact) { app->open_conversation = conversation_of(contact).token; }

  // The pump's refold step on each of the next two ticks: a posted message's
  // wire half leaves on the second.
  void run_refold() {
    for (int i = 0; i < 2; ++i) {
      ++app->tick_count;
      ui::run_queued_sends(*app);
    }
  }

  // Holds the seal worker until release_hold().
  void hold_worker() {
    hold.emplace(1);
    ASSERT_TRUE(qorvat::app::post_boxed_job(app->seal_worker, [l = &*hold] { l->wait(); }));
  }
  void release_hold() {
    if (hold) hold->count_down();
    if (hold) drain_worker();
    hold.reset();
  }
  // Waits (bounded) until every job posted to the seal worker so far has run.
  void drain_worker() {
    if (!app) return;
    auto done = std::make_shared<std::promise<void>>();
    auto ready = done->get_future();
    if (!qorvat::app::post_boxed_job(app->seal_worker, [done] { done->set_value(); })) return;  // ended: nothing left
    ASSERT_EQ(ready.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  }

  // A stored blob no other test writes (the blob census is process-wide).
  conversation::Id32 stored_blob() {
    base::Bytes bytes(600);
    primitives::random_bytes(bytes);
    const conversation::Id32 hash = primitives::blake3(bytes);
    EXPECT_TRUE(storage::save_blob(*app->services, blob_secret, hash, bytes));
    EXPECT_TRUE(storage::read_whole_blob(*app->services, hash));
    return hash;
  }

  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
  vimra::text::TextRenderer renderer;
  MessagingRecord record;
  std::optional<std::latch> hold;
  const std::array<std::uint8_t, 32> blob_secret = filled(0x5E);
};

}  // namespace qorvat::testing
