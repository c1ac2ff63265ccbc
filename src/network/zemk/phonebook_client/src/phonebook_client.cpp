#include "qorvat/network/zemk/phonebook_client/phonebook_client.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "service_client/async_call.hpp"

namespace qorvat::network {

std::string PhonebookError::display() const {
  switch (kind) {
    case Kind::Network: return "network: " + text;
    case Kind::NoRecord: return "no record";
    case Kind::Rejected: return "rejected: " + text;
    case Kind::BadRecord: return "record failed verification";
  }
  return {};
}

zemk::Digest32 phonebook_address(zemk::KeyView32 subject) {
  // An address record's own address is this hash of its bytes 1 to 32.
  zemk::PhonebookRecord probe{};
  probe[0] = zemk::kRecordAddress;
  std::copy(subject.begin(), subject.end(), probe.begin() + zemk::record_field::kAddressDevice);
  return *zemk::phonebook_record_hash(probe);
}

boost::asio::awaitable<std::expected<base::Bytes, PhonebookError>> phonebook_request(
    service_client::ZemkEndpoint endpoint, base::Bytes document) {
  auto client = service_client::async_client_for_call(endpoint);
  if (!client) co_return std::unexpected(PhonebookError::network("client: " + client.error()));
  auto reply = co_await service_client::send_async(service_client::zemk_async_post(
      service_client::zemk_async_request_builder(**client, service_client::kAsyncCallTimeout), std::move(document)));
  if (!reply) {
    co_return std::unexpected(PhonebookError::network("post: " + service_client::describe_zemk_error(reply.error())));
  }
  if (auto refusal = service_client::read_zemk_reply(reply->body, endpoint.service_key)) {
    if (refusal->reason == "not_found") co_return std::unexpected(PhonebookError::no_record());
    co_return std::unexpected(PhonebookError::rejected(base::format("{}: {}", refusal->reason, refusal->detail)));
  }
  if (!service_client::zemk_status_ok(reply->status)) {
    co_return std::unexpected(PhonebookError::network(base::format("transport {}", reply->status)));
  }
  co_return std::move(reply->body);
}

std::optional<FetchedRecord> parse_phonebook_record(base::ByteView body, const qxd::PinnedKey& service_key) {
  auto section = service_client::verify_zemk_response(body, service_key);
  if (!section || section->name != "pb_rec") return std::nullopt;
  const qxd::QxdType* rec = nullptr;
  const qxd::QxdType* eggs = nullptr;
  for (const qxd::QxdField& f : section->fields) {
    if (f.values.empty()) continue;
    if (f.name == "rec" && !rec) rec = &f.values.front();
    if (f.name == "eggs" && !eggs) eggs = &f.values.front();
  }
  const auto* record = rec ? rec->get_if<qxd::Wrapped>() : nullptr;
  if (!record || record->bytes.size() != zemk::kPhonebookRecordSize) return std::nullopt;
  FetchedRecord out;
  std::copy(record->bytes.begin(), record->bytes.end(), out.record.begin());
  if (const auto* e = eggs ? eggs->get_if<qxd::Wrapped>() : nullptr) out.eggs = e->bytes;
  return out;
}

boost::asio::awaitable<std::expected<FetchedRecord, PhonebookError>> phonebook_get(
    service_client::ZemkEndpoint endpoint, zemk::Key32 subject) {
  const zemk::Digest32 address = phonebook_address(subject);
  qxd::QxdSection section("pb_get");
  section.add_value("key", qxd::QxdType::v('r', base::Bytes(address.begin(), address.end())));
  qxd::QxdBuilder builder;  // stamped with the system clock
  builder.add_section(std::move(section));
  auto document = builder.build();
  if (!document) co_return std::unexpected(PhonebookError::network("build: " + document.error()));

  auto body = co_await phonebook_request(endpoint, std::move(*document));
  if (!body) co_return std::unexpected(std::move(body.error()));
  auto fetched = parse_phonebook_record(*body, endpoint.service_key);
  if (!fetched) co_return std::unexpected(PhonebookError::no_record());
  const auto own_address = zemk::phonebook_record_hash(fetched->record);
  if (!zemk::verify_address_record(fetched->record, fetched->eggs) || !own_address || *own_address != address) {
    co_return std::unexpected(PhonebookError::bad_record());
  }
  co_return std::move(*fetched);
}

}  // namespace qorvat::network
