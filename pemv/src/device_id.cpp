#include "pemv/device_id.hpp"

#include <fstream>
#include <iterator>
#include <optional>

namespace pemv {
namespace {

std::optional<base::Bytes> read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  base::Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return out;
}

}  // namespace

base::Bytes read_device_id_from(const std::filesystem::path& hostid, const std::filesystem::path& hostname) {
  if (auto id = read_whole(hostid)) return *id;
  if (auto name = read_whole(hostname)) return *name;
  return base::Bytes{'u', 'n', 'k', 'n', 'o', 'w', 'n'};
}

base::Bytes read_device_id() { return read_device_id_from("/etc/hostid", "/etc/hostname"); }

}  // namespace pemv
