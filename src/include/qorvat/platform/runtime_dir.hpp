#pragma once
// The runtime folder: where the instance lock, the control socket and the
// transfer and call spools live.

#include <expected>
#include <filesystem>
#include <string>

namespace qorvat::platform {

// `XDG_RUNTIME_DIR`/qorvat when that variable is set to non-empty UTF-8 text,
// else the temporary folder (`TMPDIR`, else /tmp) plus "qorvat". The folder is
// created 0700 and used only when it is a real directory owned by this user
// (never a link), with any access of others taken away. When neither can be had
// (another user made /tmp/qorvat first, say), a private folder under the user's
// state folder takes its place, so every launch of this user still agrees on it.
// Fails only when no private folder can be had at all.
std::expected<std::filesystem::path, std::string> runtime_dir();

// Makes `dir` (0700, parents as needed) or accepts it when it already is a
// directory of this user and not a link; removes group and other access.
bool ensure_private_dir(const std::filesystem::path& dir);

}  // namespace qorvat::platform
