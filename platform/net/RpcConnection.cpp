/*
 * Carries numbered JSON requests, their replies and the server's pushes over one WebSocket at a
 * time, opening it on demand. Calls from the main thread are posted to the network thread, where a
 * message passes from Enqueue through queued_, which pacing may hold back, to outgoing_, and is
 * written from there one at a time. Incoming replies are matched by id to waiting_, whose entry
 * goes with whichever comes first: the reply, the deadline or the end of the connection. End is
 * the one way back to Idle, and generation_ tells handlers of an earlier transport that they are
 * out of date.
 */
#include "platform/net/RpcConnection.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket/error.hpp>

namespace tiravel::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
using nlohmann::json;

namespace {

std::string Describe(const beast::error_code& error) {
    return error.message();
}

// A reply's error object as the protocol gives it; anything unreadable counts as malformed.
RpcError ReadError(const json& error) {
    // Only the name is required; the other fields have defaults, so {"name":"X"} reads as code 0,
    // an empty message and null details.
    if (!error.is_object() || !error.contains("name") || !error["name"].is_string()) {
        return RpcError::From(ClientErrors::MalformedReply, "the server's error could not be read");
    }
    RpcError read;
    read.name = error["name"].get<std::string>();
    read.code = error.value("code", 0);
    read.message = error.value("message", std::string());
    read.details = error.value("details", json());
    return read;
}

}  // namespace

std::shared_ptr<RpcConnection> RpcConnection::Create(NetworkThread& thread, MainThreadDispatcher& dispatcher,
                                                     ClientSettings settings, std::string path, Owner owner,
                                                     Listener listener, SendPacing pacing) {
    // The object must be owned by a shared_ptr from the start, because the methods call
    // shared_from_this() to stay alive until their posted work and timers have run.
    return std::make_shared<RpcConnection>(thread, dispatcher, std::move(settings), std::move(path),
                                           std::move(owner), std::move(listener), pacing);
}

// The bucket starts full, so with a burst of 5 the first five paced messages leave without
// waiting.
RpcConnection::RpcConnection(NetworkThread& thread, MainThreadDispatcher& dispatcher, ClientSettings settings,
                             std::string path, Owner owner, Listener listener, SendPacing pacing)
    : thread_(thread),
      dispatcher_(dispatcher),
      settings_(std::move(settings)),
      path_(std::move(path)),
      owner_(std::move(owner)),
      listener_(std::move(listener)),
      pacing_(pacing),
      tokens_(pacing.burst),
      refilled_(std::chrono::steady_clock::now()),
      paceTimer_(thread.Context()) {}

void RpcConnection::Request(std::string_view op, json args, ReplyHandler onReply) {
    const std::uint64_t id = nextId_++;
    // The op is copied into a string because the caller's view may not outlive the call, while the
    // work runs later on another thread.
    asio::post(thread_.Context(), [self = shared_from_this(), id, op = std::string(op),
                                   args = std::move(args), onReply = std::move(onReply)]() mutable {
        self->Enqueue(id, std::move(op), std::move(args), std::move(onReply), false);
    });
}

void RpcConnection::Send(std::string_view op, json args) {
    const std::uint64_t id = nextId_++;
    asio::post(thread_.Context(),
               [self = shared_from_this(), id, op = std::string(op), args = std::move(args)]() mutable {
                   // Unlike Request, a Send does not open a connection. While one is still
                   // opening, the message is queued and leaves once it is open.
                   if (self->state_ == State::Idle) {
                       spdlog::debug("{}: {} dropped, not connected", self->path_, op);
                       return;
                   }
                   // Without a reply handler, Track sets no deadline and adds no waiting entry.
                   // With perSecond at 0 the message is not marked as paced, which Release relies
                   // on.
                   self->Enqueue(id, std::move(op), std::move(args), nullptr, self->pacing_.perSecond > 0);
               });
}

