#include "pemv/session.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/atomic_file.hpp"
#include "base/utf8.hpp"
#include "private_dir.hpp"

namespace pemv {
namespace {

namespace fs = std::filesystem;
using detail::DirUse;
using detail::PrivatePath;
using detail::system_error_text;

constexpr const char* kFileName = "session";

// Set (an empty value counts) and valid UTF-8.
std::optional<std::string> user_word_from(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  std::string text(v);
  if (base::utf8_lossy(text) != text) return std::nullopt;
  return text;
}

PrivatePath session_folder() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run != nullptr && *run != '\0') return {fs::path(run), {"pemv"}};
  std::string user = user_word_from("USER").value_or(user_word_from("USERNAME").value_or("user"));
  const char* tmp = std::getenv("TMPDIR");
  fs::path base = tmp != nullptr && *tmp != '\0' ? fs::path(tmp) : fs::path("/tmp");
  return {base, {"pemv-" + user, "pemv"}};
}

fs::path folder_path(const PrivatePath& where) {
  fs::path p = where.base;
  for (const auto& f : where.folders) p /= f;
  return p;
}

// The step of a failed write, as the error names it.
std::string_view step_word(base::FileStep step) {
  switch (step) {
    case base::FileStep::create:
      return "create";
    case base::FileStep::protect:
      return "protect";
    case base::FileStep::write:
      return "write";
    case base::FileStep::sync:
      return "sync";
    case base::FileStep::close:
      return "close";
    default:
      return "replace";
  }
}

}  // namespace

fs::path session_runtime_dir() { return folder_path(session_folder()) / kFileName; }

std::expected<void, std::string> seal_session(const SessionSecret& secret, base::FileSystem& files) {
  const PrivatePath where = session_folder();
  auto dir = detail::open_private_dir(where, DirUse::create);
  if (!dir) return std::unexpected(dir.error());
  base::Secret<kSessionFileSize> bytes;
  for (std::size_t i = 0; i < secret.parts.size(); ++i) {
    std::memcpy(bytes.data() + 32 * i, secret.parts[i].data(), 32);
  }
  auto written = base::write_file_atomically(files, dir->get(), kFileName, bytes.span(), {.temp_prefix = ".session."});
  if (!written) {
    return std::unexpected(system_error_text(step_word(written.error().step), folder_path(where) / kFileName,
                                             written.error().code));
  }
  return {};
}

std::optional<SessionSecret> open_session(base::FileSystem& files) {
  auto dir = detail::open_private_dir(session_folder(), DirUse::read);
  if (!dir) return std::nullopt;
  // One byte more than a secret, to tell a longer file from a whole one.
  base::Secret<kSessionFileSize + 1> buf;
  auto got = base::read_file(files, dir->get(), kFileName, buf.span(), base::Access::own_file);
  if (!got || *got != kSessionFileSize) return std::nullopt;
  SessionSecret secret;
  for (std::size_t i = 0; i < secret.parts.size(); ++i) {
    std::memcpy(secret.parts[i].data(), buf.data() + 32 * i, 32);
  }
  return secret;
}

void forget_session(base::FileSystem& files) {
  auto dir = detail::open_private_dir(session_folder(), DirUse::remove);
  if (dir) (void)files.remove(dir->get(), kFileName);
}

}  // namespace pemv
