#pragma once
// Ideas and fix requests sent from this device: the list kept in the
// device-local setting "gripes.mine" (one document, statuses only in memory),
// sending one to the discovery service anonymously, reloading the list and
// asking the service what became of each; the answers come back on two
// channels the pump takes.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "qorvat/app/ideas/idea_record.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/ideas.hpp"

namespace qorvat::app {

struct AppState;

// Where the ideas operations go; none when the service cannot be reached.
using IdeasEndpoint = std::function<std::optional<service_client::ZemkEndpoint>()>;

struct IdeaFields {
  std::vector<IdeaRecord> my_ideas;  // newest first
  // The sends' and the status queries' answers, each channel made on first use and kept.
  std::optional<base::Receiver<zemk::IdeaResult>> idea_sent_rx;
  std::optional<base::Sender<zemk::IdeaResult>> idea_sent_tx;
  std::optional<base::Receiver<zemk::IdeaResult>> idea_status_rx;
  std::optional<base::Sender<zemk::IdeaResult>> idea_status_tx;
  // The service the program was given unless a test sets another.
  IdeasEndpoint ideas_endpoint;
};

// The "gripes.mine" document of `ideas` (id, kind, text and time per item),
// stamped with the clock's time.
base::Bytes encode_my_ideas(std::span<const IdeaRecord> ideas, base::Clock& clock);
// The items of a stored document with empty statuses; a damaged document or
// field reads as empty, a missing kind as "idea", a missing time as 0.
std::vector<IdeaRecord> decode_my_ideas(base::ByteView document);

// Sends the trimmed `typed` text as `kind` ("idea" or "fix"): a new item
// "sending" at the front of the list, stored, the send on a thread of its own
// and "Sending…" as the notice; true when it was taken, so the box that held it
// empties. "Type it first" without text.
bool send_idea(AppState& app, std::string_view kind, std::string_view typed);

// Reads the list again from "gripes.mine", keeping the statuses of items
// already known.
void load_my_ideas(AppState& app);

// Asks the service on a thread of its own for the status of every item.
void fetch_idea_status(AppState& app);

// The pump's intake of both channels: a send becomes "received" or "not sent",
// a status reply updates its item. Whether anything came.
bool take_idea_results(AppState& app);

}  // namespace qorvat::app
