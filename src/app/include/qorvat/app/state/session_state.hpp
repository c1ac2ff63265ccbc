#pragma once
// The signed-in session as the application holds it: the live session roots,
// the vault opening that runs off the UI thread until the tick takes its result
// in, the storage handle and contact table a resume fills, and the presence
// question of a freshly opened conversation.
//
// Session roots, 96 bytes: part 0 the identity seed, part 1 the identity
// binding (what the device vault is bound to), part 2 the identity's handle hash.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "pemv/session.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/avatar/avatar_decoder.hpp"
#include "qorvat/app/lifecycle/spawners.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::app {

using SessionRoots = pemv::SessionSecret;
using VaultOpenResult = std::expected<std::shared_ptr<yelb::DeviceVault>, yelb::YelbError>;

inline constexpr std::size_t kIdentitySeedPart = 0;
inline constexpr std::size_t kIdentityBindingPart = 1;
inline constexpr std::size_t kHandleHashPart = 2;

// Opens the device vault and binds it to an identity: the identity seed, the
// identity binding and the vault's device id (the one naming its files).
using VaultBinder = std::function<VaultOpenResult(const base::Secret<32>& identity_seed,
                                                  const base::Secret<32>& identity_binding, const yelb::DeviceId& device)>;
// Starts a named thread running `body`; false when the thread could not be made
// (the body is then not run).
using ThreadStarter = std::function<bool(std::string name, std::function<void()> body)>;

// This boot's session file.
struct SessionFile {
  std::function<std::optional<SessionRoots>()> open;
  std::function<std::expected<void, std::string>(const SessionRoots&)> seal;
  std::function<void()> forget;  // removes it; errors are not reported

  static SessionFile of_this_boot();
};

// The vault opening under way, taken in by the tick.
struct PendingResume {
  base::Receiver<VaultOpenResult> receiver;
  SessionRoots roots;
  base::Clock::Monotonic load_start;
};

// Put when a conversation opens: has the friend answered a second later?
struct PresenceQuestion {
  std::array<std::uint8_t, 32> contact_id{};
  base::Clock::Monotonic asked_at;
};

// The system's threads: each body runs on a detached thread of that name.
ThreadStarter system_thread_starter();

struct SessionFields {
  std::optional<SessionRoots> live_session;
  std::optional<PendingResume> pending_resume;
  std::optional<PresenceQuestion> presence_question;
  // Every vault access of the application goes through this handle once a
  // vault is open.
  std::shared_ptr<yelb::DeviceVault> storage;
  // The vault could not be opened: the interface says storage lost data.
  bool storage_lost_data = false;
  // The identity seed the protocol pump retries the avatar-pin publish with.
  std::optional<base::Secret<32>> pending_avatar_pin_seed;
  // Contacts and sibling devices live in ConversationUpkeepFields::contacts, in load order.

  // Seams of the session restore (the program's defaults unless a test sets them).
  SessionFile session_file = SessionFile::of_this_boot();
  VaultBinder vault_binder;
  ThreadStarter thread_starter = system_thread_starter();
  avatar::Av1Decoder* avatar_decoder = nullptr;  // null: the system's
  // Starts the background refresh of the fleets of these handle hashes; none:
  // no refresh is started.
  std::function<void(std::vector<std::array<std::uint8_t, 32>>)> fleet_refresh;
  Spawners spawners;
};

}  // namespace qorvat::app
