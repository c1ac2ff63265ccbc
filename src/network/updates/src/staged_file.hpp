#pragma once
// Checking a file that is to become the program: a regular file of this user,
// reached through no link, whose BLAKE3 equals the signed hash and whose length
// equals the signed size when the manifest gives one.

#include <expected>
#include <filesystem>
#include <string>

#include "base/unique_fd.hpp"
#include "qorvat/network/updates/manifest.hpp"

namespace qorvat::network {

// Checks the open file `fd` against `entry`: its length, or an error text.
std::expected<std::uint64_t, std::string> verify_artefact_file(int fd, const ManifestEntry& entry);

struct StagedFile {
  base::UniqueFd fd;
  std::uint64_t length = 0;
};
// Opens `path` without following a link and checks it; an error text otherwise.
std::expected<StagedFile, std::string> open_verified_staged(const std::filesystem::path& path,
                                                            const ManifestEntry& entry);

}  // namespace qorvat::network
