// Session restore at init, the tick's resume hand-off and presence time-out, and
// the resume from a seeded vault: worker and session-file doubles, a manual
// clock, an in-memory vault.

#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "app_testing.hpp"
#include "lookup_double.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "platform_testing.hpp"
#include "primitives/aead.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/lifecycle/resume_steps.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using base::testing::text;
using Id32 = std::array<std::uint8_t, 32>;

// Both the app's key inputs and our_capsule_key read this value; they must agree or no capsule
// made here would open.
const base::Bytes kFingerprint = text("restore-host\n");

// Fills each part with its own byte, so that parts passed on in the wrong order show up in a
// comparison.
SessionRoots roots_of(std::uint8_t seed, std::uint8_t binding, std::uint8_t hash) {
  SessionRoots r;
  r.parts[0] = base::Secret<32>(filled(seed));
  r.parts[1] = base::Secret<32>(filled(binding));
  r.parts[2] = base::Secret<32>(filled(hash));
  return r;
}

// The three parts make 96 bytes. Size 96 leaves them as they are, 95 cuts the last byte of the
// third part, and 97 appends one 0x77.
base::Bytes roots_bytes(const SessionRoots& r, std::size_t size) {
  base::Bytes out;
  for (const auto& p : r.parts) out.insert(out.end(), p.span().begin(), p.span().end());
  out.resize(size, 0x77);
  return out;
}

// What a test's worker double does with the vault-open body.
enum class Worker { run_on_thread, refuse, hold, drop };

// Drives a real QorvatApp whose session file, vault binder and thread starter are replaced by
// lambdas over this fixture's fields. A test sets session, worker and the stored capsule first,
// then calls started(), and afterwards reads back what the lambdas recorded.
class SessionRestore : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    ctx.viewport = vimra::host::Viewport::of(64, 48, 1.0f);
    h = yelb::open_memory_vault(store);
    install_secret = base::Secret<32>(filled(0x51));
  }
  void TearDown() override {
    // Destroying a std::thread that is still joinable ends the process, and the bodies may still
    // be using the fixture's fields.
    for (std::thread& t : threads) t.join();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // Builds the app without running init. The lambdas capture this, so the app must not outlive the
  // fixture.
  std::unique_ptr<QorvatApp> make_app() {
    auto app = testing::make_test_app(testing::services_with_keys(clock, h.vault));
    app->set_event_proxy(proxy);
    app->device_key_inputs = {[this]() -> std::optional<base::Bytes> { return kFingerprint; },
                              [this]() -> std::expected<base::Secret<32>, yelb::YelbError> { return install_secret; }};
    app->session_file.open = [this] { return session; };
    // Records the roots and also makes them the current session, so a later open returns what was
    // sealed, as a real file would.
    app->session_file.seal = [this](const SessionRoots& r) -> std::expected<void, std::string> {
      sealed.push_back(r);
      session = r;
      return {};
    };
    app->vault_binder = [this](const base::Secret<32>& seed, const base::Secret<32>& binding,
                               const yelb::DeviceId& device) -> VaultOpenResult {
      // The binder may run on a worker thread or inside init on the test's own thread, so the
      // record is guarded.
      std::lock_guard lock(mu);
      // Recorded before anything can fail, so a refused bind is counted too.
      binds.push_back({seed, binding, device});
      if (bind_error) return std::unexpected(*bind_error);
      if (auto bound = h.vault->set_identity(binding.span()); !bound) return std::unexpected(bound.error());
      return h.vault;
    };
    // The return value tells the app whether a worker was started. Only run_on_thread runs the
    // body by itself; hold keeps it for the test to call.
    app->thread_starter = [this](std::string name, std::function<void()> body) {
      thread_names.push_back(name);
      switch (worker) {
        case Worker::run_on_thread:
          threads.emplace_back(std::move(body));
          return true;
        case Worker::refuse:
          return false;
        case Worker::hold:
          held.push_back(std::move(body));
          return true;
        // Reports a start, but the body is destroyed unrun when this call ends. The app then has
        // to notice a worker that will never answer.
        case Worker::drop:
          return true;
      }
      return false;
    };
    return app;
  }

  // Init reads the session, the capsule and the worker mode, so whatever a test needs must be set
  // before this call.
  std::unique_ptr<QorvatApp> started() {
    auto app = make_app();
    app->init(ctx);
    return app;
  }

  void join_workers() {
    for (std::thread& t : threads) t.join();
    threads.clear();
  }

  // Overwrites the device entry that init looks up, so a loop can try one capsule after another.
  void store_capsule(base::ByteView entry) { ASSERT_TRUE(h.vault->put_device(storage::kRebootCapsuleEntry, entry)); }

  // The key depends on both the fingerprint and the install secret; changing either one gives a
  // capsule that this install skips.
  base::Secret<32> our_capsule_key() const { return storage::reboot_capsule_key(kFingerprint, install_secret); }

  static std::vector<std::string> lines_starting(std::string_view prefix) {
    return testing::log_lines_starting(prefix);
  }

  struct Bind {
    base::Secret<32> seed, binding;
    yelb::DeviceId device;
  };

  base::ManualClock clock;
  vimra::host::HostCtx ctx;
  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
  std::shared_ptr<testing::RecordingProxy> proxy = std::make_shared<testing::RecordingProxy>();
  base::Secret<32> install_secret;
  // Empty means that there is no session file, which is what sends init to the capsule.
  std::optional<SessionRoots> session;
  std::vector<SessionRoots> sealed;
  std::mutex mu;
  std::vector<Bind> binds;
  std::optional<yelb::YelbError> bind_error;
  Worker worker = Worker::run_on_thread;
  std::vector<std::string> thread_names;
  std::vector<std::thread> threads;
  std::vector<std::function<void()>> held;
};

