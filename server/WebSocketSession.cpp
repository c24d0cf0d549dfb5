#include "server/WebSocketSession.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <cstring>

#include "server/EventLoops.h"
#include "server/Metrics.h"

namespace tiravel::server {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;

namespace {

constexpr std::chrono::seconds kHandshakeTimeout{30};
// How long a peer has to answer our close frame before the connection is simply dropped.
constexpr std::chrono::seconds kCloseGrace{5};
// Every thread reads into one buffer of its own; a connection keeps only a frame's unread tail.
constexpr std::size_t kReadBufferBytes = 64 * 1024;
// Frames gathered into one write at most; more wait for the next write.
constexpr std::size_t kMostFramesPerWrite = 256;
// Close codes (RFC 6455, 7.4.1).
constexpr std::uint16_t kCloseGoingAway = 1001;
constexpr std::uint16_t kCloseProtocolError = 1002;
constexpr std::uint16_t kCloseInvalidPayload = 1007;
constexpr std::uint16_t kClosePolicyViolation = 1008;
constexpr std::uint16_t kCloseMessageTooBig = 1009;
constexpr std::size_t kMaxControlPayload = 125;
// The longest a silent peer is given to answer our ping before its idle timeout ends: a slow mobile link
// answers within a second or two.
constexpr std::chrono::seconds kPongAllowance{3};

// Whether `text` is well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
    const auto* at = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* end = at + text.size();
    while (at < end) {
        const std::uint8_t lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t low = 0;
        std::uint32_t code = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, low = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, low = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, low = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - at) < length) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if ((at[i] & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (at[i] & 0x3F);
        }
        if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        at += length;
    }
    return true;
}

const SharedText& EmptyText() {
    static const SharedText empty = std::make_shared<const std::string>();
    return empty;
}

net::io_context& ContextOf(const net::any_io_executor& executor) {
    const auto* context = executor.target<net::io_context::executor_type>();
    if (context == nullptr) {
        throw std::logic_error("a WebSocket connection lives on an io_context's loop");
    }
    return context->context();
}

// The connections of this thread's loop with something to write once its current handler is done.
thread_local std::vector<std::shared_ptr<WebSocketSession>> pendingWrites;

}  // namespace

std::optional<PlainRequest> ReadPlainRequest(std::string_view text) {
    constexpr std::string_view kIdKey = R"({"id":)";
    constexpr std::string_view kOpKey = R"(,"op":")";
    constexpr std::string_view kArgsKey = R"(,"args":)";
    // The largest id a client may use (2^53-1) has 16 digits.
    constexpr std::uint64_t kLargestId = (std::uint64_t{1} << 53) - 1;
    constexpr std::size_t kMostIdDigits = 16;
    if (!text.starts_with(kIdKey) || !text.ends_with('}')) {
        return std::nullopt;
    }
    std::size_t at = kIdKey.size();
    const std::size_t digitsFrom = at;
    PlainRequest request;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - digitsFrom < kMostIdDigits) {
        request.id = request.id * 10 + static_cast<std::uint64_t>(text[at++] - '0');
    }
    const std::size_t digits = at - digitsFrom;
    if (digits == 0 || (digits > 1 && text[digitsFrom] == '0') || request.id > kLargestId ||
        text.substr(at, kOpKey.size()) != kOpKey) {
        return std::nullopt;
    }
    at += kOpKey.size();
    const std::size_t opEnd = text.find_first_of("\"\\", at);
    if (opEnd == std::string_view::npos || text[opEnd] != '"' || opEnd == at) {
        return std::nullopt;
    }
    request.op = text.substr(at, opEnd - at);
    at = opEnd + 1;
    if (at == text.size() - 1) {
        return request;
    }
    if (text.substr(at, kArgsKey.size()) != kArgsKey) {
        return std::nullopt;
    }
    request.args = text.substr(at + kArgsKey.size(), text.size() - 1 - at - kArgsKey.size());
    if (!request.args.starts_with('{') || !request.args.ends_with('}')) {
        return std::nullopt;
    }
    return request;
}

