// The ceremony's workers as the program runs them: the key generation that
// init puts behind the keygen spawner, the two KEM workers with malformed
// input, the era step's key generation on the braid worker, the tick taking
// their results in, and the quit path abandoning what still runs.

#include "base/testing/bytes.hpp"
#include "qorvat/app/ceremony/clutch_workers.hpp"

#include <gtest/gtest.h>

#include <future>

#include "app_testing.hpp"
#include "platform_testing.hpp"
#include "primitives/chacha12.hpp"
#include "primitives/random.hpp"
#include "qorvat/crypto/clutch/exchange.hpp"
#include "qorvat/crypto/clutch/keygen.hpp"
#include "qorvat/crypto/clutch/suite.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/app/lifecycle/result_drains.hpp"

namespace qorvat::ui::clutch_workers_test {
namespace {

using Id = std::array<std::uint8_t, 32>;
using A = types::ClutchAlgorithm;

Id filled(std::uint8_t v) {
  Id id{};
  id.fill(v);
  return id;
}

// A set made under a fixed stream (its McEliece key comes quickly and the same).
const types::ClutchKeypairs& fixed_set() {
  // Built once, on the first call, and shared by the tests after that. The guard must be alive
  // while the keys are generated, as it is what makes the generator draw from this stream; it is
  // declared after the stream and so is destroyed before it.
  static const types::ClutchKeypairs set = [] {
    std::array<std::uint8_t, 32> key{};
    key.fill(0x41);
    primitives::ChaCha12Stream stream(key);
    primitives::ScopedRandomSource guard(stream);
    types::KeygenProgress progress;
    return crypto::clutch::generate_clutch_keypairs(progress);
  }();
  return set;
}

// Runs the real app after init with a recording proxy. Unless a test replaces thread_starter,
// workers run as the program starts them, so a test must wait for a wake before it ticks. With
// run_inline a spawn call returns after its worker has finished, and the result can be read from
// the channel at once.
class ClutchWorkers : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    app->set_event_proxy(proxy);
    ctx.viewport = vimra::host::Viewport::of(64, 48, 1.0f);
    app->init(ctx);
  }
  // The identity key is filled with v + 1, so a mix-up of contact id and identity key shows up:
  // 0x10 gives an id of 0x10 bytes and a key of 0x11 bytes.
  types::Contact& add_contact(std::uint8_t v) {
    types::Contact& c = app->contacts.emplace_back();
    c.id = filled(v);
    c.identity_key = filled(static_cast<std::uint8_t>(v + 1));
    return c;
  }
  // Returns null when no contact has the id. Tests that dereference the result at once must have
  // added that contact first.
  types::Contact* find(const Id& id) {
    for (auto& c : app->contacts) {
      if (c.id == id) return &c;
    }
    return nullptr;
  }
  // Bodies run at once on the calling thread, names recorded.
  void run_inline() {
    // Returning true tells the spawner that the thread started, although the body has already run
    // to its end by then.
    app->thread_starter = [this](std::string name, std::function<void()> body) {
      names.push_back(std::move(name));
      body();
      return true;
    };
  }

  // Created with the fixture, so it exists before SetUp hands it to the app.
  std::shared_ptr<testing::RecordingProxy> proxy = std::make_shared<testing::RecordingProxy>();
  std::vector<std::string> names;
};

TEST_F(ClutchWorkers, TheProgramsKeygenSpawnerDeliversOneSetPerContact) {
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
  // The ids are copied out and the contacts looked up again by id, so nothing depends on a
  // reference from the first add_contact staying valid through the second emplace_back.
  const Id first = add_contact(0x10).id, second = add_contact(0x20).id;
  for (const Id& id : {first, second}) {
    find(id)->keygen_in_flight = true;
    find(id)->keygen_handle = app->spawners.clutch_keygen(id);
    ASSERT_TRUE(find(id)->keygen_handle);
  }
  EXPECT_NE(find(first)->keygen_handle, find(second)->keygen_handle);
  // Two generations run, so two wakes are awaited. A tick after the first wake could find only one
  // result in the channel, and the checks below would fail for the other contact.
  proxy->wait_for_event(kKeygenWake, 2);
  tick();
  for (const Id& id : {first, second}) {
    const types::Contact& c = *find(id);
    EXPECT_FALSE(c.keygen_in_flight);
    EXPECT_EQ(c.keygen_handle->stage.load(), 3);
    ASSERT_TRUE(c.round.keypairs);
    EXPECT_EQ(c.round.keypairs->braid, 1);
    EXPECT_FALSE(c.round.keypairs->prior);
    for (const auto& row : crypto::clutch::kSuite) {
      // The X25519 key has its own fields in the set and no entry among the pairs, so pair() is
      // not asked for it.
      if (row.kind == crypto::clutch::ExchangeKind::x25519) continue;
      EXPECT_EQ(c.round.keypairs->pair(row.algorithm).secret_key.size(), row.secret_key) << row.name;
      EXPECT_EQ(c.round.keypairs->pair(row.algorithm).public_key.size(), row.public_key) << row.name;
    }
  }
  // Each contact must get its own keys; one set delivered twice would pass all the size checks
  // above.
  EXPECT_NE(find(first)->round.keypairs->x25519_public, find(second)->round.keypairs->x25519_public);
  EXPECT_EQ(lines_starting("CLUTCH: Keypairs ready (ceremony_id computed when ping provenances available)").size(), 2u);
}

