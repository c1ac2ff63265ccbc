/*
 * Wraps two path macros in functions, so callers need not have them.
 */
#include "program_runner.hpp"

namespace qorvat::testing {

std::filesystem::path built_program() { return QORVAT_PROGRAM; }

std::filesystem::path restart_helper_program() { return QORVAT_RESTART_HELPER; }

}  // namespace qorvat::testing
