// Plants a signed-in start for the walkthroughs: while the program is stopped,
// the unattended-reboot flag and a reboot capsule of a fixed test session go
// into the device vault of the data folder the environment names, so that the
// next start resumes that session instead of showing the Launch screen.
// With "--log-lines TEXT" it prints how many records of the log hold TEXT.

#include <cstdio>
#include <string_view>

#include "logging/log_reader.hpp"

#include <array>
#include "pemv/device_id.hpp"
#include "pemv/session.hpp"
#include "qorvat/services/device_flags.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "yelb/process_vault.hpp"

int main(int argc, char** argv) {
  using namespace qorvat;
  if (argc == 3 && std::string_view(argv[1]) == "--log-lines") {
    std::size_t n = 0;
    for (const std::string& text : logging::read_log_texts()) n += text.find(argv[2]) != std::string::npos ? 1 : 0;
    std::printf("%zu\n", n);
    return 0;
  }
  auto vault = yelb::open_device_vault();
  auto secret = yelb::process_install_secret();
  if (!vault || !secret) {
    std::fprintf(stderr, "plant-session: the device vault does not open (start the program once first)\n");
    return 1;
  }
  pemv::SessionSecret roots;
  for (std::size_t i = 0; i < 3; ++i) {
    std::array<std::uint8_t, 32> part;
    part.fill(static_cast<std::uint8_t>(0x10 + i));
    roots.parts[i] = base::Secret<32>(part);
  }
  const auto key = storage::reboot_capsule_key(pemv::read_device_id(), *secret);
  if (!vault->put_device(services::kUnattendedReboot, base::Bytes{1}) ||
      !vault->put_device(storage::kRebootCapsuleEntry, storage::seal_reboot_capsule(key, roots))) {
    std::fprintf(stderr, "plant-session: the device vault refused the entries\n");
    return 1;
  }
  return 0;
}
