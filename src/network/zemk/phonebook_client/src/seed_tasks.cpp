#include "qorvat/network/zemk/phonebook_client/seed_tasks.hpp"

#include <algorithm>

#include "logging/log.hpp"

namespace qorvat::network {
namespace {

using logging::LogValue;

// The entry of an address record when its address is usable.
std::optional<PhonebookEntry> entry_of(const ::zemk::PhonebookRecord& record, const PhonebookKey& identity,
                                       const PhonebookKey& device) {
  const AddressRecordView view = read_address_record(record);
  if (!view.address) return std::nullopt;
  return PhonebookEntry{*view.address, identity, device, view.lan};
}

}  // namespace

boost::asio::awaitable<void> phonebook_seed_publish_task(PhonebookEnv env,
                                                         std::shared_ptr<const ::zemk::DeviceSigner> keys,
                                                         SocketAddr address, PhonebookKey identity,
                                                         std::optional<IpAddr> lan) {
  // Ed25519 alone: the record names only that key of ours, so a reader without
  // our fleet chain (the single-device lookup, the search) can check nothing
  // else and refuses eggs it cannot check.
  const RecordSigner signer{keys.get(), 1};
  const SignedPhonebookRecord record = address_record(identity, address, lan, phonebook_now(*env.clock), signer);
  auto put = co_await phonebook_put_task(env, record.record, record.eggs);
  if (put) {
    logging::info("PHONEBOOK: address record published to the seed registry");
  } else {
    logging::info("PHONEBOOK: seed publish failed ({}) \u2014 gossip still carries it",
                  {LogValue::of_text(phonebook_error_text(put.error()))});
  }
}

boost::asio::awaitable<void> phonebook_seed_lookup_task(PhonebookEnv env, std::vector<SeedLookupJob> jobs,
                                                        base::Sender<std::vector<PhonebookEntry>> reply) {
  std::vector<PhonebookEntry> entries;
  for (const SeedLookupJob& job : jobs) {
    std::vector<PhonebookKey> covered;
    if (auto snapshot = co_await phonebook_fetch_task(env, job.identity)) {
      for (const ::zemk::PhonebookRecord& r : snapshot->addresses) {
        const PhonebookKey device = read_address_record(r).device;
        if (auto entry = entry_of(r, job.identity, device)) entries.push_back(std::move(*entry));
        covered.push_back(device);
      }
    }
    for (const PhonebookKey& device : job.devices) {
      if (std::find(covered.begin(), covered.end(), device) != covered.end()) continue;
      auto got = co_await phonebook_get(env.endpoint, device);
      if (got) {
        if (auto entry = entry_of(got->record, job.identity, device)) entries.push_back(std::move(*entry));
      } else if (got.error().kind != PhonebookError::Kind::NoRecord) {
        logging::info("PHONEBOOK: seed lookup failed ({})", {LogValue::of_text(phonebook_error_text(got.error()))});
      }
    }
  }
  (void)reply.send(std::move(entries));
}

}  // namespace qorvat::network
