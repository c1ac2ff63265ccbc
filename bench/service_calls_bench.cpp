// Service calls: signing a request, reading a refusal, round trips over
// loopback TLS on the shared and per-call clients, and a phonebook lookup on
// the in-process async seam.
#include <benchmark/benchmark.h>

#include "primitives/ed25519.hpp"
#include "qorvat/network/zemk/phonebook_client/phonebook_client.hpp"
#include "qxd/egg_list.hpp"
#include "service_client/request_frame.hpp"
#include "service_client/service_clients.hpp"
#include "service_client/signed_request.hpp"
#include "service_client/testing/https_front.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace {

// An array of 32 copies of one byte, used as a fixed key seed so that the keys come out the same
// on each run.
std::array<std::uint8_t, 32> filled(std::uint8_t v) {
  std::array<std::uint8_t, 32> a;
  a.fill(v);
  return a;
}

const zemk::DeviceSigner& signer() {
  // Built on the first call and then shared. That first call falls inside the timed loop of
  // BM_BuildSignedQxd1KiB, so one iteration also pays for deriving the key pair; later calls just
  // return the reference.
  static const zemk::DeviceSigner s = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(7)));
  return s;
}

void BM_BuildSignedQxd1KiB(benchmark::State& state) {
  const base::Bytes section(1024, 0x42);
  for (auto _ : state) {
    // The section value is constructed from the 1,024 bytes within the loop, so wrapping the
    // payload is timed together with building and signing.
    auto doc = service_client::build_signed_qxd("blob_put", {{"data", qxd::QxdType::v('e', section)}}, signer(),
                                                1'000'000);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_BuildSignedQxd1KiB)->Unit(benchmark::kMicrosecond);

void BM_ReadZemkReplyRefusal(benchmark::State& state) {
  zemk::testing::FakeZemkService service;
  // The refusal is made once, ahead of the loop, so the loop times just the reading of its body
  // against the service's key.
  const auto refusal = service.refuse("replay", "document already used");
  for (auto _ : state) {
    auto r = service_client::read_zemk_reply(refusal.body, service.service_key());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ReadZemkReplyRefusal)->Unit(benchmark::kMicrosecond);

// A loopback HTTPS front over the in-process service, with a CA made here.
struct Loopback {
  // The order of these members matters: the certificate is issued by ca, the front takes service
  // and certificate, and clients reads the front's URL and the CA's PEM. Members are initialised
  // in declaration order, so moving one above what it uses would read an object not yet
  // constructed. Destruction runs in reverse, so the clients go before the front they talk to.
  zemk::testing::FakeZemkService service;
  service_client::testing::TestCa ca{"bench CA"};
  service_client::testing::ServerCertificate certificate = ca.issue({"DNS:localhost", "IP:127.0.0.1"});
  service_client::testing::HttpsFront front{service, certificate};
  service_client::ServiceClients clients{[this] {
    service_client::ServiceConfig c;
    c.base_url = front.url();
    c.ca_pem = ca.certificate_pem();
    return c;
  }()};
  // An unsigned request the service answers with a refusal ("not_found").
  base::Bytes document = [] {
    qxd::QxdSection s("blob_get");
    s.add_value("key", qxd::QxdType::d("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    return *service_client::build_stamped_request(std::move(s));
  }();
};

void BM_ZemkRequestSharedClient(benchmark::State& state) {
  // The CA, certificate, front and clients are set up before timing starts.
  Loopback lo;
  const auto endpoint = lo.clients.endpoint();
  for (auto _ : state) {
    auto reply = service_client::zemk_request(endpoint, lo.document);
    // SkipWithError marks the run as failed but does not leave a range-for loop; the remaining
    // iterations still run.
    if (!reply) state.SkipWithError(reply.error().c_str());
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_ZemkRequestSharedClient)->Unit(benchmark::kMicrosecond);

void BM_ZemkRequestPerCallClient(benchmark::State& state) {
  Loopback lo;
  for (auto _ : state) {
    // Making the client is inside the timed part here, which is the difference from
    // BM_ZemkRequestSharedClient.
    auto client = lo.clients.blocking_client();
    auto reply = service_client::zemk_post(
                     service_client::zemk_request_builder(**client, service_client::kZemkRequestTimeout), lo.document)
                     .send();
    if (!reply) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_ZemkRequestPerCallClient)->Unit(benchmark::kMicrosecond);

void BM_PhonebookGetInProcess(benchmark::State& state) {
  zemk::testing::FakeZemkService service;
  service_client::ProcessRuntime runtime{1, 1};
  const auto device = primitives::Ed25519KeyPair::from_seed(filled(0x21));
  zemk::PhonebookRecord r{};
  r[0] = zemk::kRecordAddress;
  const auto key = device.public_key();
  // The device key has to be in the record before the message to be signed is taken from it.
  std::copy(key.begin(), key.end(), r.begin() + zemk::record_field::kAddressDevice);
  // Signed while the digest field is still zero. The digest cannot be filled in earlier, because
  // it covers the eggs, and the egg holds this signature.
  const auto sig = device.sign(zemk::phonebook_address_message(r));
  const qxd::Egg egg{0, base::Bytes(sig.begin(), sig.end())};
  const base::Bytes lists[] = {qxd::encode_egg_list({&egg, 1})};
  const base::Bytes eggs = zemk::encode_eggs_blob(lists);
  const auto digest = zemk::phonebook_eggs_digest(eggs);
  std::copy(digest.begin(), digest.end(), r.begin() + zemk::record_field::kAddressDigest);
  // Stored under the address derived from the same public key that the loop looks up; with another
  // key the lookup would not reach this record.
  service.store_phonebook(qorvat::network::phonebook_address(key), base::Bytes(r.begin(), r.end()), eggs);
  const auto endpoint = service.endpoint();
  for (auto _ : state) {
    auto got = runtime.block_on(qorvat::network::phonebook_get(endpoint, key));
    if (!got) state.SkipWithError("lookup failed");
    benchmark::DoNotOptimize(got);
  }
}
BENCHMARK(BM_PhonebookGetInProcess)->Unit(benchmark::kMicrosecond);

}  // namespace
