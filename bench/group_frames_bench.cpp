// The group frames a member receives and the founding of a group: a Records
// row of three records landing in a 50-member group (no one departs, so no
// mint), and founding a group with its bundle's key generation (whole, and
// the UI thread's share).

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>

#include "primitives/ed25519.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/groups/frame_handling.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/groups/group_actions.hpp"
#include "qorvat/app/groups/molecule_jobs.hpp"

#include "app_bench.hpp"
#include "bench_ids.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::bench::id_of;
namespace groups = qorvat::groups;
namespace types = qorvat::types;
namespace ui = qorvat::ui;
using groups::Id32;

// The seed depends on n alone, so calling this again with the same n gives the same key pair.
primitives::Ed25519KeyPair member_key(std::uint32_t n) { return primitives::Ed25519KeyPair::from_seed(id_of(n, 0x4E)); }

void BM_OnMoleculeFrameRecordsDelta(benchmark::State& state) {
  qorvat::bench::AppBench bench;
  ui::QorvatApp& app = *bench.app;
  app.identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(id_of(1, 0x11)));
  const Id32 own = *types::party_id(app.identity, false);
  const Id32 group = id_of(7, 0x6C);
  // Read once, so that the order of the records below rests on fixed offsets from a single
  // instant.
  const std::int64_t now = qorvat::network::process_time_base().now_ticks();
  // Party 0 founds; 49 members more, each vouched for by the founder; we are one of them.
  std::vector<primitives::Ed25519KeyPair> keys;
  std::vector<Id32> parties;
  for (std::uint32_t i = 0; i < 50; ++i) {
    keys.push_back(member_key(i));
    // The last party takes the id derived from our seed, which is why the seed is set before
    // party_id is dereferenced. keys[i] and parties[i] belong together throughout.
    parties.push_back(i == 49 ? own : id_of(i, 0x9A));
  }
  groups::RosterRecords held;
  groups::GenesisRecord genesis{group, parties[0], now - 100, false, "bench", {}, keys[0].public_key()};
  // The signed message is computed from the record, so the other fields must be final before this
  // line. The bundle and the title below follow the same order.
  genesis.gen_sig = groups::sign_record_message(keys[0], groups::genesis_record_message(genesis));
  held.genesis = genesis;
  for (std::uint32_t i = 0; i < 50; ++i) {
    held.insert_member(groups::make_member_record(parties[i], parties[i], "member", {}, parties[0], keys[i], now - 90));
    // Every vouch is signed with the founder's key, while each member record is signed with the
    // member's own. The founder's vouch for itself carries the genesis time; the others come 10
    // ticks after the member records.
    held.insert_vouch(groups::make_vouch_record(parties[0], parties[i], keys[0], i == 0 ? now - 100 : now - 80));
  }
  // Three records of three members: a newer member record, a bundle, a title.
  groups::RosterRecords delta;
  // now - 10 is later than the now - 90 of the record already held for party 3, which makes this
  // one the newer.
  delta.insert_member(groups::make_member_record(parties[3], parties[3], "renamed", {}, parties[0], keys[3], now - 10));
  // The three byte strings are constant filler, so no key generation happens in this benchmark.
  groups::BundleRecord bundle{parties[4], keys[4].public_key(), 0, 7, base::Bytes(1568, 1), base::Bytes(32, 2),
                              base::Bytes(7245, 3), now - 10, {}};
  bundle.b_sig = groups::sign_record_message(keys[4], groups::bundle_record_message(bundle));
  delta.insert_bundle(std::move(bundle));
  groups::TitleRecord title{parties[5], "Bench club", now - 10, {}, keys[5].public_key()};
  title.t_sig = groups::sign_record_message(keys[5], groups::title_record_message(title));
  delta.title = std::move(title);
  const base::Bytes payload = groups::encode_molecule_roster(group, delta).value();
  const qorvat::conversation::GroupBlock frame{parties[3], {}, payload, std::nullopt};

  std::vector<Id32> standing(parties.begin(), parties.end());
  // A copy is sorted, because sorting parties itself would break its pairing with keys.
  std::ranges::sort(standing);
  app.conversations.push_back(groups::new_group_conversation(group, standing));
  app.friendships.emplace_back(group, groups::new_molecule(group, standing, types::Key32(id_of(2, 0x21)),
                                                           types::Key32(id_of(3, 0x22)), 3, id_of(4, 0x4C), now));
  // The contact index is one past the end and so names no contact, while the conversation index
  // names the one just added. The frame is passed by pointer and has to outlive the loop.
  const ui::MoleculeFrameIn in{.contact = app.contacts.size(),
                               .conversation = app.conversations.size() - 1,
                               .kind = qorvat::conversation::MoleculeFrameKind::Records,
                               .frame = &frame,
                               .row_time = now};
  for (auto _ : state) {
    state.PauseTiming();
    // Puts the roster back to the held records outside the timing. Without this, every iteration
    // after the first would meet a roster that had already been through the delta.
    app.molecules.clear();
    app.molecules.push_back(groups::MoleculeRoster{group, held, {}});
    state.ResumeTiming();
    ui::on_molecule_frame(app, in);
  }
  // This reads the roster left by the last iteration, so 1 shows that the title in the delta was
  // really merged.
  state.counters["title_taken"] = groups::held_title(app.molecules[0].records) == "Bench club" ? 1 : 0;
}
BENCHMARK(BM_OnMoleculeFrameRecordsDelta)->Unit(benchmark::kMillisecond);

