/*
 * Defaults the channel bundle's constructor and destructor out of line, here.
 */
#include "qorvat/app/state/network_state.hpp"

namespace qorvat::app {

WorkerChannels::WorkerChannels() = default;
WorkerChannels::~WorkerChannels() = default;

}  // namespace qorvat::app