namespace {

// Takes a request from the connection's allowance; a refusal is answered.
bool Admit(const std::shared_ptr<Session>& session, std::uint64_t id, RequestRateLimiter& allowance,
           const ServerLimits& limits) {
    if (allowance.TryTake()) {
        return true;
    }
    Metrics().errors.For(ErrorName(ErrorCode::TooManyRequests)).Add();
    session->ReplyError(id, ServiceError(ErrorCode::TooManyRequests, "too many requests on this connection",
                                         {{"requestsPerSecond", limits.requestsPerSecond}}));
    return false;
}

// Has `serve` handle request `id`; a failure is answered with an error reply.
template <typename Work>
void Serve(const std::shared_ptr<Session>& session, std::uint64_t id, Work&& work) {
    try {
        work();
    } catch (const ServiceError& error) {
        Metrics().errors.For(ErrorName(error.Code())).Add();
        session->ReplyError(id, error);
    } catch (const std::exception& error) {
        Metrics().errors.For(ErrorName(ErrorCode::InternalError)).Add();
        spdlog::error("{} request {} on connection {} failed: {}", session->Endpoint(), id,
                      session->ConnectionId(), error.what());
        session->ReplyError(id, ServiceError(ErrorCode::InternalError, "internal server error"));
    }
}

}  // namespace

void HandleRequestMessage(const std::shared_ptr<Session>& session, std::string_view text, Service& service,
                          RequestRateLimiter& allowance, const ServerLimits& limits) {
    if (const std::optional<PlainRequest> plain = ReadPlainRequest(text)) {
        bool taken = true;  // a throw means the service had taken it
        Serve(session, plain->id, [&] {
            taken = service.OnPlainRequest(session, *plain,
                                           [&] { return Admit(session, plain->id, allowance, limits); });
        });
        if (taken) {
            return;
        }
    }
    Request request;
    try {
        request = MessageCodec::DecodeRequest(text);
    } catch (const DecodeError& error) {
        session->ReplyError(error.RequestId(), error);
        return;
    }
    const std::uint64_t id = request.id;
    if (Admit(session, id, allowance, limits)) {
        Serve(session, id, [&] { service.OnRequest(session, std::move(request)); });
    }
}

WebSocketSession::WebSocketSession(beast::tcp_stream stream, std::string endpoint, std::string peerAddress,
                                   Service& service, const ServerLimits& limits, SessionTracker& tracker,
                                   HeartbeatWheel& heartbeats)
    : loop(&ContextOf(stream.get_executor())),
      socket(Loop()),
      endpoint(std::move(endpoint)),
      service(service),
      limits(limits),
      tracker(tracker),
      heartbeats(&heartbeats),
      connectionId(tracker.NextConnectionId()),
      peerAddress(std::move(peerAddress)),
      rateLimiter(limits.requestsPerSecond, limits.requestBurst),
      idleTimeout(limits.idleTimeout) {
    handshake = std::make_unique<websocket::stream<beast::tcp_stream>>(std::move(stream));
}

void WebSocketSession::Start(HttpRequest upgrade) {
    beast::get_lowest_layer(*handshake).expires_never();
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = kHandshakeTimeout;
    timeout.idle_timeout = websocket::stream_base::none();
    timeout.keep_alive_pings = false;
    handshake->set_option(timeout);
    handshake->set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
        response.set(beast::http::field::server, "tiravel-server");
    }));
    handshake->async_accept(upgrade,
                            beast::bind_front_handler(&WebSocketSession::OnAccept, shared_from_this()));
}

template <typename Work>
void WebSocketSession::Dispatch(Work&& work) {
    if (OnLoop()) {
        work();
    } else {
        Post(std::forward<Work>(work));
    }
}

template <typename Work>
void WebSocketSession::Post(Work&& work) {
    net::post(Loop(), [self = shared_from_this(), work = std::forward<Work>(work)]() mutable {
        self->Dispatch(std::move(work));
    });
}

void WebSocketSession::SetIdleTimeout(std::chrono::seconds timeout) {
    Dispatch([self = shared_from_this(), timeout] {
        self->idleTimeout = timeout;
        if (self->opened && !self->finished && !self->closeScheduled) {
            self->ScheduleHeartbeat(HeartbeatWheel::kTick);  // the check works out when the next one is due
        }
    });
}