constexpr std::string_view kCapsuleLine =
    "RESUME: unattended reboot capsule opened \u2014 auto-attesting with no handle (Security toggle is ON)";

// Holding the worker freezes the app between starting the vault open and receiving its result, so
// everything checked here was done by init alone.
TEST_F(SessionRestore, ThisInstallsCapsuleBecomesTheSessionAndTheVaultOpensOffTheUiThread) {
  const SessionRoots r = roots_of(0x01, 0x02, 0x03);
  store_capsule(storage::seal_reboot_capsule(our_capsule_key(), r));
  worker = Worker::hold;
  auto app = started();

  EXPECT_EQ(lines_starting("RESUME:"),
            (std::vector<std::string>{std::string(kCapsuleLine), "RESUME: vault opening off the UI thread"}));
  // Roots from a capsule are written to the session file once, which lets a later start in the
  // same boot resume from the file.
  ASSERT_EQ(sealed.size(), 1u);
  EXPECT_EQ(sealed[0], r);
  EXPECT_EQ(app->live_session, r);
  ASSERT_TRUE(app->pending_resume);
  EXPECT_EQ(app->pending_resume->roots, r);
  EXPECT_EQ(thread_names, std::vector<std::string>{"vault-open"});
  EXPECT_TRUE(app->screen.is(ScreenTag::launch));
  const auto init = lines_starting("INIT:");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_TRUE(init[0].ends_with("device vault open, session: vault opening off the UI thread")) << init[0];
  EXPECT_TRUE(app->services->blob_key()) << "the blob key is installed before the worker starts";
}

