#include "service_client/service_config.hpp"

namespace service_client {

std::string service_url_for_path(const std::string& base_url, std::string_view path) {
  const auto scheme = base_url.find("://");
  const std::size_t host_at = scheme == std::string::npos ? 0 : scheme + 3;
  // Searching from host_at skips the slashes of "://"; with no match, npos keeps the whole base.
  const auto path_at = base_url.find_first_of("/?#", host_at);
  std::string url = base_url.substr(0, path_at);
  url.append(path);
  return url;
}

}  // namespace service_client
