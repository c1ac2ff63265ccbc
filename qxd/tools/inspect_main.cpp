// qorvat-inspect: prints Qxd documents as the inspector's coloured, checked
// report (header with its size checks and rolling-hash verification, table of
// contents, sections as a tree). "-" reads standard input; several files each
// get a line naming them. Exit status 0, 1 when any file failed, 2 for a usage
// error.
//   qorvat-inspect [--colour=auto|always|never] FILE...

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/inspect/inspect.hpp"
#include "qxd/inspect/printable.hpp"
#include "qxd/inspect/spans.hpp"

namespace {

// The most a file may hold to be inspected: the report is built in memory.
constexpr std::size_t kMaxInspectBytes = std::size_t{1} << 30;

constexpr std::string_view kUsage =
    "usage: qorvat-inspect [--colour=auto|always|never] FILE...\n"
    "Prints each Qxd document as a readable report: its header with the recorded\n"
    "sizes checked, its hashes with the rolling hash verified, its table of contents\n"
    "and its sections as a tree. FILE \"-\" reads standard input.\n"
    "  --colour=auto    colour only when standard output is a terminal (the default)\n"
    "  --colour=always  colour always\n"
    "  --colour=never   no colour\n"
    "Environment:\n"
    "  QXD_HEX_HEAD     bytes shown from the start of a long byte value (default 32)\n"
    "  QXD_HEX_TAIL     bytes shown from its end (default 32)\n"
    "Exit status: 0, 1 when a file could not be read or inspected, 2 for a usage error.\n";

enum class Colour { automatic, always, never };

std::string errno_text(int error) { return std::strerror(error); }

// Reads `fd` to its end, refusing more than the cap; `expected` bytes are made
// room for at once.
std::expected<base::Bytes, std::string> read_all(int fd, std::size_t expected = 0) {
  base::Bytes bytes;
  bytes.reserve(expected);
  std::uint8_t chunk[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text(errno));
    }
    if (n == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxInspectBytes) {
      return std::unexpected(std::string("file too large to inspect"));
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
}

// A regular file, opened without waiting (a FIFO or a device is refused, never read).
std::expected<base::Bytes, std::string> read_file(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::unexpected(errno_text(errno));
  struct stat st {};
  std::expected<base::Bytes, std::string> out;
  if (::fstat(fd, &st) != 0) {
    out = std::unexpected(errno_text(errno));
  } else if (!S_ISREG(st.st_mode)) {
    out = std::unexpected(std::string(S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file"));
  } else if (static_cast<std::uint64_t>(st.st_size) > kMaxInspectBytes) {
    out = std::unexpected(std::string("file too large to inspect"));
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    out = read_all(fd, static_cast<std::size_t>(st.st_size));
  }
  ::close(fd);
  return out;
}

void write_out(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void report_failure(std::string_view file, std::string_view error) {
  const std::string line =
      "qorvat-inspect: " + qxd::printable(file, false) + ": " + qxd::printable(error, false) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  Colour colour = Colour::automatic;
  std::vector<const char*> files;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-h")) {
      write_out(kUsage);
      return 0;
    } else if (options && arg == "--colour=auto") {
      colour = Colour::automatic;
    } else if (options && arg == "--colour=always") {
      colour = Colour::always;
    } else if (options && arg == "--colour=never") {
      colour = Colour::never;
    } else if (options && arg.size() > 1 && arg.front() == '-') {
      report_failure(arg, "unknown option (see --help)");
      std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
      return 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return 2;
  }
  const bool coloured = colour == Colour::always || (colour == Colour::automatic && ::isatty(STDOUT_FILENO) == 1);
  bool failed = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string_view name = files[i];
    auto bytes = name == "-" ? read_all(STDIN_FILENO) : read_file(files[i]);
    auto report = bytes ? qxd::inspect_document(*bytes) : std::expected<std::string, std::string>(
                                                                  std::unexpected(std::move(bytes.error())));
    if (!report) {
      failed = true;
      report_failure(name, report.error());
      continue;
    }
    if (files.size() > 1) write_out((i ? "\n==> " : "==> ") + qxd::printable(name, false) + " <==\n");
    write_out(coloured ? *report : qxd::strip_report_colours(*report));
  }
  std::fflush(stdout);
  return failed ? 1 : 0;
}