// The first two entries are sealed under a wrong key, the next two under the right key with a
// wrong plain length. The last is cut short: 8 bytes of magic and a 24-byte nonce need 32 bytes,
// so 31 end inside the nonce.
TEST_F(SessionRestore, CapsulesThatAreNotThisInstallsAreSkippedSilently) {
  const SessionRoots r = roots_of(0x01, 0x02, 0x03);
  base::Secret<32> plain_key;
  // A hash of the fingerprint alone, without the install secret.
  primitives::Blake3().update(kFingerprint).finalize(plain_key.span());
  // Seals under the right key with a matching nonce size, so that the length of the roots is what
  // gets the capsule refused.
  auto hand = [&](primitives::Aead aead, std::string_view magic, std::size_t size) {
    base::Bytes nonce(primitives::aead_nonce_size(aead), 0x33);
    auto sealed_roots = primitives::aead_seal(aead, our_capsule_key().span(), nonce, roots_bytes(r, size));
    return base::testing::cat({text(magic), nonce, *sealed_roots});
  };
  const base::Bytes good = storage::seal_reboot_capsule(our_capsule_key(), r);
  struct Case {
    const char* what;
    base::Bytes entry;
  } cases[] = {
      {"another install's secret",
       storage::seal_reboot_capsule(storage::reboot_capsule_key(kFingerprint, base::Secret<32>(filled(0x52))), r)},
      {"the plain fingerprint key", storage::seal_reboot_capsule(plain_key, r)},
      {"95-byte roots", hand(primitives::Aead::xchacha20_poly1305, "PEMVREB2", 95)},
      {"97-byte roots", hand(primitives::Aead::xchacha20_poly1305, "PEMVREB2", 97)},
      {"31-byte PEMVREB2", base::Bytes(good.begin(), good.begin() + 31)},
  };
  // The rounds share the fixture. A capsule that opened by mistake would leave its roots in
  // session through the seal lambda, and the following rounds would resume from there; the check
  // that sealed is empty catches this.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    store_capsule(c.entry);
    auto app = started();
    EXPECT_TRUE(lines_starting("RESUME:").empty());
    EXPECT_TRUE(sealed.empty());
    EXPECT_FALSE(app->live_session);
    EXPECT_FALSE(app->pending_resume);
    // The worker mode is still run_on_thread here, so an empty list means that no vault open was
    // even attempted.
    EXPECT_TRUE(thread_names.empty());
    const auto init = lines_starting("INIT:");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_TRUE(init[0].ends_with("session: none, Launch screen")) << init[0];
  }
}

TEST_F(SessionRestore, AVersionOneCapsuleOpens) {
  const SessionRoots r = roots_of(0x04, 0x05, 0x06);
  // The older form pairs its own magic with a 12-byte nonce and ChaCha20-Poly1305, where the newer
  // one uses XChaCha20-Poly1305.
  base::Bytes nonce(12, 0x21);
  auto body = primitives::aead_seal(primitives::Aead::chacha20_poly1305, our_capsule_key().span(), nonce,
                                    roots_bytes(r, 96));
  const base::Bytes v1 = base::testing::cat({text("PEMVREB1"), nonce, *body});
  // 8 bytes of magic, 12 of nonce, 96 of roots and a 16-byte tag.
  ASSERT_EQ(v1.size(), 132u);
  store_capsule(v1);
  worker = Worker::hold;
  auto app = started();
  EXPECT_EQ(lines_starting("RESUME: unattended").size(), 1u);
  EXPECT_EQ(app->live_session, r);
}

// The file and the capsule hold different roots, so live_session tells which of the two was used.
// The capsule is valid and would have opened.
TEST_F(SessionRestore, ASecondStartInTheSameBootTakesTheSessionFileNotTheCapsule) {
  const SessionRoots from_file = roots_of(0x07, 0x08, 0x09);
  session = from_file;
  store_capsule(storage::seal_reboot_capsule(our_capsule_key(), roots_of(0x01, 0x02, 0x03)));
  worker = Worker::hold;
  auto app = started();
  EXPECT_TRUE(lines_starting("RESUME: unattended").empty());
  // Roots that came from the file are not sealed into it again.
  EXPECT_TRUE(sealed.empty());
  EXPECT_EQ(app->live_session, from_file);
}

// When the starter returns false, init opens the vault itself and takes the result in before it
// returns, so no tick is needed to reach Ready.
TEST_F(SessionRestore, AWorkerThatCannotStartResumesInsideInitWithTheVaultsDeviceId) {
  const SessionRoots r = roots_of(0x01, 0x02, 0x03);
  session = r;
  worker = Worker::refuse;
  auto app = started();
  EXPECT_FALSE(app->pending_resume);
  EXPECT_TRUE(app->screen.is(ScreenTag::ready));
  EXPECT_EQ(app->storage, h.vault);
  ASSERT_EQ(binds.size(), 1u);
  // The binder gets the first two parts only; the third is the handle proof that the resume
  // request carries.
  EXPECT_EQ(binds[0].seed, r.parts[0]);
  EXPECT_EQ(binds[0].binding, r.parts[1]);
  // The id naming the vault files, never the device's signing seed.
  EXPECT_EQ(binds[0].device, h.vault->device_id());
  const auto init = lines_starting("INIT:");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_TRUE(init[0].ends_with("session: resumed on the UI thread")) << init[0];
  EXPECT_EQ(lines_starting("PERF: resume load").size(), 1u);
}

