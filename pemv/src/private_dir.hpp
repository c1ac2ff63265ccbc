#pragma once
// Folders private to this user below a given base folder: each one is reached
// with O_NOFOLLOW from the one before, must be a folder and ours.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "base/unique_fd.hpp"

namespace pemv::detail {

struct PrivatePath {
  std::filesystem::path base;        // given by the system or the user; may be a link
  std::vector<std::string> folders;  // ours: never links, owned by us
};

enum class DirUse {
  create,  // make missing folders 0700 and tighten ours to 0700
  read,    // nothing is changed; a folder others may write to is refused
  remove,  // nothing is changed; only links and foreign owners are refused
};

// An open descriptor of the last folder, or "pemv: ..." naming what was wrong.
std::expected<base::UniqueFd, std::string> open_private_dir(const PrivatePath& where, DirUse use);

// "pemv: <what> <path>: <reason of errno>".
std::string system_error_text(std::string_view what, const std::filesystem::path& path, int err);

}  // namespace pemv::detail