void WebSocketSession::OnAccept(beast::error_code error) {
    socket = handshake->next_layer().release_socket();
    handshake.reset();
    if (error) {
        spdlog::debug("WebSocket handshake from {} failed: {}", peerAddress, error.message());
        CloseSocket();
        return;
    }
    beast::error_code ignored;
    socket.non_blocking(true, ignored);
    opened = true;
    lastHeard = Clock::now();
    tracker.Add(shared_from_this());
    spdlog::debug("connection {} from {} opened {}", connectionId, peerAddress, endpoint);
    service.OnOpen(shared_from_this());
    ScheduleHeartbeat(PingDelay());
    ReadNext();
}

// Once the handler running now is done (it may be this connection's read, with more frames to go), the
// socket goes from one epoll set to the other as it is (its descriptor stays open), its queue and state
// with it. Its wait for data ends with the old loop (the handler sees the loop has changed and leaves the
// connection alone); the heartbeat is the new loop's. What was posted to the old loop for this connection
// is sent on from there (Post), so messages from other threads that cross the move may swap places; a
// realtime connection moves when it enters a room, when nothing but lobby listings comes to it that way.
void WebSocketSession::MoveTo(const net::any_io_executor& target, std::function<void()> then) {
    Post([self = shared_from_this(), target, then = std::move(then)]() mutable {
        self->MoveNow(target, std::move(then));
    });
}

void WebSocketSession::MoveNow(const net::any_io_executor& target, std::function<void()> then) {
    EventLoop* to = EventLoop::Of(target);
    if (to == nullptr || &to->Context() == &Loop() || !opened || finished || socketClosed ||
        !inFlight.empty()) {
        Post(std::move(then));
        return;
    }
    boost::system::error_code error;
    const net::ip::tcp protocol = socket.local_endpoint(error).protocol();
    if (error) {
        Post(std::move(then));
        return;
    }
    HeartbeatWheel::Forget(*this);
    heartbeats = &to->Heartbeats();
    const auto handle = socket.release(error);
    loop.store(&to->Context(), std::memory_order_release);
    if (error) {
        socketClosed = true;  // the read side notices nothing more: the heartbeat ends it on the new loop
    }
    net::post(to->Context(), [self = shared_from_this(), handle, protocol, then = std::move(then)] {
        self->Arrive(handle, protocol);
        then();
    });
}

void WebSocketSession::Arrive(net::ip::tcp::socket::native_handle_type handle, net::ip::tcp protocol) {
    boost::system::error_code error;
    socket = net::ip::tcp::socket(Loop());
    if (!socketClosed) {
        socket.assign(protocol, handle, error);
    }
    if (socketClosed || error) {
        if (error) {
            ::close(handle);
        }
        socketClosed = false;
        CloseSocket();
        Finish();
        return;
    }
    socket.non_blocking(true, error);
    ScheduleHeartbeat(HeartbeatWheel::kTick);  // the check works out when the next one is due
    if (!queued.empty() && !writerActive) {
        writerActive = true;
        WriteSoon();
    }
    // The read that was under way on the old loop goes on here (ReadNext).
}

// ---- reading

// An asynchronous read into the connection's few bytes of its own, which hold a relayed event's frame
// whole; only when they fill up is the rest read at once into the thread's buffer (OnReadable). The
// reactor tries the socket first and only then waits for its edge, which is armed once for the socket's
// life: a wait for readability instead would re-arm the registration (an epoll_ctl) for every read. What
// one read left behind is found by the next one's try, which completes at the loop's next turn, after
// the other connections had theirs. The read under way when the connection moves ends on the old loop,
// which hands what it got (or the reading itself) over to the new one.
void WebSocketSession::ReadNext() {
    socket.async_receive(net::buffer(firstBytes), [self = shared_from_this(), readingOn = &Loop()](
                                                      beast::error_code error, std::size_t got) {
        if (&self->Loop() == readingOn) {
            self->OnReadable(error, got);
        } else {
            self->Post([self, error, got] {
                if (error == net::error::operation_aborted) {
                    self->ReadNext();
                } else {
                    self->OnReadable(error, got);
                }
            });
        }
    });
}