// Calls the thread body directly on the test's thread with a null proxy, so the result must be in
// the channel when it returns. The random stream starts from the same 0x41 key as fixed_set(),
// which lets the public keys be compared byte for byte.
TEST_F(ClutchWorkers, WithoutAProxyTheKeygenStillSends) {
  auto [tx, rx] = base::channel<types::ClutchKeygenResult>();
  std::array<std::uint8_t, 32> key{};
  key.fill(0x41);
  primitives::ChaCha12Stream stream(key);
  primitives::ScopedRandomSource guard(stream);
  clutch_keygen_thread(tx, std::make_shared<types::KeygenProgress>(), filled(0x33), nullptr, app->detached_workers);
  auto got = rx.try_recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->contact_id, filled(0x33));
  for (const auto& row : crypto::clutch::kKemRows) {
    // fixed_set() may be built for the first time here, under the outer guard. It installs a fresh
    // stream of its own, so its keys do not depend on how much of the outer stream has been used.
    EXPECT_EQ(got->keypairs.pair(row.algorithm).public_key, fixed_set().pair(row.algorithm).public_key) << row.name;
  }
}

// The offer's keys, one fault each: the encapsulation logs its line, sends
// nothing and wakes nothing.
TEST_F(ClutchWorkers, MalformedOffersAreDroppedWithTheirLine) {
  run_inline();
  struct Case {
    std::string what;
    types::ClutchPublicKeys keys;
  };
  std::vector<Case> cases;
  for (const auto& row : crypto::clutch::kSuite) {
    if (row.kind == crypto::clutch::ExchangeKind::x25519) continue;
    types::ClutchPublicKeys k = public_half(fixed_set());
    // One byte is removed from a single key while the others stay whole, so each algorithm's
    // length check is tried alone.
    k.keys[types::pair_slot(row.algorithm)].pop_back();
    cases.push_back({std::string(row.name) + " one byte short", std::move(k)});
  }
  types::ClutchPublicKeys off = public_half(fixed_set());
  // The flipped bit leaves the length right, so a length check cannot catch this key; the point
  // itself has to be checked.
  off.keys[types::pair_slot(A::p521)].back() ^= 0x01;
  cases.push_back({"a P-521 key off its curve", std::move(off)});
  types::ClutchPublicKeys low = public_half(fixed_set());
  low.x25519 = {};  // the all-zero key is of low order
  cases.push_back({"a low-order X25519 key", std::move(low)});
  for (Case& c : cases) {
    // Cleared for each case, so that a count of 1 below means this case logged its line, not an
    // earlier one.
    logging::clear_log();
    // The keys are moved out of the case, but its label is not, so c.what can still be used in the
    // messages.
    spawn_kem_encap(*app, std::move(c.keys), {filled(1), filled(2), filled(3), filled(4)});
    EXPECT_EQ(lines_starting("CLUTCH: offer carries malformed key material (version skew?) \u2014 dropped").size(), 1u) << c.what;
    EXPECT_FALSE(app->worker_channels->kem_encapsulation.rx.try_recv()) << c.what;
  }
  EXPECT_EQ(proxy->count(kKemEncapWake), 0u);
  // Shows that the worker did run under its name; without this, a spawn that did nothing would
  // also leave the channel and the wake count empty.
  EXPECT_EQ(names.front(), "clutch-kem-encap");
}

