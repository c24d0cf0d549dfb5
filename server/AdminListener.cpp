/*
 * Answers an operator's HTTP requests from one io_context run by one thread. AcceptNext gives each
 * connection to an Exchange, which reads a request, passes its target to Route and writes the
 * answer that comes back through the Reply callback. Route answers at once except for /readyz,
 * where Readiness runs the blocking probes on the checks pool and races them against a timer. The
 * outcome is posted back to the io_context, so replies are sent from its thread; the checking flag
 * is what both threads write.
 */
#include "server/AdminListener.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>

#include "server/Metrics.h"

namespace tiravel::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {
constexpr std::chrono::seconds kRequestTimeout{10};
constexpr std::string_view kPlainText = "text/plain; charset=utf-8";
constexpr std::string_view kExposition = "text/plain; version=0.0.4; charset=utf-8";
}  // namespace

// One request and its answer; the connection closes after it.
class AdminListener::Exchange : public std::enable_shared_from_this<Exchange> {
  public:
    Exchange(AdminListener& owner, net::ip::tcp::socket socket) : owner(owner), stream(std::move(socket)) {}

    void Start() {
        // Set once for the exchange and not renewed before the write, so reading, routing and
        // writing share the ten seconds.
        stream.expires_after(kRequestTimeout);
        // The shared_ptr in the handler keeps the Exchange alive between steps; on a read error it
        // is dropped and the socket closes unanswered.
        http::async_read(stream, buffer, request,
                         [self = shared_from_this()](beast::error_code error, std::size_t) {
                             if (!error) {
                                 self->Answer();
                             }
                         });
    }

  private:
    void Answer() {
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            Send({405, std::string(kPlainText), "GET only\n"});
            return;
        }
        owner.Route(std::string(request.target()), [self = shared_from_this()](AdminListener::Answer answer) {
            // Readiness answers from the check's thread or a timer: back to the listener's own thread.
            net::post(self->stream.get_executor(),
                      [self, answer = std::move(answer)]() mutable { self->Send(std::move(answer)); });
        });
    }

    void Send(AdminListener::Answer answer) {
        response.version(request.version());
        response.result(answer.status);
        response.set(http::field::content_type, answer.contentType);
        response.set(http::field::cache_control, "no-store");
        response.keep_alive(false);
        response.body() = request.method() == http::verb::head ? std::string() : std::move(answer.body);
        response.prepare_payload();
        // The response is a member because async_write needs it until the handler runs. Ending the
        // send side tells the client that nothing more follows.
        http::async_write(stream, response, [self = shared_from_this()](beast::error_code, std::size_t) {
            beast::error_code ignored;
            self->stream.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
        });
    }

    AdminListener& owner;
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    http::request<http::empty_body> request;
    http::response<http::string_body> response;
};

AdminListener::AdminListener(const std::string& host, std::uint16_t port, Probes probes,
                             std::chrono::milliseconds readinessDeadline)
    : acceptor(io, net::ip::tcp::endpoint(net::ip::make_address(host), port)),
      probes(std::move(probes)),
      readinessDeadline(readinessDeadline) {
    // Port 0 lets the system choose, so the port is read back from the bound socket.
    this->port = acceptor.local_endpoint().port();
    spdlog::info("admin address {}:{} (/metrics, /healthz, /readyz)", host, this->port);
}

AdminListener::~AdminListener() {
    Stop();
}

void AdminListener::Start() {
    AcceptNext();
    thread = std::thread([this] { io.run(); });
}

// The network thread ends before the pool is joined, and a probe under way is waited for, however
// long it blocks. It must not be called from the listener's own thread, which cannot join itself.
// After an explicit Stop, the destructor's call finds nothing left to join.
void AdminListener::Stop() {
    io.stop();
    if (thread.joinable()) {
        thread.join();
    }
    checks.join();
}

void AdminListener::AcceptNext() {
    acceptor.async_accept([this](beast::error_code error, net::ip::tcp::socket socket) {
        if (error == net::error::operation_aborted) {
            return;
        }
        if (!error) {
            std::make_shared<Exchange>(*this, std::move(socket))->Start();
        }
        AcceptNext();
    });
}

void AdminListener::Route(const std::string& target, Reply reply) {
    // Without a '?' find gives npos and the whole target is kept; "/readyz?x=1" becomes "/readyz".
    const std::string path = target.substr(0, target.find('?'));
    if (path == "/metrics") {
        reply({200, std::string(kExposition), Metrics().Render()});
    } else if (path == "/healthz") {
        reply({200, std::string(kPlainText), "ok\n"});
    } else if (path == "/readyz") {
        Readiness(std::move(reply));
    } else {
        reply({404, std::string(kPlainText), "not found: /metrics, /healthz or /readyz\n"});
    }
}

// Ready when not draining and the database (and Redis) answer within the deadline. A check still running from
// an earlier request counts as no answer.
void AdminListener::Readiness(Reply reply) {
    if (probes.draining()) {
        reply({503, std::string(kPlainText), "draining\n"});
        return;
    }
    // Tests and claims the flag in one step; the pool clears it once the probes have returned.
    // With a deadline of 1000 ms and a probe of 3 s, the first request gets 503 after 1 s, later
    // ones get "check still running" until 3 s, and the late result is dropped.
    if (checking.exchange(true)) {
        reply({503, std::string(kPlainText), "check still running\n"});
        return;
    }
    struct Pending {
        Reply reply;
        net::steady_timer deadline;
        bool answered = false;  // by the check or the deadline, whichever is first; both on this thread
        void Answer(unsigned status, std::string body) {
            if (!std::exchange(answered, true)) {
                reply({status, std::string(kPlainText), std::move(body)});
            }
        }
    };
    auto pending = std::make_shared<Pending>(Pending{std::move(reply), net::steady_timer(io)});
    pending->deadline.expires_after(readinessDeadline);
    pending->deadline.async_wait([pending, deadline = readinessDeadline](beast::error_code error) {
        if (!error) {
            pending->Answer(503, "no answer within " + std::to_string(deadline.count()) + " ms\n");
        }
    });
    net::post(checks, [this, pending] {
        // Redis is asked only once the database has answered, and an empty redisAnswers is tested
        // before it is called. The texts are literals, so the pointer stays valid on the other
        // thread.
        const char* unready = !probes.databaseAnswers()                       ? "database unreachable\n"
                              : probes.redisAnswers && !probes.redisAnswers() ? "redis unreachable\n"
                                                                              : nullptr;
        checking = false;
        net::post(io, [pending, unready] {
            // cancel() cannot recall a timer handler that is already queued; the answered flag is
            // what stops a second reply.
            pending->deadline.cancel();
            pending->Answer(unready == nullptr ? 200 : 503, unready == nullptr ? "ready\n" : unready);
        });
    });
}

}  // namespace tiravel::server