void WebSocketSession::OnReadable(beast::error_code error, std::size_t got) {
    if (error || socketClosed) {
        Finish();
        return;
    }
    char* data = firstBytes.data();
    std::size_t bytes = got;
    if (got == firstBytes.size()) {
        // There may be more: it follows in the thread's buffer.
        thread_local std::array<char, kReadBufferBytes> buffer;
        std::memcpy(buffer.data(), firstBytes.data(), got);
        bytes += socket.read_some(net::buffer(buffer.data() + got, buffer.size() - got), error);
        data = buffer.data();
        if (error == net::error::would_block || error == net::error::try_again) {
            error = {};
        }
    }
    if (error) {
        if (error != net::error::eof) {
            spdlog::debug("connection {} read ended: {}", connectionId, error.message());
        }
        Finish();
        return;
    }
    lastHeard = Clock::now();
    if (std::exchange(pingSent, false) && !closeScheduled) {
        // The answer (or anything else) came: the next ping is due a whole interval from now, and the check
        // that would have dropped the peer goes.
        ScheduleHeartbeat(PingDelay());
    }
    if (closeReceived) {
        // Nothing after a close frame counts.
    } else if (unparsed.empty()) {
        const std::size_t used = ParseFrames(data, bytes);
        unparsed.assign(data + used, bytes - used);
    } else {
        unparsed.append(data, bytes);
        const std::size_t used = ParseFrames(unparsed.data(), unparsed.size());
        unparsed.erase(0, used);
    }
    if (unparsed.empty()) {
        std::string().swap(unparsed);  // an idle connection keeps no buffer
    }
    if (socketClosed) {
        Finish();
    } else {
        ReadNext();
    }
}

// Client frames: FIN, no reserved bits, masked, lengths in 7, 16 or 64 bits (RFC 6455, 5.2).
std::size_t WebSocketSession::ParseFrames(char* data, std::size_t size) {
    std::size_t at = 0;
    while (!socketClosed && size - at >= 2) {
        const auto* bytes = reinterpret_cast<std::uint8_t*>(data + at);
        const bool fin = (bytes[0] & 0x80) != 0;
        const auto opcode = static_cast<Opcode>(bytes[0] & 0x0F);
        std::size_t header = 2;
        std::uint64_t length = bytes[1] & 0x7F;
        if ((bytes[0] & 0x70) != 0 || (bytes[1] & 0x80) == 0) {
            QueueClose(kCloseProtocolError, "client frames are masked and use no extensions");
            return size;
        }
        if (length == 126) {
            header = 4;
        } else if (length == 127) {
            header = 10;
        }
        if (size - at < header + 4) {
            break;
        }
        if (header == 4) {
            length = (std::uint64_t{bytes[2]} << 8) | bytes[3];
        } else if (header == 10) {
            length = 0;
            for (int i = 2; i < 10; ++i) {
                length = (length << 8) | bytes[i];
            }
        }
        if (length + message.size() > limits.maxMessageBytes) {
            QueueClose(kCloseMessageTooBig, "message too big");
            return size;
        }
        if (size - at < header + 4 + length) {
            break;
        }
        const std::uint8_t* mask = bytes + header;
        char* payload = data + at + header + 4;
        for (std::uint64_t i = 0; i < length; ++i) {
            payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
        }
        at += header + 4 + length;
        if (!HandleFrame(fin, opcode, std::string_view(payload, length))) {
            return size;
        }
    }
    return at;
}

// False when the connection is ending and nothing more is read.
bool WebSocketSession::HandleFrame(bool fin, Opcode opcode, std::string_view payload) {
    switch (opcode) {
        case Opcode::Text:
        case Opcode::Binary:
            if (messageOpcode) {
                QueueClose(kCloseProtocolError, "a new message inside a fragmented one");
                return false;
            }
            if (fin) {
                if (opcode == Opcode::Text) {
                    if (!IsUtf8(payload)) {
                        QueueClose(kCloseInvalidPayload, "text that is not UTF-8");
                        return false;
                    }
                    HandleMessage(payload);
                } else {
                    ReplyError(std::nullopt,
                               ServiceError(ErrorCode::MalformedMessage, "messages must be text frames"));
                }
                return true;
            }
            messageOpcode = opcode;
            message.assign(payload);
            return true;
        case Opcode::Continuation:
            if (!messageOpcode) {
                QueueClose(kCloseProtocolError, "a continuation without a message");
                return false;
            }
            message.append(payload);
            if (fin) {
                const Opcode whole = *std::exchange(messageOpcode, std::nullopt);
                std::string text = std::exchange(message, std::string());
                return HandleFrame(true, whole, text);
            }
            return true;
        case Opcode::Close:
            HandleClose(payload);
            return false;
        case Opcode::Ping:
            if (!fin || payload.size() > kMaxControlPayload) {
                QueueClose(kCloseProtocolError, "control frames are short and whole");
                return false;
            }
            Enqueue(Opcode::Pong,
                    payload.empty() ? EmptyText() : std::make_shared<const std::string>(payload));
            return true;
        case Opcode::Pong:
            return true;
    }
    QueueClose(kCloseProtocolError, "unknown opcode");
    return false;
}

