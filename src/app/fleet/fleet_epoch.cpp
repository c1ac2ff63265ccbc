#include "qorvat/app/fleet/fleet_epoch.hpp"

#include <algorithm>
#include <vector>

#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"

namespace qorvat::app::sync {

namespace {

void put_u64(std::uint8_t* out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t get_u64(const std::uint8_t* in) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t{in[i]} << (8 * i);
  return v;
}
bool zero_bytes(std::span<const std::uint8_t> b) {
  return std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0; });
}

}  // namespace

base::Secret<kEpochStateSize> encode_epoch_state(std::uint64_t k, std::span<const std::uint8_t, 32> value,
                                                 const std::optional<::zemk::FleetEpochSeal>& previous) {
  base::Secret<kEpochStateSize> out;
  std::uint8_t* p = out.data();
  std::fill(p, p + kEpochStateSize, std::uint8_t{0});
  put_u64(p, k);
  std::copy(value.begin(), value.end(), p + 8);
  if (previous) {
    put_u64(p + 40, previous->epoch);
    std::copy(previous->secret.data(), previous->secret.data() + 32, p + 48);
  }
  return out;
}

std::optional<EpochState> decode_epoch_state(base::ByteView bytes) {
  if (bytes.size() != kEpochStateSize) return std::nullopt;
  const std::uint8_t* p = bytes.data();
  const std::uint64_t k = get_u64(p);
  if (k == 0 || zero_bytes(bytes.subspan(8, 32))) return std::nullopt;
  EpochState s{::zemk::FleetEpochSeal{k, base::Secret<32>(std::span<const std::uint8_t, 32>(p + 8, 32))}, {}};
  const std::uint64_t prev_k = get_u64(p + 40);
  if (prev_k != 0 && !zero_bytes(bytes.subspan(48, 32))) {
    s.previous = ::zemk::FleetEpochSeal{prev_k, base::Secret<32>(std::span<const std::uint8_t, 32>(p + 48, 32))};
  }
  return s;
}

std::optional<base::Bytes> seal_under(const base::Secret<32>& key, base::ByteView plaintext) {
  auto sealed = primitives::seal_box(key.span(), plaintext);
  if (!sealed) return std::nullopt;
  return std::move(*sealed);
}

std::optional<base::SecretBytes> open_under(const base::Secret<32>& key, base::ByteView sealed) {
  if (sealed.size() < primitives::kSealOverhead) return std::nullopt;
  base::SecretBytes out(sealed.size() - primitives::kSealOverhead);
  if (!primitives::open_box_into(key.span(), sealed, {}, out)) return std::nullopt;
  return out;
}

std::expected<base::Bytes, std::string> seal_epoch_custody(std::span<const std::uint8_t, 32> fleet_key,
                                                           base::ByteView state) {
  return primitives::seal_box(::zemk::epoch_custody_key(fleet_key).span(), state);
}

std::expected<EpochState, CustodyRefusal> open_epoch_custody(std::span<const std::uint8_t, 32> fleet_key,
                                                             base::ByteView sealed) {
  std::optional<base::SecretBytes> plain = open_under(::zemk::epoch_custody_key(fleet_key), sealed);
  if (!plain) return std::unexpected(CustodyRefusal::unopened);
  std::optional<EpochState> state = decode_epoch_state(*plain);
  if (!state) return std::unexpected(CustodyRefusal::malformed);
  return std::move(*state);
}

void persist_fleet_epoch(AppState& app) {
  if (!app.fleet_epoch_seal || !app.storage) return;
  const auto state = encode_epoch_state(app.fleet_epoch_seal->epoch, app.fleet_epoch_seal->secret.span(),
                                        app.fleet_epoch_previous);
  auto put = app.storage->put(app.storage->named_key("fleet_epoch"), base::ByteView(state.data(), state.size()));
  if (!put) {
    logging::info("CKPT: epoch spine store failed: {}", {logging::LogValue::of_text(yelb::yelb_error_fmt(put.error()))});
  }
}

bool restore_fleet_epoch(AppState& app) {
  if (!app.storage) return false;
  app.fleet_epoch_load_tried = true;
  auto stored = app.storage->get(app.storage->named_key("fleet_epoch"));
  if (!stored || !*stored) return false;
  std::optional<EpochState> state = decode_epoch_state(**stored);
  base::wipe(**stored);
  if (!state) return false;
  app.fleet_epoch_seal = std::move(state->current);
  app.fleet_epoch_previous = std::move(state->previous);
  return true;
}

void set_fleet_epoch(AppState& app, EpochState state) {
  app.fleet_epoch_seal = std::move(state.current);
  app.fleet_epoch_previous = std::move(state.previous);
  persist_fleet_epoch(app);
  refresh_pong_seal_keys(app);
}

}  // namespace qorvat::app::sync
