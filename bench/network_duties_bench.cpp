// The drain's pigeon and periodic duties: a 64 KiB chunk written into its
// empty slot of a spool in the page cache (the slot read and its fill test
// included), the replication scan over a friend's 100,000 rows (one in ten
// carrying a file and its head, none of them absent), and the periodic duties
// with nothing due over 100 contacts.

#include <unistd.h>

#include <filesystem>

#include <benchmark/benchmark.h>

#include "base/testing/bytes.hpp"
#include "qorvat/storage/spool.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/network_events/network_duties.hpp"
#include "qorvat/app/pigeons/pigeon_spool.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "numbered_contacts.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

namespace fs = std::filesystem;
namespace ui = qorvat::ui;
using base::testing::filled;

void BM_PigeonChunkIntoItsSlot64KiB(benchmark::State& state) {
  constexpr std::uint32_t kChunk = 65'536;
  constexpr std::uint32_t kSlots = 1'024;
  const fs::path path = fs::temp_directory_path() / ("qorvat-slot-bench-" + std::to_string(::getpid()));
  // The register describes a file of 65,536 × 1,024 bytes, 64 MiB, so the slots last for 1,024
  // iterations before the file has to be emptied.
  qorvat::storage::SpoolRegister reg{"bench", filled(0xAB), std::uint64_t{kChunk} * kSlots, kChunk, 0, filled(0xD1)};
  auto spool = qorvat::storage::encode_spool_register(path, reg);
  if (!spool) {
    state.SkipWithError(spool.error().c_str());
    return;
  }
  base::Bytes chunk(kChunk);
  // Setting the lowest bit makes every byte odd and so never zero, which keeps a written slot
  // distinct from an empty one.
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(i * 131 + 17) | 1;
  // Kept outside the loop so that its memory can be reused from one write to the next.
  base::Bytes scratch;
  const auto files = ui::sync::system_spool_files();
  std::uint32_t idx = 0;
  for (auto _ : state) {
    // Once all slots are full, the file is cut to nothing and stretched back to its full length,
    // which makes it read as zeros again. Without this, idx would run past the last slot, and
    // starting over would meet filled ones.
    if (idx == kSlots) {
      state.PauseTiming();
      (void)::ftruncate(spool->file.get(), 0);
      (void)::ftruncate(spool->file.get(), static_cast<off_t>(spool->layout.end));
      idx = 0;
      state.ResumeTiming();
    }
    auto wrote = ui::sync::write_pigeon_slot(*files, spool->file.get(), ui::sync::slot_place(spool->layout, idx++), chunk,
                                             scratch);
    // Two outcomes stop the run: an error, and a call that succeeds but reports that nothing was
    // written.
    if (!wrote || !*wrote) state.SkipWithError("the slot was not written");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk.size()));
  fs::remove(path);
}
BENCHMARK(BM_PigeonChunkIntoItsSlot64KiB);

// An application with an identity in place, to which each benchmark adds its own friends and rows.
struct DutyBench {
  DutyBench() {
    app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
    app->identity.fleet_party_id = filled(0x12);
    app->pigeon_resume_done = true;
  }
  qorvat::types::Contact& add_friend(std::uint32_t n) { return qorvat::bench::add_numbered_contact(*app, n); }
  // Takes the position in the contact list, not the friend's number: the replication benchmark
  // adds friend 1 and asks for contact 0.
  qorvat::conversation::Conversation& conversation_of(std::size_t contact) {
    return *ui::materialize_conversation(*app, contact);
  }
  std::unique_ptr<ui::QorvatApp> app;
};

void BM_ReplicationScan100kRows(benchmark::State& state) {
  DutyBench b;
  b.add_friend(1);
  auto& rows = b.conversation_of(0).rows;
  for (std::uint32_t i = 0; i < 100'000; ++i) {
    qorvat::conversation::MessageRow& r = rows.emplace_back();
    r.timestamp = 1'000 + i;
    r.content = "row";
    // Rows 0, 10, 20 and so on carry a file, 10,000 in all; the rest are text only.
    if (i % 10 != 0) continue;
    qorvat::conversation::RowFile f;
    f.file_hash = filled(0x21);
    // The row number overwrites the first four bytes of the hash, and below of the head, so no two
    // rows name the same file.
    std::memcpy(f.file_hash.data(), &i, sizeof i);
    f.file_head = filled(0x22);
    std::memcpy(f.file_head->data(), &i, sizeof i);
    r.file = f;
  }
  for (auto _ : state) {
    // Set before every call, so that each pass asks for the scan again and does not depend on what
    // the previous call left in the flag.
    b.app->replication_forced = true;
    ui::replication_duties(*b.app);
  }
  // A queued fetch would mean that the scan found files absent and the timing included more than
  // reading rows.
  if (!b.app->blob_fetches.empty()) state.SkipWithError("a file counted as missing");
}
BENCHMARK(BM_ReplicationScan100kRows)->Unit(benchmark::kMillisecond);

void BM_PeriodicDutiesNothingDue(benchmark::State& state) {
  DutyBench b;
  for (std::uint32_t i = 0; i < 100; ++i) {
    b.add_friend(i);
    // Twenty default rows for each of 100 friends, 2,000 in all, give the duties conversations to
    // look at without any files to handle.
    b.conversation_of(i).rows.resize(20);
  }
  ui::StatusCall call;
  ui::periodic_network_duties(*b.app, call);  // the first call takes the row total
  for (auto _ : state) ui::periodic_network_duties(*b.app, call);
}
BENCHMARK(BM_PeriodicDutiesNothingDue);

}  // namespace
