#pragma once
// The device identity text that device-bound keys are derived from: the whole
// content of /etc/hostid as read (untrimmed, possibly empty), else that of
// /etc/hostname, else "unknown".

#include <filesystem>

#include "base/bytes.hpp"

namespace pemv {

base::Bytes read_device_id();

// The same rule over other files (tests, other systems).
base::Bytes read_device_id_from(const std::filesystem::path& hostid, const std::filesystem::path& hostname);

}  // namespace pemv
