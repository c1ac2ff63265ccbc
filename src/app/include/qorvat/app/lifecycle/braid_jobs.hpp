#pragma once
// Posting the chain encryption and decryption jobs to the "qorvat-braid"
// worker, with the application state's event wake as their wake.

#include <memory>

#include "qorvat/crypto/braid/chain_jobs.hpp"
#include "qorvat/app/jobs/job_worker.hpp"

namespace qorvat::app {

// Posts the job; false when the worker has ended (the job is dropped).
bool post_braid_job(qorvat::app::JobWorker& worker, crypto::ChainEncryptJob job);
bool post_braid_job(qorvat::app::JobWorker& worker, crypto::ChainDecryptJob job);

}  // namespace qorvat::app