void WebSocketSession::HandleMessage(std::string_view text) {
    if (closeQueued) {
        return;
    }
    HandleRequestMessage(shared_from_this(), text, service, rateLimiter, limits);
}

// The peer closes: answer its close frame (unless we began the closing) and end the connection.
void WebSocketSession::HandleClose(std::string_view payload) {
    closeReceived = true;
    if (closeQueued) {
        CloseSocket();
        return;
    }
    const std::uint16_t code = payload.size() >= 2
                                   ? static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) |
                                                                static_cast<std::uint8_t>(payload[1]))
                                   : kCloseGoingAway;
    QueueClose(code, "");
}

// ---- writing

void WebSocketSession::Send(std::string text) {
    SendShared(std::make_shared<const std::string>(std::move(text)));
}

void WebSocketSession::SendShared(SharedText text) {
    if (OnLoop()) {
        Enqueue(Opcode::Text, std::move(text));
    } else {
        Post([self = shared_from_this(), text = std::move(text)]() mutable {
            self->Enqueue(Opcode::Text, std::move(text));
        });
    }
}

void WebSocketSession::Enqueue(Opcode opcode, SharedText payload) {
    const std::size_t length = payload->size();
    OutgoingFrame frame{std::move(payload), {}, 2};
    frame.header[0] = static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>(opcode));
    if (length < 126) {
        frame.header[1] = static_cast<std::uint8_t>(length);
    } else if (length <= 0xFFFF) {
        frame.header[1] = 126;
        frame.header[2] = static_cast<std::uint8_t>(length >> 8);
        frame.header[3] = static_cast<std::uint8_t>(length);
        frame.headerSize = 4;
    } else {
        frame.header[1] = 127;
        for (int i = 0; i < 8; ++i) {
            frame.header[2 + i] = static_cast<std::uint8_t>(std::uint64_t{length} >> (56 - 8 * i));
        }
        frame.headerSize = 10;
    }
    if (closeQueued || finished) {
        return;
    }
    if (queued.size() >= limits.maxQueuedOutgoingMessages ||
        queuedBytes + length > limits.maxQueuedOutgoingBytes) {
        // Not kept up: what waits is dropped, the client is told why in the close frame, and the
        // connection ends as soon as that frame is out.
        std::vector<OutgoingFrame>().swap(queued);
        queuedBytes = 0;
        dropAfterWrite = true;
        spdlog::warn("connection {} from {} does not read its messages; closing it", connectionId,
                     peerAddress);
        QueueClose(kClosePolicyViolation, "send queue full");
        return;
    }
    queuedBytes += length;
    queued.push_back(std::move(frame));
    if (!std::exchange(writerActive, true)) {
        WriteSoon();
    }
}

void WebSocketSession::QueueClose(std::uint16_t code, std::string_view reason) {
    std::string payload;
    payload.push_back(static_cast<char>(code >> 8));
    payload.push_back(static_cast<char>(code & 0xFF));
    payload.append(reason.substr(0, kMaxControlPayload - 2));
    const std::size_t length = payload.size();
    OutgoingFrame frame{std::make_shared<const std::string>(std::move(payload)), {}, 2};
    frame.header[0] = 0x80 | static_cast<std::uint8_t>(Opcode::Close);
    frame.header[1] = static_cast<std::uint8_t>(length);
    if (closeQueued || finished) {
        return;
    }
    closeQueued = true;
    closeQueuedAt = Clock::now();
    queued.push_back(std::move(frame));
    if (!std::exchange(writerActive, true)) {
        WriteSoon();
    }
    // A peer that neither reads nor answers is dropped once the grace is over.
    closeScheduled = true;
    ScheduleHeartbeat(kCloseGrace);
}