void RpcConnection::Close() {
    // Set before posting, so that work already on its way to the main thread is dropped by Deliver
    // when its turn comes. The network thread closes the transport later.
    closedByOwner_ = true;
    asio::post(thread_.Context(), [self = shared_from_this()] {
        self->End(RpcError::From(ClientErrors::ConnectionLost, "the connection was closed"), false);
    });
}

void RpcConnection::SetOpening(std::string op, json args) {
    asio::post(thread_.Context(),
               [self = shared_from_this(), op = std::move(op), args = std::move(args)]() mutable {
                   // Takes effect in the next OpenTransport; a connection already opening or open
                   // does not send it.
                   self->opening_ = Opening{std::move(op), std::move(args)};
               });
}

std::shared_ptr<const std::string> RpcConnection::Track(std::uint64_t id, std::string op, json args,
                                                        ReplyHandler onReply) {
    json request = {{"id", id}, {"op", op}};
    // Null arguments leave the key out altogether: id 7 with op "join" becomes
    // {"id":7,"op":"join"}.
    if (!args.is_null()) {
        request["args"] = std::move(args);
    }
    if (onReply) {
        auto deadline = std::make_unique<asio::steady_timer>(thread_.Context(), settings_.requestDeadline);
        deadline->async_wait([self = shared_from_this(), id](beast::error_code error) {
            // A cancelled or destroyed timer also runs this handler, with an error; only a
            // deadline that really passed may expire the request.
            if (!error) {
                self->Expire(id);
            }
        });
        waiting_.emplace(id, Waiting{std::move(op), std::move(onReply), std::move(deadline)});
    }
    return std::make_shared<const std::string>(request.dump());
}

void RpcConnection::Enqueue(std::uint64_t id, std::string op, json args, ReplyHandler onReply, bool paced) {
    // Track comes before any attempt to open, so that a connection that fails at once finds the
    // request in waiting_ and can fail it.
    queued_.push_back({Track(id, std::move(op), std::move(args), std::move(onReply)), paced});
    Release();
    if (state_ == State::Idle) {
        OpenTransport();
    } else if (state_ == State::Open) {
        WriteNext();
    }
}

void RpcConnection::RefillTokens() {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - refilled_).count();
    // Adds what the elapsed time earned, fractions included, and caps it at the burst. With
    // perSecond 10 and burst 5, 4 tokens after 0.25 s would be 6.5 and become 5.
    tokens_ = std::min(pacing_.burst, tokens_ + seconds * pacing_.perSecond);
    refilled_ = now;
}

void RpcConnection::Release() {
    if (pacing_.perSecond > 0) {
        RefillTokens();
    }
    while (!queued_.empty()) {
        // Only paced messages cost a token, but an unpaced one behind a paced one still waits,
        // since the loop stops at the front to keep the order.
        if (queued_.front().paced) {
            if (tokens_ < 1) {
                break;
            }
            tokens_ -= 1;
        }
        outgoing_.push_back(std::move(queued_.front().text));
        queued_.pop_front();
    }
    // One timer at a time is enough, as it calls Release again for whatever is left. With pacing
    // off nothing is marked as paced, so the queue is empty here and the division below never sees
    // a zero rate.
    if (queued_.empty() || paceTimerSet_) {
        return;
    }
    paceTimerSet_ = true;
    // The time until one whole token is there: with 0.4 tokens and 10 per second, 0.6 / 10 = 0.06
    // s.
    const auto wait = std::chrono::duration<double>((1 - tokens_) / pacing_.perSecond);
    paceTimer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait));
    paceTimer_.async_wait([self = shared_from_this()](beast::error_code error) {
        // Cleared on cancellation too, or no later Release could set the timer again.
        self->paceTimerSet_ = false;
        if (error) {
            return;
        }
        self->Release();
        self->WriteNext();
    });
}

