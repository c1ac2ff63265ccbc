#pragma once
// The session file: the 96-byte session secret kept outside the vault, so that a
// restart of the program resumes the signed-in session. It lives under the
// user's runtime folder:
//   $XDG_RUNTIME_DIR/pemv/session, or, when that variable is unset or empty,
//   <temporary folder>/pemv-<user>/pemv/session.
// The folders below the runtime (or temporary) folder are private to this user:
// created 0700, never links, owned by us; an existing one of ours is tightened to
// 0700. The file is written whole through a temporary file and a rename, with
// permission bits 0600, and holds exactly the 96 bytes of the secret.

#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "base/file_system.hpp"
#include "base/secret.hpp"

namespace pemv {

// Three 32-byte parts in a fixed order; what they mean is the caller's.
struct SessionSecret {
  std::array<base::Secret<32>, 3> parts;

  friend bool operator==(const SessionSecret&, const SessionSecret&) = default;
};

inline constexpr std::size_t kSessionFileSize = 96;

// The path of the session file (nothing is created).
std::filesystem::path session_runtime_dir();

// Writes the secret; any failure leaves the earlier file (if any) as it was.
// Errors read "pemv: ..." with the step and the system's reason.
std::expected<void, std::string> seal_session(const SessionSecret& secret,
                                              base::FileSystem& files = base::posix_file_system());

// The secret, when the file is ours and holds exactly 96 bytes; none otherwise
// (missing, unreadable, another length, a link, a foreign owner).
std::optional<SessionSecret> open_session(base::FileSystem& files = base::posix_file_system());

// Removes the file; failures (a missing file included) are ignored.
void forget_session(base::FileSystem& files = base::posix_file_system());

}  // namespace pemv
