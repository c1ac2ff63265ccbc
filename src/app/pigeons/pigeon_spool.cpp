#include "qorvat/app/pigeons/pigeon_spool.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "qorvat/platform/runtime_dir.hpp"
#include "qorvat/storage/spool_slots.hpp"

namespace qorvat::app::sync {

namespace fs = std::filesystem;

std::vector<std::uint64_t> pigeon_slot_lengths(std::uint64_t size) {
  return storage::spool_slot_lengths(size, kPigeonChunkSize, kPigeonSealOverhead);
}

std::string pigeon_spool_name(const PigeonHash& hash) {
  return "pigeon-" + base::to_hex(std::span<const std::uint8_t>(hash).first(8)) + ".spool";
}

std::expected<fs::path, std::string> pigeon_spool_folder() {
  auto runtime = platform::runtime_dir();
  if (!runtime) return std::unexpected(runtime.error());
  return *runtime / "pigeons";
}

std::expected<bool, std::string> write_pigeon_slot(const SpoolFiles& files, int file, SlotPlace place,
                                                   base::ByteView chunk, base::Bytes& scratch) {
  const auto size = static_cast<std::size_t>(place.size);
  if (scratch.size() < size) scratch.resize(size);
  const std::span<std::uint8_t> slot(scratch.data(), size);
  for (std::size_t got = 0; got < size;) {
    const auto n = files.read_at(file, slot.subspan(got), place.offset + got);
    if (!n) return std::unexpected(std::string(std::strerror(n.error())));
    if (*n == 0) return std::unexpected(std::string("spool ends inside the slot"));
    got += *n;
  }
  // A slot torn by a crash still has zero windows: it is not held, and this copy fills it.
  if (storage::slot_is_filled(slot)) return false;
  if (chunk.size() != size) return std::unexpected(std::string("spool slot length mismatch"));
  for (std::size_t put = 0; put < size;) {
    const auto n = files.write_at(file, chunk.subspan(put), place.offset + put);
    if (!n) return std::unexpected(std::string(std::strerror(n.error())));
    if (*n == 0) return std::unexpected(std::string("short write"));
    put += *n;
  }
  return true;
}

std::expected<SpoolOpened, std::string> open_pigeon_spool(PigeonSpools& spools, const fs::path& folder,
                                                          const PigeonHash& hash, std::string_view name,
                                                          std::uint64_t size, const base::Secret<32>& fleet_key,
                                                          const DeviceKey& from, base::Clock& clock) {
  if (auto held = spools.find(hash); held != spools.end()) {
    PigeonSpool& s = held->second;
    if (s.reg.name.empty() && !name.empty()) s.reg.name = std::string(name);
    return SpoolOpened{s.filled, spool_slot_count(s), false};
  }
  const std::uint64_t slots = size / kPigeonChunkSize + (size % kPigeonChunkSize != 0);
  if (slots > kMaxPigeonSlots) {
    return std::unexpected(base::format("spool: {} bytes take {} slots, past the cap of {}", size, slots, kMaxPigeonSlots));
  }
  if (!platform::ensure_private_dir(folder)) {
    return std::unexpected(base::format("spool: folder {} is not a private folder of this user", folder.string()));
  }
  const fs::path path = folder / pigeon_spool_name(hash);
  auto found = storage::decode_spool_register(path);
  if (!found) return std::unexpected(found.error());

  storage::SpoolRegister reg;
  storage::SpoolLayout layout;
  base::UniqueFd file;
  if (*found && (*found)->reg.hash == hash && (*found)->reg.size == size) {
    reg = std::move((*found)->reg);
    if (reg.name.empty()) reg.name = std::string(name);
    reg.from = from;
    layout = std::move((*found)->layout);
    file = std::move((*found)->file);
  } else {
    found->reset();  // the old spool's handle closes before the file is replaced
    reg = storage::SpoolRegister{std::string(name), hash, size, kPigeonChunkSize, kPigeonSealOverhead, from};
    auto made = storage::encode_spool_register(path, reg);
    if (!made) return std::unexpected(made.error());
    layout = std::move(made->layout);
    file = std::move(made->file);
  }
  PigeonHash key{};
  std::copy(fleet_key.span().begin(), fleet_key.span().end(), key.begin());
  const storage::SpoolCounts counts =
      storage::track_open_spool(spools, hash, std::move(reg), std::move(layout), std::move(file), path, key, from, clock);
  base::wipe(key);
  return SpoolOpened{counts.filled, counts.total, counts.any_filled};
}

}  // namespace qorvat::app::sync
