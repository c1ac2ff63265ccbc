#pragma once
// A chunk's write into its spool slot as a job of the spool writer: it owns a
// descriptor of its own, the chunk's bytes and the slot's place, writes the
// slot unless it is held, flushes the spool when asked and reads back whether
// it is whole, and reports back to the tick, which acknowledges and lands only
// then.

#include <cstdint>
#include <memory>
#include <optional>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "base/unique_fd.hpp"
#include "qorvat/app/pigeons/pigeon_spool.hpp"
#include "qorvat/app/pigeons/pigeon_state.hpp"
#include "qorvat/app/pigeons/spool_files.hpp"

namespace qorvat::app::sync {

// The wake code of a spool writer's report.
inline constexpr std::uint32_t kSlotWrittenWake = 4;

struct SlotWrite {
  PigeonHash hash{};
  std::uint64_t opening = 0;
  std::uint32_t idx = 0;
  DeviceKey signer{};
  SlotPlace place;
  base::Bytes data;
  // The spool may be whole after it: the layout to make durable and read back.
  std::optional<storage::SpoolLayout> flush;
  base::UniqueFd file;
  std::shared_ptr<const SpoolFiles> files;
  base::Sender<SlotWritten> results;
  base::EventWake wake;
};

// Runs on the spool writer: one report, whatever happened.
void write_slot_job(SlotWrite job);

}  // namespace qorvat::app::sync
