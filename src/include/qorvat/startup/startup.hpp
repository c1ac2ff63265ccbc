#pragma once
// The steps of the program's start-up, each on its own so the sequence in
// run_program() reads as a list and the steps can be tried alone.

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "base/clock.hpp"
#include "base/unique_fd.hpp"

namespace qorvat::startup {

struct Options {
  bool test_panic = false;  // "test-panic"
  bool lifeline = false;    // "--lifeline"
  bool background = false;  // "--background"
};

// An option is present when any argument, the program's own path included,
// equals it exactly; everything else is ignored.
Options parse_options(std::span<const std::string_view> args);

// XDG_CONFIG_HOME when absolute, else ~/.config (HOME, else the account
// database), plus "qorvat"; "." when no configuration folder is known.
std::filesystem::path data_dir();

// Deletes the files an earlier in-place update left beside the executable
// (never a folder); skipped when the executable's path is unknown.
void remove_update_leftovers();

void log_banner();
void log_credits();

// Registers the program to start at login unless opted out; this platform has no
// such registration, which is logged.
void enroll_residency(bool opted_out);

inline constexpr std::string_view kLifelineRefusal = "qorvat: --lifeline is desktop-unix only\n";
inline constexpr std::string_view kShownNotice =
    "qorvat: already running \u2014 asked the resident instance to show itself.\n";

// The refusal of a launch that finds the folder served and cannot reach its owner.
std::string refusal_text(const std::filesystem::path& data_dir);

// Takes the instance lock into `lock`, handing over to a running instance when
// it is taken. Returns the exit status when this process is to end, having
// written its notice to `out` or its refusal to `err`.
std::optional<int> take_instance(const std::filesystem::path& data_dir, base::Clock& clock,
                                 std::ostream& out, std::ostream& err, base::UniqueFd& lock);

// The whole program; returns its exit status. Every return flushes the log.
int run_program(std::span<const std::string_view> args);

}  // namespace qorvat::startup