// A full round trip on one key set: encapsulate to its public half, then decapsulate the response
// with the whole set and compare the secrets. The altered responses then show the difference
// between the workers: a bad offer gets no result, while a bad response still gets one, with its
// secrets empty.
TEST_F(ClutchWorkers, EncapsulationAndDecapsulationAgreeAndBadResponsesAnswerEmpty) {
  run_inline();
  const types::ClutchEncapCaller caller{filled(1), filled(2), filled(3), filled(4)};
  spawn_kem_encap(*app, public_half(fixed_set()), caller);
  auto enc = app->worker_channels->kem_encapsulation.rx.try_recv();
  ASSERT_TRUE(enc);
  EXPECT_EQ(enc->caller, caller);
  // The response names the key set it was made for by a prefix of the HQC public key, and the
  // decapsulation result carries the prefix of the set it used. Both must equal the value computed
  // here.
  const std::uint64_t prefix = types::hqc_prefix(fixed_set().pair(A::hqc256).public_key);
  EXPECT_EQ(enc->body.target_hqc, prefix);

  spawn_kem_decap(*app, filled(9), enc->body, fixed_set());
  auto dec = app->worker_channels->kem_decapsulation.rx.try_recv();
  ASSERT_TRUE(dec && dec->secrets);
  EXPECT_EQ(*dec->secrets, enc->secrets);
  EXPECT_EQ(dec->contact_id, filled(9));
  EXPECT_EQ(dec->our_hqc_prefix, prefix);
  EXPECT_EQ(names, (std::vector<std::string>{"clutch-kem-encap", "clutch-kem-decap"}));

  struct Case {
    const char* what;
    types::ClutchKemResponseBody body;
  };
  std::vector<Case> cases;
  types::ClutchKemResponseBody b = enc->body;
  b.ciphertexts[types::secret_slot(A::mceliece460896)].pop_back();
  cases.push_back({"a 155-byte McEliece ciphertext", b});
  // Each case starts again from the good response, so it carries one fault and not those of the
  // cases before it.
  b = enc->body;
  // The ciphertext keeps its length, so this fault has to be found by the decapsulation itself and
  // not by a size check.
  b.ciphertexts[types::secret_slot(A::hqc256)][7] ^= 0x80;
  cases.push_back({"a flipped HQC-256 bit", b});
  b = enc->body;
  // Secret slots number the KEMs first and the other exchanges after them, while ephemerals has no
  // entries for the KEMs. Subtracting kClutchKems turns the slot into an index there: the first
  // slot after the KEMs becomes 0.
  b.ephemerals[types::secret_slot(A::p384) - types::kClutchKems].back() ^= 0x01;
  cases.push_back({"a P-384 ephemeral off its curve", b});
  b = enc->body;
  b.x25519 = {};
  cases.push_back({"a low-order X25519 ephemeral", b});
  // The successful decapsulation above may already have been counted, so the loop starts from the
  // present count. The pre-increment below then demands exactly one more wake for each failed
  // response.
  std::size_t wakes = proxy->count(kKemDecapWake);
  for (const Case& c : cases) {
    spawn_kem_decap(*app, filled(9), c.body, fixed_set());
    auto got = app->worker_channels->kem_decapsulation.rx.try_recv();
    ASSERT_TRUE(got) << c.what;
    EXPECT_FALSE(got->secrets) << c.what;
    EXPECT_EQ(got->contact_id, filled(9)) << c.what;
    EXPECT_EQ(got->our_hqc_prefix, prefix) << c.what;
    EXPECT_EQ(proxy->count(kKemDecapWake), ++wakes) << c.what;
  }
}

// Era material no proposal waits for is dropped: it never becomes a ratchet in flight.
TEST_F(ClutchWorkers, EraMaterialNoProposalWaitsForIsDropped) {
  types::Contact& c = add_contact(0x50);
  post_era_ephemerals(*app, c.id, 12, 0xCAFEF00D);
  // Jobs run in order: once this one ran, the era job has sent its result.
  std::promise<void> ran;
  ASSERT_TRUE(app->braid_worker.post([&ran] { ran.set_value(); }));
  // The job refers to the local promise, so the test must not leave this scope before the job has
  // run.
  ran.get_future().wait();
  tick();
  EXPECT_FALSE(find(filled(0x50))->ratchet_in_flight);
}

// The first tick has no identity seed and must leave the result in the channel. The second has
// one, takes the same result and finds no contact for it. The log shows the first four bytes of
// the id, so an id of 0x77 bytes reads 77777777.
TEST_F(ClutchWorkers, AKeygenResultForAGoneContactIsDropped) {
  types::ClutchKeygenResult result{fixed_set(), filled(0x77)};
  ASSERT_TRUE(app->worker_channels->keygen.tx.send(std::move(result)));
  tick();
  EXPECT_TRUE(lines_starting("CLUTCH: Keygen result contact_id").empty()) << "without our identity it waits";
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
  tick();
  EXPECT_EQ(lines_starting("CLUTCH: Keygen result contact_id 77777777... not found in contacts!").size(), 1u);
}

// The starter reports success but keeps the body, which leaves the worker registered as running
// for as long as the test wants. Quitting before the body runs is the order under test: the worker
// must see the quit when it ends and send nothing.
TEST_F(ClutchWorkers, TheQuitPathAbandonsWorkersStillRunning) {
  std::function<void()> held;
  app->thread_starter = [&](std::string, std::function<void()> body) {
    held = std::move(body);
    return true;
  };
  spawn_kem_decap(*app, filled(9), types::ClutchKemResponseBody{}, fixed_set());
  EXPECT_EQ(app->detached_workers->running(), std::vector<std::string>{"clutch-kem-decap"});
  app->on_terminate();
  EXPECT_EQ(lines_starting("EXIT: 1 detached worker(s) abandoned (clutch-kem-decap)").size(), 1u);
  held();  // the worker ends after the quit: its answer is not sent
  // Destroys the closure with all it captured, as the end of a real thread would, before the list
  // of running workers is read.
  held = nullptr;
  EXPECT_FALSE(app->worker_channels->kem_decapsulation.rx.try_recv());
  EXPECT_TRUE(app->detached_workers->running().empty());
}

}  // namespace
}  // namespace qorvat::ui::clutch_workers_test
