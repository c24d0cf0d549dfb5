#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/Clock.h"
#include "server/MatchRecords.h"

namespace tiravel::server {

// Where every room's record batches meet on their way to the database: one commit at a time, each
// carrying every batch handed over while the one before it ran. A commit costs the database about as much
// for one row as for a hundred, so the wait an event sees stays near one commit however many rooms play,
// and the journal holds one blocking worker, not one per room. Thread-safe.
class MatchRecordJournal : public std::enable_shared_from_this<MatchRecordJournal> {
  public:
    // Nothing when the batch is committed, else why it was not.
    using Written = std::function<void(std::optional<std::string> failure)>;

    // `workers` runs the blocking commits; `clock` stamps the record.
    static std::shared_ptr<MatchRecordJournal> Create(MatchRecords& records, const Clock& clock,
                                                      boost::asio::any_io_executor workers);

    // Writes the batch with the next commit; `written` runs on a worker thread once it is over.
    void Submit(MatchRecordBatch batch, Written written);

  private:
    MatchRecordJournal(MatchRecords& records, const Clock& clock, boost::asio::any_io_executor workers);
    void CommitWhileSubmitted();

    MatchRecords& records;
    const Clock& clock;
    const boost::asio::any_io_executor workers;
    std::mutex mutex;
    std::vector<MatchRecordBatch> submitted;  // under `mutex`, like the two below
    std::vector<Written> waiting;
    bool committing = false;
};

}  // namespace tiravel::server
