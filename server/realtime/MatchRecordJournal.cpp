/*
 * Groups the batches of many rooms into single commits on a worker. Submit queues a batch and its
 * callback under the mutex and posts a task only when none runs; that task takes all that has
 * gathered, writes it unlocked and repeats until nothing is left. Entry i of `submitted` belongs
 * to entry i of `waiting`.
 */
#include "server/realtime/MatchRecordJournal.h"

#include <boost/asio/post.hpp>

namespace tiravel::server {

std::shared_ptr<MatchRecordJournal> MatchRecordJournal::Create(MatchRecords& records, const Clock& clock,
                                                               boost::asio::any_io_executor workers) {
    return std::shared_ptr<MatchRecordJournal>(new MatchRecordJournal(records, clock, std::move(workers)));
}

MatchRecordJournal::MatchRecordJournal(MatchRecords& records, const Clock& clock,
                                       boost::asio::any_io_executor workers)
    : records(records), clock(clock), workers(std::move(workers)) {}

void MatchRecordJournal::Submit(MatchRecordBatch batch, Written written) {
    std::lock_guard lock(mutex);
    submitted.push_back(std::move(batch));
    waiting.push_back(std::move(written));
    if (!committing) {
        committing = true;
        boost::asio::post(workers, [self = shared_from_this()] { self->CommitWhileSubmitted(); });
    }
}

void MatchRecordJournal::CommitWhileSubmitted() {
    for (;;) {
        std::vector<MatchRecordBatch> batches;
        std::vector<Written> written;
        {
            std::lock_guard lock(mutex);
            if (submitted.empty()) {
                // Cleared under the lock that saw the queue empty: a Submit before it is picked up
                // here, one after it posts a new task.
                committing = false;
                return;
            }
            batches.swap(submitted);
            written.swap(waiting);
        }
        std::vector<std::optional<std::string>> failures;
        try {
            failures = records.Write(batches, clock.NowMilliseconds());
        } catch (const std::exception& error) {
            // An exception fails the whole group, each batch with the same text.
            failures.assign(batches.size(), std::string(error.what()));
        }
        for (std::size_t i = 0; i < written.size(); ++i) {
            written[i](std::move(failures[i]));
        }
    }
}

}  // namespace tiravel::server