TEST_F(SessionRestore, TheWorkersResultWakesTheLoopAndTheNextTickTakesItIn) {
  session = roots_of(0x01, 0x02, 0x03);
  worker = Worker::hold;
  auto app = started();
  // Counts the wake events instead of looking for one, since init may already have sent some.
  auto wakes = [&] {
    const auto events = proxy->events();
    return std::count(events.begin(), events.end(), static_cast<vimra::UserEvent>(4));
  };
  const auto before = wakes();
  ASSERT_EQ(held.size(), 1u);
  // The worker sends, then wakes the loop: no other event is needed.
  std::thread(held[0]).join();
  EXPECT_EQ(wakes(), before + 1);
  // The worker's end changes nothing on screen; the result waits until a tick on the UI side takes
  // it in.
  EXPECT_TRUE(app->screen.is(ScreenTag::launch));
  app->tick(ctx);
  EXPECT_FALSE(app->pending_resume);
  EXPECT_TRUE(app->screen.is(ScreenTag::ready));
  EXPECT_EQ(app->storage, h.vault);
  // What the chains, drafts and row writers are handed as the identity's store.
  EXPECT_EQ(app->services->store_for_identity(), h.vault);
  EXPECT_FALSE(app->storage_lost_data);
}

TEST_F(SessionRestore, NothingYetLeavesThePendingResume) {
  session = roots_of(0x01, 0x02, 0x03);
  worker = Worker::hold;
  auto app = started();
  // The hand-off polls. With no result yet it returns false and keeps the pending resume, so it
  // can be called on every tick.
  EXPECT_FALSE(resume_handoff(*app));
  EXPECT_TRUE(app->pending_resume);
  ASSERT_EQ(held.size(), 1u);
  // Run on this thread, which makes the result available before the next line without any waiting.
  held[0]();
  EXPECT_TRUE(resume_handoff(*app));
  EXPECT_TRUE(app->screen.is(ScreenTag::ready));
  EXPECT_FALSE(resume_handoff(*app)) << "taken in once";
}

TEST_F(SessionRestore, ADeadWorkerGivesAVaultErrorReadyAndTheResumeRequest) {
  const SessionRoots r = roots_of(0x01, 0x02, 0x03);
  session = r;
  worker = Worker::drop;
  auto app = started();
  // The lookup double is started before the hand-off, because the hand-off is what issues the
  // resume request.
  testing::LookupDouble lookup;
  lookup.start(*app);
  EXPECT_TRUE(resume_handoff(*app));
  EXPECT_EQ(lines_starting("STORAGE: init failed"),
            std::vector<std::string>{"STORAGE: init failed on resume: Vault: the vault-open worker died"});
  // A failed vault open still leads to Ready, with no storage and this flag set, so the user is
  // not left on the Launch screen.
  EXPECT_TRUE(app->storage_lost_data);
  EXPECT_FALSE(app->storage);
  EXPECT_TRUE(app->screen.is(ScreenTag::ready));
  EXPECT_EQ(lines_starting("UI: resumed to Ready").size(), 1u);
  ASSERT_TRUE(lookup.next_answer(*app)) << "the worker never answered";
  Id32 proof{};
  // Copies the third part out of its Secret so that it can be compared with the plain array the
  // query returns.
  std::copy_n(r.parts[2].span().begin(), 32, proof.begin());
  EXPECT_EQ(app->lookup.query->handle_proof(), proof) << "the resume request carried this session's roots";
  // The double is declared after the app and so is destroyed first; dropping the query here keeps
  // it from outliving the double.
  app->lookup.query.reset();
}

// ---- presence time-out ----

