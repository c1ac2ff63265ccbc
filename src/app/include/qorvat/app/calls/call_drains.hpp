#pragma once
// The first pre-loop drains of the network event drain, which keep the
// current call alive between network events: the express frames the receiver
// set aside (opened under the friendships' era keys, each once, within 30 s of
// our clock), the beam the user armed before the call had media, the offer
// beats and the ring's lease, the ring tone's end and the call spools a crash
// left behind (once per run), and a finished audio calibration.

#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/app/calls/call_path_fields.hpp"
#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

// 30 s and 1 s of Orven ticks.
inline constexpr std::int64_t kExpressSkewTicks = 42'612'234'780;
inline constexpr std::int64_t kOrvenSecond = 1'420'407'826;

// Ends the call's engine, audio, video and key (the seam), else empties the media slots.
void teardown_call_media(AppState& app);

// An express datagram opened: the body, the friendship whose era opened it and
// that friendship's friend contact.
struct OpenedExpress {
  conversation::ExpressBody body;
  CallKey friendship{};
  std::size_t contact = 0;
  // The era key that opened it.
  wave::ExpressKey key;
};

// The express keys of a friendship's current and retired eras, as it holds them.
struct ExpressEraKeys {
  std::optional<wave::ExpressKey> current, retired;
};
ExpressEraKeys express_era_keys(AppState& app, const CallKey& friendship);

// Tries every friendship's current then retired era (groups and friendships
// without a friend contact never open a frame); the era keys are worked out
// once per era root and kept in `app.express_keys`.
std::optional<OpenedExpress> open_express(AppState& app, base::ByteView datagram);

// A call id in lower-case hex.
std::string call_id_hex(const std::array<std::uint8_t, 16>& id);

// Neither unspecified nor loopback (an IPv4-mapped address judged as IPv4).
bool usable_express_source(const network::SocketAddr& from);

void drain_wave_express(AppState& app, StatusCall& call);
void drain_beam_armed(AppState& app, StatusCall& call);
void drain_wave_ring(AppState& app, StatusCall& call);
// The ring tone's end, then the spool recovery.
void call_housekeeping(AppState& app, StatusCall& call);
void drain_audio_cal(AppState& app, StatusCall& call);

// The call spools left in the runtime folder: each with its register entry is
// handed to the keep-transcode, one without is deleted, one whose entry cannot
// be read stays for a later run. Once per run, after the identity's store is open.
void recover_call_spools(AppState& app);

}  // namespace qorvat::app
