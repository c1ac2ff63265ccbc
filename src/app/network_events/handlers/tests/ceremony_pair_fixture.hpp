#pragma once
// Two applications that befriend each other, without network threads: each
// holds an identity, a device key and the other as a friend, and hands its
// ceremony frames to request channels the test reads. An offer one side sends
// reaches the other through the network thread's own event builder (parse
// and signature check included), from the sender's own port. Key generation,
// encapsulation, decapsulation and completion are recorders.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/status/frame_events.hpp"
#include "qorvat/types/ceremony_record.hpp"
#include "qorvat/types/contact_state.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/app/network_events/handlers/ceremony_arms.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/contexts.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::testing {

struct CeremonySide {
  std::uint8_t tag = 0;
  types::Id32 party{}, device{};
  network::SocketAddr addr;  // where its frames come from
  yelb::MemoryVaultHandle vault;
  std::unique_ptr<ui::QorvatApp> app;
  std::optional<network::status::NetworkRequestReceivers> requests;
  struct Encap {
    types::ClutchPublicKeys peer;
    types::ClutchEncapCaller caller;
  };
  std::vector<types::Id32> keygens;
  std::vector<Encap> encaps;
  std::vector<types::Id32> decaps;
  std::vector<std::size_t> completions;

  types::Contact& peer() { return app->contacts.front(); }
  types::ClutchSlot* slot(const types::Id32& party) {
    auto& slots = peer().round.slots;
    auto it = std::ranges::find(slots, party, &types::ClutchSlot::party);
    return it == slots.end() ? nullptr : &*it;
  }
  types::ClutchSlot* ours() { return slot(party); }
  types::ClutchSlot* theirs() { return slot(peer().identity_key); }
};

class CeremonyPair : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    make(a, 0x61, 40001);
    make(b, 0x62, 40002);
    befriend(a, b);
    befriend(b, a);
  }
  void TearDown() override {
    a.app.reset();
    b.app.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  static types::Id32 pub_of(const types::Id32& seed) {
    return primitives::Ed25519KeyPair::from_seed(seed).public_key();
  }

  void make(CeremonySide& s, std::uint8_t tag, std::uint16_t port) {
    using base::testing::filled;
    s.tag = tag;
    // A case that sets up again starts with empty recorders.
    s.keygens.clear();
    s.encaps.clear();
    s.decaps.clear();
    s.completions.clear();
    const types::Id32 seed = filled(tag);
    const types::Id32 device_seed = filled(static_cast<std::uint8_t>(tag + 0x20));
    s.party = pub_of(seed);
    s.device = pub_of(device_seed);
    s.addr = network::SocketAddr::v4({127, 0, 0, 1}, port);
    s.vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    EXPECT_TRUE(s.vault.vault->set_identity(filled(static_cast<std::uint8_t>(tag + 0x40))));
    auto services = std::make_shared<services::Services>(s.vault.vault, clock);
    services->install_device_keys(zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(device_seed)));
    s.app = make_test_app(std::move(services));
    s.app->identity.user_identity_seed = base::Secret<32>(seed);
    s.app->identity.fleet_party_id = s.device;
    s.app->storage = s.vault.vault;
    auto [senders, receivers] = network::status::network_request_channels();
    s.app->network_requests.emplace(std::move(senders));
    s.requests.emplace(std::move(receivers));
    CeremonySide* self = &s;
    s.app->spawners.clutch_keygen = [self](const types::Id32& id) {
      self->keygens.push_back(id);
      return std::make_shared<types::KeygenProgress>();
    };
    s.app->clutch_starters.kem_encap = [self](ui::AppState&, types::ClutchPublicKeys peer,
                                              const types::ClutchEncapCaller& c) {
      self->encaps.push_back({std::move(peer), c});
    };
    s.app->clutch_starters.kem_decap = [self](ui::AppState&, const types::Id32& id, types::ClutchKemResponseBody,
                                              const types::ClutchKeypairs&) { self->decaps.push_back(id); };
    s.app->clutch_starters.completion = [self](ui::AppState&, std::size_t i) { self->completions.push_back(i); };
  }

  // `s` lists `other` as a friend with consent, its device known at its address.
  static void befriend(CeremonySide& s, const CeremonySide& other) {
    using base::testing::filled;
    types::Contact& c = s.app->contacts.emplace_back();
    c.id = filled(static_cast<std::uint8_t>(other.tag + 0x10));
    c.identity_key = other.party;
    c.identity_hash = filled(static_cast<std::uint8_t>(other.tag + 0x30));
    c.pubkey = other.device;
    c.ip = other.addr;
  }

  // Our key pairs for a round; `generation` tells the HQC keys apart.
  static types::ClutchKeypairs keypairs(std::uint8_t generation) {
    types::ClutchKeypairs k;
    for (std::size_t i = 0; i < k.pairs.size(); ++i) k.pairs[i].public_key = base::Bytes(12, generation);
    k.x25519_public = base::testing::filled(generation);
    return k;
  }
  void open_round(CeremonySide& s, std::uint8_t generation) {
    types::Contact& c = s.peer();
    c.round.keypairs = keypairs(generation);
    c.round.round_opened_at = qxd::OrvenTime::now(clock);
    types::new_ceremony_state(c, s.party);
  }

  // Our offer of the round, as the re-send path sends it.
  static void send_offer(CeremonySide& s) { ui::resend_clutch_offer(*s.app, 0); }

  // The offers `from` sent, as `to`'s network thread would post them.
  static std::vector<network::status::ClutchOfferReceived> offers_of(CeremonySide& from) {
    std::vector<network::status::ClutchOfferReceived> out;
    const auto build = network::status::frame_event_builder("clutch_offer");
    while (auto r = from.requests->ceremonies.offers.try_recv()) {
      auto event = build(r->offer, from.addr);
      EXPECT_TRUE(event.has_value());
      if (event) out.push_back(std::get<network::status::ClutchOfferReceived>(std::move(*event)));
    }
    return out;
  }
  static std::vector<network::status::ClutchKemResponseRequest> kem_requests(CeremonySide& s) {
    std::vector<network::status::ClutchKemResponseRequest> out;
    while (auto r = s.requests->ceremonies.kem_responses.try_recv()) out.push_back(std::move(*r));
    return out;
  }

  // One pass of `to`'s drain over the events.
  template <class Event>
  ui::StatusCall deliver(CeremonySide& to, const std::vector<Event>& events) {
    ui::StatusCall call;
    for (const Event& e : events) {
      network::status::StatusUpdate u(e);
      to.app->status_handlers[u.index()](*to.app, call, u);
    }
    return call;
  }
  template <class Event>
  ui::StatusCall deliver(CeremonySide& to, const Event& e) {
    return deliver(to, std::vector<Event>{e});
  }

  // The record `s` saved of its contact, laid over a fresh one.
  static std::optional<types::Contact> stored(CeremonySide& s) {
    auto bytes = s.vault.vault->get(yelb::record_entry_key("state", s.peer().identity_key));
    if (!bytes || !*bytes) return std::nullopt;
    types::Contact back;
    back.identity_key = s.peer().identity_key;
    if (!types::decode_contact_state(back, **bytes)) return std::nullopt;
    return back;
  }

  // Open to the tables' arrange steps.
 public:
  base::ManualClock clock;
  CeremonySide a, b;
};

}  // namespace qorvat::testing
