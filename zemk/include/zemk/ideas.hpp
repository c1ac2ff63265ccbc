#pragma once
// Ideas (feedback notes) sent to the discovery service and asked after later:
// "gripe_put" submits one, "gripe_get" asks for the status of one by its id.
// Both block the calling worker (30 s per request on a client made for the
// call) and report every idea's outcome as one message on the caller's
// channel, then release the sender so the caller can tell nothing more comes.

#include <string>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/fleet_op.hpp"

namespace zemk {

struct IdeaStatus {
  Key32 id{};
  std::string state;
  std::string note;
  std::string version;
  friend bool operator==(const IdeaStatus&, const IdeaStatus&) = default;
};

// One idea's outcome: sent (put), its status (get), or the Display text of the
// error that ended its request.
struct IdeaResult {
  struct Sent {
    friend bool operator==(const Sent&, const Sent&) = default;
  };
  Key32 id{};
  std::variant<Sent, IdeaStatus, std::string> outcome;
  friend bool operator==(const IdeaResult&, const IdeaResult&) = default;
};

// Submits the idea; the ack must name the id that was sent ("gripe_put: ack
// names a different id").
void zemk_gripe_put(base::Sender<IdeaResult> results, const service_client::ZemkEndpoint& endpoint, const Key32& id,
                    const Key32& nonce, std::string_view kind, base::ByteView text);

// Asks after each id in order; one id's failure does not stop the others. The
// ack's state, note and version are texts, or wrapped bytes read as UTF-8 with
// ill-formed sequences replaced.
void zemk_gripe_get(base::Sender<IdeaResult> results, const service_client::ZemkEndpoint& endpoint,
                    const std::vector<Key32>& ids);

}  // namespace zemk
