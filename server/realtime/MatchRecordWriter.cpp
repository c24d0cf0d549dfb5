/*
 * Carries the parts of one match's record to the journal in order, one batch at a time. HandOver
 * queues a part in `waiting`; when nothing is in flight, CommitWaiting moves the queue to
 * `inFlight` and WriteInFlight builds a batch from it. The journal's answer comes back to the
 * room's loop, where InFlightWritten runs the callbacks or sets the retry timer. The state has no
 * lock, since only that loop touches it.
 */
#include "server/realtime/MatchRecordWriter.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <stdexcept>

namespace tiravel::server {

namespace net = boost::asio;

namespace {

// The pauses between attempts double from 50 ms to 3200 ms, then stay at 5000 ms.
constexpr std::chrono::milliseconds kFirstRetryPause{50};
constexpr std::chrono::milliseconds kLongestRetryPause{5000};

}  // namespace

std::shared_ptr<MatchRecordWriter> MatchRecordWriter::Create(std::shared_ptr<MatchRecordJournal> journal,
                                                             std::string matchId, std::int64_t lastNumber,
                                                             net::any_io_executor roomLoop) {
    return std::shared_ptr<MatchRecordWriter>(
        new MatchRecordWriter(std::move(journal), std::move(matchId), lastNumber, std::move(roomLoop)));
}

MatchRecordWriter::MatchRecordWriter(std::shared_ptr<MatchRecordJournal> journal, std::string matchId,
                                     std::int64_t lastNumber, net::any_io_executor roomLoop)
    : journal(std::move(journal)),
      matchId(std::move(matchId)),
      roomLoop(roomLoop),
      retryTimer(std::move(roomLoop)),
      lastNumber(lastNumber) {}

void MatchRecordWriter::Open(MatchOpening opening, Committed committed) {
    HandOver(Part{std::move(opening), std::nullopt, std::nullopt, std::nullopt, std::move(committed)});
}

std::int64_t MatchRecordWriter::Append(int code, wire::EventContent content, int sender,
                                       Committed committed) {
    // The number is fixed here and kept through retries.
    MatchRecordEvent event{++lastNumber, code, std::move(content), sender};
    HandOver(Part{std::nullopt, std::move(event), std::nullopt, std::nullopt, std::move(committed)});
    return lastNumber;
}

void MatchRecordWriter::Note(MatchRecordInput input) {
    input.afterNumber = lastNumber;
    HandOver(Part{std::nullopt, std::nullopt, std::nullopt, std::move(input), nullptr});
}

void MatchRecordWriter::Close(std::string result, Committed committed) {
    HandOver(Part{std::nullopt, std::nullopt, std::move(result), std::nullopt, std::move(committed)});
}

// The part is empty but for its callback, so it adds no row. It goes round HandOver and therefore
// works after Close too.
void MatchRecordWriter::AfterCommitted(Committed then) {
    // Behind the last part handed over, in the batch that carries it.
    Part last{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(then)};
    if (!waiting.empty()) {
        waiting.push_back(std::move(last));
    } else if (!inFlight.empty()) {
        inFlight.push_back(std::move(last));
    } else {
        last.committed();
    }
}

void MatchRecordWriter::HandOver(Part part) {
    if (closed) {
        throw std::logic_error("the record of match " + matchId + " is closed");
    }
    closed = part.result.has_value();
    waiting.push_back(std::move(part));
    if (inFlight.empty()) {
        CommitWaiting();
    }
}

void MatchRecordWriter::CommitWaiting() {
    // `inFlight` is empty at both calls, so the swap leaves `waiting` empty.
    inFlight.swap(waiting);
    retryPause = kFirstRetryPause;
    WriteInFlight();
}

void MatchRecordWriter::WriteInFlight() {
    // Built anew for each attempt by copying: the parts stay in `inFlight`, because a failed write
    // needs them again.
    MatchRecordBatch batch{matchId, std::nullopt, {}, std::nullopt};
    for (const Part& part : inFlight) {
        if (part.opening) {
            batch.opening = part.opening;
        }
        if (part.event) {
            batch.events.push_back(*part.event);
        }
        if (part.result) {
            batch.result = part.result;
        }
        if (part.input) {
            batch.inputs.push_back(*part.input);
        }
    }
    journal->Submit(std::move(batch), [self = shared_from_this()](std::optional<std::string> failure) {
        // The journal answers on a worker thread, so the result is posted to the room's loop
        // before it touches any state. The captured pointer keeps the writer alive until then.
        net::post(self->roomLoop, [self, failure = std::move(failure)] { self->InFlightWritten(failure); });
    });
}

void MatchRecordWriter::InFlightWritten(const std::optional<std::string>& failure) {
    if (!failure) {
        // Taken out first, so that `inFlight` is free for the next batch and a callback may hand
        // over new parts.
        std::vector<Part> committed = std::exchange(inFlight, {});
        // The room's next batch goes out before the callbacks run, so that it is written while the room
        // sends.
        if (!waiting.empty()) {
            CommitWaiting();
        }
        RunCallbacks(std::move(committed));
        return;
    }
    spdlog::warn("the record of match {} was not written ({}); trying again in {} ms", matchId, *failure,
                 std::chrono::duration_cast<std::chrono::milliseconds>(retryPause).count());
    retryTimer.expires_after(retryPause);
    retryPause = std::min<std::chrono::steady_clock::duration>(retryPause * 2, kLongestRetryPause);
    // `inFlight` stays filled during the pause, so new parts gather in `waiting` and cannot
    // overtake the failed batch. A cancelled timer reports an error and tries nothing more.
    retryTimer.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        if (!error) {
            self->WriteInFlight();
        }
    });
}

void MatchRecordWriter::RunCallbacks(std::vector<Part> committed) {
    for (Part& part : committed) {
        // A part from Note has no callback.
        if (part.committed) {
            part.committed();
        }
    }
}

}  // namespace tiravel::server
