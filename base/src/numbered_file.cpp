/*
 * Tries to publish a pending file under the wanted name, then under numbered variants of it, until
 * one is free. The publish call itself reports a taken name, so no separate existence check runs
 * first.
 */
#include "base/numbered_file.hpp"

#include "base/format.hpp"

namespace base {
namespace {

// Numbered names tried before the write gives up.
constexpr unsigned kMaxNumberedNames = 1000;

}  // namespace

std::string numbered_name(const std::string& name, unsigned n) {
  if (n == 0) return name;
  // Only the last extension counts: "a.tar.gz" with 2 gives "a.tar (2).gz".
  const std::filesystem::path p(name);
  const std::string stem = p.stem().string(), ext = p.extension().string();
  return base::format("{} ({}){}", stem, n, ext);
}

std::expected<std::filesystem::path, std::string> publish_numbered(base::PendingFile& pending,
                                                                   const std::filesystem::path& wanted) {
  const std::string name = wanted.filename().string();
  for (unsigned n = 0; n < kMaxNumberedNames; ++n) {
    const std::string target = numbered_name(name, n);
    auto published = pending.publish(target, base::Existing::keep);
    if (published) return wanted.parent_path() / target;
    // Only a taken name leads to the next number; any other error ends the search at once.
    if (published.error().kind != base::FileErrorKind::exists) {
      const std::filesystem::path taken = wanted.parent_path() / target;
      return std::unexpected(base::format("{}: {}", taken.string(), published.error().message()));
    }
  }
  // Number 0 is the plain name, so the last one tried is 999.
  return std::unexpected(base::format("{}: every name up to \"{}\" is taken", wanted.string(),
                                      numbered_name(name, kMaxNumberedNames - 1)));
}

}  // namespace base