class PresenceTimeout : public testing::TickTest {
 protected:
  // The id is what a question refers to, while the identity hash is what the log line shows, as
  // abababab. The one device mirrors the online state. The returned reference holds only until the
  // contact list changes.
  types::Contact& friend_contact(bool online) {
    types::Contact c;
    c.id = filled(0x0C);
    c.identity_hash = filled(0xAB);
    c.online = online;
    c.devices.push_back({});
    c.devices.back().flag_a = online;
    app->contacts.push_back(std::move(c));
    return app->contacts.back();
  }
  // Uses the id that friend_contact gives, and the current instant as the start of the one-second
  // wait.
  void ask() { app->presence_question = PresenceQuestion{filled(0x0C), clock.monotonic_now()}; }
};

TEST_F(PresenceTimeout, ASecondWithoutAnAnswerShowsTheFriendOffline) {
  friend_contact(true);
  ask();
  const auto asked = clock.monotonic_now();
  // 999 ms is still within the wait and leaves the question open; the next millisecond makes it
  // exactly 1000 ms, which already counts as timed out.
  clock.advance(std::chrono::milliseconds(999));
  EXPECT_FALSE(presence_timeout(*app, clock.monotonic_now()));
  EXPECT_TRUE(app->presence_question);
  EXPECT_TRUE(app->contacts[0].online);
  clock.advance(std::chrono::milliseconds(1));
  // Cleared so that the flag checked below can only have been set by the time-out.
  app->needs_redraw = false;
  EXPECT_TRUE(presence_timeout(*app, clock.monotonic_now()));
  EXPECT_FALSE(app->presence_question);
  EXPECT_FALSE(app->contacts[0].online);
  // The device has to go offline together with its contact.
  EXPECT_FALSE(app->contacts[0].devices[0].flag_a);
  EXPECT_TRUE(app->needs_redraw);
  EXPECT_EQ(lines_starting("PRESENCE:"),
            std::vector<std::string>{"PRESENCE: abababab \u2014 no answer one second after opening the conversation, "
                                     "showing offline (the next pong flips it back)"});
  (void)asked;
}

// In each case the question is dropped after two seconds, yet the call returns false, asks for no
// redraw and logs nothing, because no contact was changed.
TEST_F(PresenceTimeout, AnAnswerOrNothingToChangeEndsTheQuestionQuietly) {
  struct Case {
    const char* what;
    bool online;
    std::optional<std::chrono::milliseconds> pong_after_asking;
    bool remove_contact;
  } cases[] = {
      {"a pong at the asking instant", true, std::chrono::milliseconds(0), false},
      {"a pong 0.9 s later", true, std::chrono::milliseconds(900), false},
      {"already offline", false, std::nullopt, false},
      {"the contact is gone", true, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    // friend_contact appends, and the checks read the first entry, so the previous round's contact
    // has to go.
    app->contacts.clear();
    friend_contact(c.online);
    ask();
    // Set relative to the asking instant, before the clock moves. An offset of zero still counts
    // as an answer, so the comparison includes that instant.
    if (c.pong_after_asking) app->contacts[0].last_pong = clock.monotonic_now() + *c.pong_after_asking;
    if (c.remove_contact) app->contacts.clear();
    clock.advance(std::chrono::seconds(2));
    app->needs_redraw = false;
    EXPECT_FALSE(presence_timeout(*app, clock.monotonic_now()));
    EXPECT_FALSE(app->presence_question);
    EXPECT_FALSE(app->needs_redraw);
    EXPECT_TRUE(lines_starting("PRESENCE:").empty());
    // The round that removes the contact has no entry to compare.
    if (!app->contacts.empty()) {
      EXPECT_EQ(app->contacts[0].online, c.online);
    }
  }
}

TEST_F(PresenceTimeout, ThePongBeforeTheQuestionDoesNotCount) {
  friend_contact(true);
  app->contacts[0].last_pong = clock.monotonic_now();
  // This millisecond matters: a pong at the very instant of asking would count as the answer and
  // the friend would stay online.
  clock.advance(std::chrono::milliseconds(1));
  ask();
  clock.advance(std::chrono::seconds(1));
  // The last pong is 1001 ms old here and the question 1000 ms old. The pong came before the
  // question, so it does not stop the time-out.
  EXPECT_TRUE(presence_timeout(*app, clock.monotonic_now()));
  EXPECT_FALSE(app->contacts[0].online);
}

}  // namespace
}  // namespace qorvat::ui