void WebSocketSession::WriteSoon() {
    if (pendingWrites.empty()) {
        net::post(Loop(), &WebSocketSession::WritePending);
    }
    pendingWrites.push_back(shared_from_this());
}

void WebSocketSession::WritePending() {
    thread_local std::vector<std::shared_ptr<WebSocketSession>> writing;
    writing.swap(pendingWrites);
    for (const std::shared_ptr<WebSocketSession>& session : writing) {
        // One that moved to another loop meanwhile writes there.
        session->Dispatch([session] { session->WriteQueued(); });
    }
    writing.clear();
}

// On the event loop: everything queued so far leaves in one write.
void WebSocketSession::WriteQueued() {
    if (socketClosed) {
        return;
    }
    if (queued.size() <= kMostFramesPerWrite) {
        inFlight.swap(queued);
    } else {
        inFlight.assign(std::make_move_iterator(queued.begin()),
                        std::make_move_iterator(queued.begin() + kMostFramesPerWrite));
        queued.erase(queued.begin(), queued.begin() + kMostFramesPerWrite);
    }
    for (const OutgoingFrame& frame : inFlight) {
        queuedBytes -= std::min(queuedBytes, frame.payload->size());
    }
    gathered.clear();
    for (const OutgoingFrame& frame : inFlight) {
        gathered.emplace_back(frame.header.data(), frame.headerSize);
        if (!frame.payload->empty()) {
            gathered.emplace_back(frame.payload->data(), frame.payload->size());
        }
    }
    // Mostly it all fits into the socket's buffer at once; only what does not waits for the socket.
    beast::error_code error;
    std::size_t written = socket.send(gathered, 0, error);
    if (error == net::error::would_block || error == net::error::try_again) {
        error = {};
        written = 0;
    }
    if (error || written == net::buffer_size(gathered)) {
        OnWrite(error, written);
        return;
    }
    DropWritten(written);
    net::async_write(socket, gathered,
                     beast::bind_front_handler(&WebSocketSession::OnWrite, shared_from_this()));
}

void WebSocketSession::DropWritten(std::size_t bytes) {
    auto unwritten = gathered.begin();
    while (unwritten != gathered.end() && bytes >= unwritten->size()) {
        bytes -= unwritten->size();
        ++unwritten;
    }
    gathered.erase(gathered.begin(), unwritten);
    if (!gathered.empty()) {
        gathered.front() += bytes;
    }
}

void WebSocketSession::OnWrite(beast::error_code error, std::size_t) {
    const bool closeWritten = std::any_of(inFlight.begin(), inFlight.end(), [](const OutgoingFrame& frame) {
        return frame.header[0] == (0x80 | static_cast<std::uint8_t>(Opcode::Close));
    });
    inFlight.clear();
    if (error) {
        spdlog::debug("connection {} write failed: {}", connectionId, error.message());
        CloseSocket();
        return;
    }
    const bool more = !queued.empty();
    writerActive = more;
    if (closeWritten && closeReceived) {
        CloseSocket();
    } else if (closeWritten && dropAfterWrite) {
        // Told; what the peer still sends is read and ignored until it goes or the grace ends, so the
        // close frame is not lost to a reset.
        beast::error_code ignored;
        socket.shutdown(net::socket_base::shutdown_send, ignored);
    } else if (more) {
        WriteSoon();
    }
}

// ---- closing

void WebSocketSession::Close(std::string_view reason) {
    Dispatch([self = shared_from_this(), reason = std::string(reason)] {
        if (self->finished) {
            return;
        }
        spdlog::debug("closing connection {}: {}", self->connectionId, reason);
        if (!self->opened) {
            self->CloseSocket();
            return;
        }
        self->QueueClose(kCloseGoingAway, "");
    });
}

void WebSocketSession::Abort() {
    Dispatch([self = shared_from_this()] { self->CloseSocket(); });
}

