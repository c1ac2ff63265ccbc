/*
 * Finds the running program's path and derives from it the names of the files an update leaves
 * beside it.
 */
#include "qorvat/network/updates/update_files.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qorvat::network {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDeleted = " (deleted)";

fs::path with_extension(fs::path p, std::string_view ext) {
  // An existing extension is replaced, not extended: "app.bin" gives "app.update-staged", and
  // plain "app" gives the same.
  p.replace_extension(std::string(ext));
  return p;
}

}  // namespace

std::expected<fs::path, std::string> current_exe_path() {
  std::string buf(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n < 0) return std::unexpected(std::string("executable path: ") + std::strerror(errno));
  // readlink cuts a long target without an error, so a completely filled buffer is treated as
  // truncated.
  if (static_cast<std::size_t>(n) == buf.size()) {
    return std::unexpected(std::string("executable path: too long"));
  }
  buf.resize(static_cast<std::size_t>(n));
  return exe_path_from_link(std::move(buf));
}

std::expected<fs::path, std::string> exe_path_from_link(std::string link) {
  // Linux appends this suffix once the running file has been unlinked or replaced. "/opt/app
  // (deleted)" is therefore looked up as "/opt/app", where a replacement may now stand.
  if (std::string_view(link).ends_with(kDeleted)) link.resize(link.size() - kDeleted.size());
  std::error_code ec;
  if (!fs::exists(link, ec)) return std::unexpected("executable path: no file at " + link);
  return fs::path(link);
}

fs::path staged_update_path(const fs::path& exe) { return with_extension(exe, "update-staged"); }

fs::path partial_update_path(const fs::path& exe) { return with_extension(exe, "update-partial"); }

std::array<fs::path, 5> update_leftovers(const fs::path& exe) {
  return {with_extension(exe, "old"), staged_update_path(exe), fs::path(exe.native() + std::string(kDeleted)),
          fs::path(exe.native() + std::string(kDeleted) + ".update-staged"), partial_update_path(exe)};
}

}  // namespace qorvat::network
