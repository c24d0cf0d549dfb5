#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tiravel::server {

// A member's room traffic relayed to the process that hosts the room: one WebSocket to the host's
// /realtime, opened for the member, over which the member's requests go as they came and everything
// the host sends comes back as it is. Runs on the member's event loop; every call comes from there.
class RoomForwarder : public std::enable_shared_from_this<RoomForwarder> {
  public:
    // `toMember` gets every message of the host; `ended` runs once when the link fails or the host
    // closes it (never after Stop).
    RoomForwarder(boost::asio::any_io_executor loop, std::string hostAddress,
                  std::function<void(std::string)> toMember, std::function<void()> ended);

    // Connects, then sends `first` in order; what Send queues meanwhile follows them.
    void Start(std::vector<std::string> first);
    void Send(std::string text);
    // Closes the link; nothing more reaches the member.
    void Stop();

  private:
    void Connected();
    void ReadNext();
    void WriteNext();
    void Fail(const char* what, const boost::system::error_code& error);

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
    const std::string hostAddress;  // HOST:PORT
    const std::function<void(std::string)> toMember;
    const std::function<void()> ended;
    boost::beast::flat_buffer buffer;
    std::deque<std::string> outbox;
    bool open = false;
    bool writing = false;
    bool stopped = false;
};

}  // namespace tiravel::server
