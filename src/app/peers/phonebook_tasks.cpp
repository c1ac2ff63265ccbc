#include "qorvat/app/peers/phonebook_tasks.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/zemk/phonebook_client/seed_tasks.hpp"
#include "qorvat/app/peers/address_push.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app::peers {
namespace {

// Starts the task made for the program's phonebook environment on the
// clients' runtime; nothing without clients. The task holds no reference to
// them: a runtime thread must never be the one to end its runtime, and the
// runtime drops its tasks when the clients go.
void start_detached(const std::shared_ptr<services::Services>& services,
                    const std::function<boost::asio::awaitable<void>(network::PhonebookEnv)>& make) {
  auto clients = services->service_clients();
  if (!clients) return;
  network::PhonebookEnv env{clients->endpoint([] { return network::process_time_base().now_ticks(); }),
                            &clients->process_runtime(), &services->clock()};
  boost::asio::co_spawn(clients->process_runtime().executor(), make(std::move(env)),
                        boost::asio::detached);
}

}  // namespace

void fill_phonebook_seams(AppState& app) {
  PhonebookSeams& seams = app.phonebook_seams;
  if (!seams.registry_task) {
    seams.registry_task = [services = app.services](IdentitySnapshot identity, Key32 handle_hash,
                                                    std::vector<Key32> members) {
      start_detached(services, [&](network::PhonebookEnv env) {
        return network::phonebook_registry_task(std::move(env), std::move(members), identity.keys, handle_hash);
      });
    };
  }
  if (!seams.seed_publish_task) {
    seams.seed_publish_task = [services = app.services](IdentitySnapshot identity, network::SocketAddr address,
                                                        Key32 handle_hash, std::optional<network::IpAddr> lan) {
      start_detached(services, [&](network::PhonebookEnv env) {
        return network::phonebook_seed_publish_task(std::move(env), identity.keys, address, handle_hash, lan);
      });
    };
  }
  if (!seams.seed_lookup_task) {
    seams.seed_lookup_task = [services = app.services](std::vector<network::SeedLookupJob> jobs,
                                                       base::Sender<std::vector<network::PhonebookEntry>> reply) {
      start_detached(services, [&](network::PhonebookEnv env) {
        return network::phonebook_seed_lookup_task(std::move(env), std::move(jobs), std::move(reply));
      });
    };
  }
  if (!seams.address_push) seams.address_push = push_our_address;
}

void spawn_phonebook_registry(AppState& app, const Key32& handle_hash, std::vector<Key32> members) {
  std::optional<IdentitySnapshot> identity = snapshot_identity(app);
  if (!identity || !app.phonebook_seams.registry_task) return;
  app.phonebook_seams.registry_task(std::move(*identity), handle_hash, std::move(members));
}

void spawn_phonebook_seed_publish(AppState& app, const network::SocketAddr& address, const Key32& handle_hash,
                                  std::optional<network::IpAddr> lan) {
  std::optional<IdentitySnapshot> identity = snapshot_identity(app);
  if (!identity || !app.phonebook_seams.seed_publish_task) return;
  app.phonebook_seams.seed_publish_task(std::move(*identity), address, handle_hash, lan);
}

void push_address_to_phonebook(AppState& app, std::vector<Key32> devices) {
  if (devices.empty() || !app.phonebook_seams.address_push) return;
  app.phonebook_seams.address_push(app, std::move(devices));
}

}  // namespace qorvat::app::peers
