/*
 * Runs one slot write on the spool writer and reports it to the tick; a flush follows only a
 * successful write, and the spool counts as whole only after that flush and a look for missing
 * slots.
 */
#include "qorvat/app/pigeons/spool_writes.hpp"

#include <algorithm>
#include <cstring>

namespace qorvat::app::sync {

void write_slot_job(SlotWrite job) {
  thread_local base::Bytes scratch;  // one slot's bytes, reused by the writer's jobs
  SlotWritten out{job.hash, job.opening, job.idx, job.signer, false, false, std::nullopt, false};
  out.wrote = write_pigeon_slot(*job.files, job.file.get(), job.place, job.data, scratch);
  if (out.wrote && job.flush) {
    if (auto flushed = job.files->flush(job.file.get())) {
      out.flushed = true;
      const auto missing = storage::missing_spool_slots(job.file.get(), *job.flush);
      out.whole = missing && std::ranges::find(*missing, true) == missing->end();
    } else {
      out.flush_failed = std::string(std::strerror(flushed.error()));
    }
  }
  // The file is let go before the result is sent, and the wake comes last so the tick finds the
  // result waiting.
  job.file.reset();
  (void)job.results.send(std::move(out));
  base::post_event(job.wake, kSlotWrittenWake);
}

}  // namespace qorvat::app::sync