void RpcConnection::OpenTransport() {
    if (!settings_.server.secure && !IsLoopbackHost(settings_.server.host)) {
        // ParseServerAddress refuses such an address already; settings made another way meet the same rule.
        End(RpcError::From(ClientErrors::ConnectionFailed,
                           "refused to send to " + settings_.server.ToString() +
                               ": ws:// is only for this machine, use wss://"),
            true);
        return;
    }
    state_ = State::Opening;
    ++generation_;
    if (opening_) {
        // Put ahead of requests already released to outgoing_, and outside queued_, so it costs no
        // token. The op and arguments are copied, not moved, because later connections send them
        // again.
        outgoing_.push_front(Track(nextId_++, opening_->op, opening_->args,
                                   [path = path_, op = opening_->op](const RpcReply& reply) {
                                       if (reply.error) {
                                           spdlog::warn("{}: {} on the new connection failed: {} ({})", path,
                                                        op, reply.error->name, reply.error->message);
                                       }
                                   }));
    }
    transport_ = WebSocketTransport::Make(thread_.Context(), settings_);
    // Requests keep their own deadlines; connecting gets longer, so that a request that waits for a
    // connection that never completes ends as timed out rather than as a failed connection.
    transport_->Open(path_, 2 * settings_.requestDeadline,
                     [self = shared_from_this(), transport = transport_,
                      generation = generation_](beast::error_code error) {
                         // End may have given up this attempt while its handler was in flight; a
                         // late result must not touch the state of a newer connection.
                         if (generation == self->generation_) {
                             self->OnOpened(error);
                         }
                     });
}

void RpcConnection::OnOpened(beast::error_code error) {
    if (error == beast::websocket::error::upgrade_declined) {
        // The server declines only an endpoint it does not serve; asking again would not change that.
        End(RpcError::From(ClientErrors::ServiceNotOffered,
                           settings_.server.ToString() + " does not offer " + path_),
            true);
        return;
    }
    if (error) {
        End(RpcError::From(ClientErrors::ConnectionFailed,
                           "cannot reach " + settings_.server.ToString() + path_ + ": " + Describe(error)),
            true);
        return;
    }
    state_ = State::Open;
    ReadNext();
    WriteNext();
}

void RpcConnection::WriteNext() {
    // Callers need not check anything first: a call during a write is harmless, because that
    // write's handler calls WriteNext again.
    if (writing_ || outgoing_.empty() || state_ != State::Open) {
        return;
    }
    writing_ = true;
    std::shared_ptr<const std::string> text = outgoing_.front();
    outgoing_.pop_front();
    transport_->Write(std::move(text), [self = shared_from_this(), transport = transport_,
                                        generation = generation_](beast::error_code error) {
        // Checked before writing_ is cleared, since the flag may by now belong to a write on a
        // newer transport.
        if (generation != self->generation_) {
            return;
        }
        self->writing_ = false;
        if (error) {
            self->End(RpcError::From(ClientErrors::ConnectionLost,
                                     "the connection to the server was lost: " + Describe(error)),
                      true);
            return;
        }
        self->WriteNext();
    });
}

void RpcConnection::ReadNext() {
    transport_->Read([self = shared_from_this(), transport = transport_, generation = generation_](
                         beast::error_code error, std::string text) {
        if (generation != self->generation_) {
            return;
        }
        if (error) {
            self->End(RpcError::From(ClientErrors::ConnectionLost,
                                     "the connection to the server was lost: " + Describe(error)),
                      true);
            return;
        }
        try {
            self->OnMessage(text);
        } catch (const json::exception& error) {
            spdlog::warn("{}: a message that does not follow the protocol was ignored: {}", self->path_,
                         error.what());
        }
        if (self->state_ == State::Open) {
            self->ReadNext();
        }
    });
}

