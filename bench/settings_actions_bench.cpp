// The Settings pages' actions on the UI thread: the Vault page's bin list over
// 100 contacts of 1,000 rows each, relabelling the widgets after a language
// change, and loading 500 stored ideas.

#include <benchmark/benchmark.h>

#include "base/format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/ideas/ideas.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/settings/page_actions.hpp"
#include "qorvat/ui/qorvat_app/settings/relabel.hpp"
#include "qorvat/app/settings/settings_keys.hpp"

#include "app_bench.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::ui::QorvatApp;

// Fills with a, then overwrites the second byte with b, even when b is left out: filled(0x11)
// gives 11 00 11 11 and so on. Varying b gives up to 256 distinct ids for one a.
std::array<std::uint8_t, 32> filled(std::uint8_t a, std::uint8_t b = 0) {
  std::array<std::uint8_t, 32> out{};
  out.fill(a);
  out[1] = b;
  return out;
}

void BM_VaultBinList100x1000(benchmark::State& state) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  const auto seed = filled(0x11);
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(seed));
  app->identity.fleet_party_id = filled(0x12);
  for (std::uint8_t c = 0; c < 100; ++c) {
    qorvat::types::Contact contact;
    contact.id = filled(0xA1, c);
    contact.identity_key = filled(0xB1, c);
    contact.published_name = base::format("contact {}", c);
    app->contacts.push_back(contact);
  }
  // A second loop, so the contact list is complete and no longer grows while conversations are
  // made by index. The pointer conv is used just within its own turn.
  for (std::size_t c = 0; c < app->contacts.size(); ++c) {
    auto* conv = qorvat::ui::materialize_conversation(*app, c);
    if (conv == nullptr) {
      state.SkipWithError("no conversation");
      return;
    }
    for (int r = 0; r < 1000; ++r) {
      qorvat::conversation::MessageRow row;
      row.timestamp = r;
      row.content = "a message of some words";
      // Stars fall on 143 of the 1,000 rows (0, 7, up to 994) and files on 100 (0, 10, up to 990).
      // The 15 multiples of 70 have both.
      row.star = r % 7 == 0 ? 1 : 0;
      if (r % 10 == 0) {
        row.attachment = qorvat::conversation::RowAttachment{1, 640, 480, std::nullopt};
        row.file = qorvat::conversation::RowFile{0, {}, 120'000u + static_cast<std::uint64_t>(r), "p.jpg", std::nullopt};
      }
      conv->rows.push_back(std::move(row));
    }
  }
  std::uint8_t bin = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qorvat::ui::vault_bin_list(*app, bin));
    // Moves on one bin per iteration and wraps at kVaultBins, so the reported time is an average
    // over the bins.
    bin = static_cast<std::uint8_t>((bin + 1) % qorvat::ui::kVaultBins);
  }
}
BENCHMARK(BM_VaultBinList100x1000)->Unit(benchmark::kMillisecond);

void BM_RelabelWidgets(benchmark::State& state) {
  qorvat::bench::AppBench b;
  QorvatApp& app = *b.app;
  // Rows up to 28 (repeatable phone and email rows), beside the 12 switches.
  for (std::size_t i = app.profile_rows.size(); i < 28; ++i) {
    // Copied before the push_back, which may reallocate the vector and would invalidate a
    // reference to its front row.
    qorvat::ui::ProfileRow row = app.profile_rows.front();
    row.key = base::format("email{}", i);
    app.profile_rows.push_back(std::move(row));
  }
  std::uint8_t language = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Alternates between 6 and 0 with the timer stopped, so each timed relabelling follows a real
    // change of language and the change itself is not counted.
    language = language == 0 ? 6 : 0;
    qorvat::text::set_interface_language(language);
    state.ResumeTiming();
    qorvat::ui::relabel_widgets(app);
  }
  // The language is set through a free function and not on the app, so it outlives this benchmark;
  // put back to 0 for those that run after it.
  qorvat::text::set_interface_language(0);
  state.counters["rows"] = static_cast<double>(app.profile_rows.size());
}
BENCHMARK(BM_RelabelWidgets)->Unit(benchmark::kMicrosecond);

void BM_LoadMyIdeas500(benchmark::State& state) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  const auto own = app->services->device_keys()->ed25519_public_key();
  std::vector<qorvat::ui::IdeaRecord> ideas(500);
  for (std::size_t i = 0; i < ideas.size(); ++i) {
    // The low byte of i fills the id and the high byte goes in the second place, which keeps 500
    // ids distinct: 44 gives 2C 00 2C and 300 gives 2C 01 2C.
    ideas[i].id = filled(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8));
    ideas[i].kind = i % 2 == 0 ? "idea" : "fix";
    ideas[i].text = base::format("idea number {}: a short text about what could be better", i);
    ideas[i].time = 1'000'000 + i;
  }
  app->settings.emplace(own);
  // Stored under this device's own settings in the encoded form that load_my_ideas has to decode.
  app->settings->set_device(qorvat::ui::settings_key::gripes_mine,
                            qxd::QxdType::bytes(qxd::Kind::hR, qorvat::ui::encode_my_ideas(ideas, base::system_clock())),
                            1);
  // The first load therefore starts from a filled list and not an empty one.
  app->my_ideas = ideas;
  for (auto _ : state) {
    qorvat::ui::load_my_ideas(*app);
    benchmark::DoNotOptimize(app->my_ideas.data());
  }
  // Read after the loads; a figure other than 500 would show records lost or doubled by loading.
  state.counters["items"] = static_cast<double>(app->my_ideas.size());
}
BENCHMARK(BM_LoadMyIdeas500)->Unit(benchmark::kMicrosecond);

}  // namespace
