#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/realtime/MatchRecordJournal.h"

namespace tiravel::server {

// Writes one refereed match's record as the room plays it. Whatever is handed over while none of the
// room's batches is being committed goes to the journal at once; whatever comes meanwhile waits and goes
// as the room's next batch. Each part's callback runs on the room's loop once its row is committed, in the
// order the parts were handed over, so the room sends nothing the record lacks. A batch that fails is
// tried again, with a growing pause, until it holds: the room's events wait meanwhile rather than go out
// unrecorded. Every call is made on the room's loop.
class MatchRecordWriter : public std::enable_shared_from_this<MatchRecordWriter> {
  public:
    using Committed = std::function<void()>;

    // `lastNumber`: the number of the last event the record holds (0 for a match that starts now).
    static std::shared_ptr<MatchRecordWriter> Create(std::shared_ptr<MatchRecordJournal> journal,
                                                     std::string matchId, std::int64_t lastNumber,
                                                     boost::asio::any_io_executor roomLoop);

    // The record's first part: nothing is written before it.
    void Open(MatchOpening opening, Committed committed);
    // Numbers the event (from 1, after the last one) and returns its number.
    std::int64_t Append(int code, wire::EventContent content, int sender, Committed committed);
    // An input the referee took after the events appended so far (see MatchRecordInput, whose
    // `afterNumber` this sets): it goes with them, so the record never holds an event without it.
    void Note(MatchRecordInput input);
    // The record's last part: nothing may be appended after it.
    void Close(std::string result, Committed committed);
    // Runs `then` once everything handed over before it is committed: at once when nothing waits.
    void AfterCommitted(Committed then);
    // The result is handed over: the record takes nothing more.
    bool Closed() const { return closed; }

  private:
    struct Part {
        std::optional<MatchOpening> opening;
        std::optional<MatchRecordEvent> event;
        std::optional<std::string> result;
        std::optional<MatchRecordInput> input;
        Committed committed;
    };

    MatchRecordWriter(std::shared_ptr<MatchRecordJournal> journal, std::string matchId,
                      std::int64_t lastNumber, boost::asio::any_io_executor roomLoop);
    void HandOver(Part part);
    void CommitWaiting();
    void WriteInFlight();
    void InFlightWritten(const std::optional<std::string>& failure);
    void RunCallbacks(std::vector<Part> committed);

    const std::shared_ptr<MatchRecordJournal> journal;
    const std::string matchId;
    const boost::asio::any_io_executor roomLoop;
    boost::asio::steady_timer retryTimer;
    std::int64_t lastNumber;
    bool closed = false;
    std::vector<Part> waiting;   // handed over while a batch was being committed
    std::vector<Part> inFlight;  // the batch being committed
    std::chrono::steady_clock::duration retryPause{};
};

}  // namespace tiravel::server