void WebSocketSession::CloseSocket() {
    if (socketClosed) {
        return;
    }
    socketClosed = true;
    beast::error_code ignored;
    if (handshake) {
        beast::get_lowest_layer(*handshake).close();
    }
    socket.shutdown(net::socket_base::shutdown_both, ignored);
    socket.close(ignored);
}

void WebSocketSession::Finish() {
    if (finished) {
        return;
    }
    CloseSocket();
    finished = true;
    std::vector<OutgoingFrame>().swap(queued);
    queuedBytes = 0;
    if (!opened) {
        return;
    }
    HeartbeatWheel::Forget(*this);
    heartbeats->NoteClosed();
    tracker.Remove(connectionId);
    spdlog::debug("connection {} closed", connectionId);
    service.OnClose(shared_from_this());
}

// ---- heartbeat

// The wheel is this connection's own event loop's.
void WebSocketSession::HeartbeatDue() {
    CheckHeartbeat();
}

// A silent peer is pinged near the end of its idle timeout (a third of it, at most kPongAllowance, is left
// for the answer) and dropped once the timeout has run out; what it sends meanwhile puts the next ping a
// whole interval off again (OnReadable), so a live idle peer costs one check and one ping per interval. One
// that was sent our close frame and has not gone within the grace is dropped too.
void WebSocketSession::CheckHeartbeat() {
    if (finished || socketClosed) {
        return;
    }
    const auto now = Clock::now();
    if (closeQueued) {
        if (now - closeQueuedAt >= kCloseGrace) {
            CloseSocket();
        } else {
            ScheduleHeartbeat(HeartbeatWheel::kTick);
        }
        return;
    }
    const auto silent = now - lastHeard;
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(idleTimeout);
    if (silent >= timeout) {
        spdlog::debug("connection {} from {} was silent for {} s; dropping it", connectionId, peerAddress,
                      idleTimeout.count());
        CloseSocket();
        return;
    }
    const auto pingAt = PingDelay();
    if (silent >= pingAt && !pingSent) {
        pingSent = true;
        Ping();
    }
    ReleaseIdleBuffers();
    ScheduleHeartbeat(
        std::chrono::ceil<std::chrono::milliseconds>(silent >= pingAt ? timeout - silent : pingAt - silent));
}

std::chrono::milliseconds WebSocketSession::PingDelay() const {
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(idleTimeout);
    return timeout - std::min<std::chrono::milliseconds>(timeout / 3, kPongAllowance);
}

// A ping is two bytes: when nothing else is on its way out they go straight to the socket, without a
// queue or a completion of their own; otherwise they leave with the next write.
void WebSocketSession::Ping() {
    static constexpr std::array<std::uint8_t, 2> kPingFrame{0x80 | static_cast<std::uint8_t>(Opcode::Ping),
                                                            0};
    if (closeQueued || finished) {
        return;
    }
    if (!writerActive) {
        beast::error_code error;
        const std::size_t written = socket.send(net::buffer(kPingFrame), 0, error);
        if (written == kPingFrame.size()) {
            return;
        }
        if (written != 0 || (error && error != net::error::would_block && error != net::error::try_again)) {
            // A frame cut in two or a failing socket: the read side notices and ends the connection.
            CloseSocket();
            return;
        }
    }
    Enqueue(Opcode::Ping, EmptyText());
}

void WebSocketSession::ScheduleHeartbeat(std::chrono::milliseconds delay) {
    heartbeats->Schedule(*this, delay);
}

// Between bursts the queues keep their room for the next one; once the connection is quiet they go.
void WebSocketSession::ReleaseIdleBuffers() {
    if (writerActive) {
        return;
    }
    std::vector<OutgoingFrame>().swap(queued);
    std::vector<OutgoingFrame>().swap(inFlight);
    std::vector<net::const_buffer>().swap(gathered);
}

// ---- the signed-in player

std::optional<std::string> WebSocketSession::SignedInPlayer() const {
    std::lock_guard lock(playerMutex);
    return signedInPlayer;
}

void WebSocketSession::SetSignedInPlayer(std::string playerId) {
    std::lock_guard lock(playerMutex);
    signedInPlayer = std::move(playerId);
}

}  // namespace tiravel::server
