/*
 * Hands phonebook work to the seams installed on the app, and does nothing when the needed seam is
 * empty. The two spawn functions also need an identity snapshot, which they move into the task.
 */
#include "qorvat/ui/qorvat_app/peers/phonebook_tasks.hpp"

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui::peers {

void spawn_phonebook_registry(QorvatApp& app, const Key32& handle_hash, std::vector<Key32> members) {
  std::optional<IdentitySnapshot> identity = snapshot_identity(app);
  if (!identity || !app.phonebook_seams.registry_task) return;
  app.phonebook_seams.registry_task(std::move(*identity), handle_hash, std::move(members));
}

void spawn_phonebook_seed_publish(QorvatApp& app, const network::SocketAddr& address, const Key32& handle_hash,
                                  std::optional<network::IpAddr> lan) {
  std::optional<IdentitySnapshot> identity = snapshot_identity(app);
  if (!identity || !app.phonebook_seams.seed_publish_task) return;
  app.phonebook_seams.seed_publish_task(std::move(*identity), address, handle_hash, lan);
}

// An empty list returns early, so the seam is called with at least one device. Unlike the spawns,
// it receives the app itself.
void push_address_to_phonebook(QorvatApp& app, std::vector<Key32> devices) {
  if (devices.empty() || !app.phonebook_seams.address_push) return;
  app.phonebook_seams.address_push(app, std::move(devices));
}

}  // namespace qorvat::ui::peers