// Founding whole: the submit, the bundle's key generation on the seal worker
// and the tick's taking of it (the group built, stored and opened).
struct FoundingBench : qorvat::bench::AppBench {
  FoundingBench() { app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(id_of(1, 0x11))); }
  // Empties what an earlier founding left behind and enters the name again, so that each iteration
  // founds its group from the same starting state.
  void reset() {
    app->molecules.clear();
    app->friendships.clear();
    app->conversations.clear();
    app->molecule_locals.clear();
    app->search_box->replace_text("Book club");
    app->new_atom_mode = true;
  }
  // Posts a marker job and blocks until it has run. This relies on the seal worker taking jobs in
  // posting order, so that the key generation posted earlier is finished by then. The lambda
  // refers to a local, which the wait keeps in scope.
  void wait_for_worker() {
    std::promise<void> done;
    (void)qorvat::app::post_boxed_job(app->seal_worker, [&done] { done.set_value(); });
    done.get_future().wait();
  }
};

void BM_FoundMolecule(benchmark::State& state) {
  FoundingBench b;
  for (auto _ : state) {
    state.PauseTiming();
    b.reset();
    state.ResumeTiming();
    ui::found_molecule(*b.app, b.app->search_box->text());
    b.wait_for_worker();
    // Comes after the wait because it picks up what the worker has finished.
    ui::take_molecule_jobs(*b.app);
  }
  // reset() clears the molecules before each founding, so this counts the groups of the last
  // iteration and not a running total.
  state.counters["founded"] = static_cast<double>(b.app->molecules.size());
}
BENCHMARK(BM_FoundMolecule)->Unit(benchmark::kMillisecond);

// The UI thread's part of it: the submit, and taking the made material.
void BM_FoundMoleculeUiThreadShare(benchmark::State& state) {
  FoundingBench b;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    // Needs no PauseTiming, since the manual time is made up of the readings from t0 on.
    b.reset();
    const auto t0 = Clock::now();
    ui::found_molecule(*b.app, b.app->search_box->text());
    const auto t1 = Clock::now();
    b.wait_for_worker();
    const auto t2 = Clock::now();
    ui::take_molecule_jobs(*b.app);
    const auto t3 = Clock::now();
    // Leaves out the wait between t1 and t2. With readings at 0, 2, 30 and 31 ms, the iteration
    // counts as 2 + 1 = 3 ms. SetIterationTime expects seconds.
    state.SetIterationTime(std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count());
  }
  state.counters["founded"] = static_cast<double>(b.app->molecules.size());
}
BENCHMARK(BM_FoundMoleculeUiThreadShare)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
