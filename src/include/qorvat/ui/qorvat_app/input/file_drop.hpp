#pragma once
// A file dropped onto the window: attached to the open conversation, sent to
// the sibling whose conversation is open, or (on the Ready screen) read on a
// worker and made the avatar when its bytes arrive on a tick.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "base/bytes.hpp"
#include "base/file_system.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;

// The most a dropped avatar file may hold.
inline constexpr std::uint64_t kAvatarDropCap = 32ull << 20;
inline constexpr std::uint32_t kAvatarDropRead = 104028;

// The whole of a regular file of this user at `path` (never following a link
// at its name and never waiting on a pipe), at most `cap` bytes; why not as a text.
std::expected<base::Bytes, std::string> read_avatar_drop(base::FileSystem& files, const std::filesystem::path& path,
                                                          std::uint64_t cap);

// The drop branch of the chrome hook.
vimra::host::HostRequest on_file_dropped(QorvatApp& app, const std::string& path, vimra::host::HostCtx& ctx);

// The tick's intake of a dropped avatar: the bytes go to the avatar's maker, a
// refusal is logged ("avatar drop: read failed: {}") and the avatar stays.
void avatar_drop_intake(QorvatApp& app, TickPass& pass);

}  // namespace qorvat::ui