void RpcConnection::OnMessage(const std::string& text) {
    // With exceptions off, unreadable text gives a discarded value, which is not an object, so the
    // check below covers it too.
    const json message = json::parse(text, nullptr, false);
    if (!message.is_object()) {
        spdlog::warn("{}: a message that is not a JSON object was ignored", path_);
        return;
    }
    if (message.contains("push") && message["push"].is_string()) {
        const std::string push = message["push"].get<std::string>();
        json data = message.value("data", json::object());
        Deliver([self = shared_from_this(), push, data = std::move(data)] {
            if (self->listener_.onPush) {
                self->listener_.onPush(push, data);
            }
        });
        return;
    }
    const auto id = message.find("id");
    // The parser stores non-negative integers as unsigned, so 7 is accepted while -7 and "7" are
    // not. Such a message cannot be matched to a request, and at most its error is logged.
    if (id == message.end() || !id->is_number_unsigned()) {
        if (message.contains("error")) {
            spdlog::warn("{}: the server refused a message: {}", path_, ReadError(message["error"]).message);
        }
        return;
    }
    RpcReply reply;
    if (message.contains("error")) {
        reply.error = ReadError(message["error"]);
    } else {
        // A reply without a result still counts as a success, with an empty object.
        reply.result = message.value("result", json::object());
    }
    Answer(id->get<std::uint64_t>(), std::move(reply));
}

void RpcConnection::Answer(std::uint64_t id, RpcReply reply) {
    const auto found = waiting_.find(id);
    // Reached for a refused Send, which has no entry, and for a reply that comes after its request
    // has timed out.
    if (found == waiting_.end()) {
        if (reply.error) {
            spdlog::warn("{}: refused: {} ({})", path_, reply.error->name, reply.error->message);
        }
        return;
    }
    ReplyHandler onReply = std::move(found->second.onReply);
    // Erasing destroys the deadline timer and makes sure the handler is called at most once, even
    // if a second reply has the same id.
    waiting_.erase(found);
    Deliver([onReply = std::move(onReply), reply = std::move(reply)] { onReply(reply); });
}

void RpcConnection::Expire(std::uint64_t id) {
    const auto found = waiting_.find(id);
    // The timer may have fired just before the reply was handled; its handler then still runs
    // without an error and finds the entry gone.
    if (found == waiting_.end()) {
        return;
    }
    const std::string message = "no answer to " + found->second.op + " from " + settings_.server.ToString() +
                                path_ + " within " + std::to_string(settings_.requestDeadline.count()) +
                                " ms";
    Answer(id, RpcReply{nullptr, RpcError::From(ClientErrors::RequestTimedOut, message)});
}

void RpcConnection::End(const RpcError& cause, bool report) {
    // Nothing to end. An Idle connection with waiting requests does go on: that is how the refusal
    // in OpenTransport reaches them.
    if (state_ == State::Idle && waiting_.empty()) {
        return;
    }
    const bool wasOpen = state_ == State::Open;
    state_ = State::Idle;
    // Makes the handlers in flight stale: if they captured 3, this makes it 4 and the next
    // OpenTransport 5, so they match neither.
    ++generation_;
    writing_ = false;
    outgoing_.clear();
    queued_.clear();
    paceTimer_.cancel();
    if (transport_) {
        // The handlers still in flight hold the transport until they have run.
        transport_->Close();
        transport_.reset();
    }
    std::map<std::uint64_t, Waiting> failed;
    // Emptied in one step before any handler is posted, so a deadline that fires later finds no
    // entry. The map is ordered by id, so failures are posted in that order, ahead of onClosed.
    failed.swap(waiting_);
    for (auto& [id, request] : failed) {
        request.deadline->cancel();
        RpcError error = cause;
        if (!wasOpen && cause.name == ClientErrors::ConnectionLost.name) {
            error = RpcError::From(ClientErrors::ConnectionFailed, cause.message);
        }
        Deliver([onReply = std::move(request.onReply), error = std::move(error)] {
            onReply({nullptr, error});
        });
    }
    if (report) {
        Deliver([self = shared_from_this(), cause] {
            if (self->listener_.onClosed) {
                self->listener_.onClosed(cause);
            }
        });
    }
}

void RpcConnection::Deliver(std::function<void()> work) {
    PostToMainThread(dispatcher_, owner_, [self = shared_from_this(), work = std::move(work)] {
        // Checked when the work runs, not when it is posted, because Close may be called in
        // between.
        if (!self->closedByOwner_) {
            work();
        }
    });
}

}  // namespace tiravel::net
