/*
 * Sets spdlog's global formatter to a JSON template whose custom flag writes the message through
 * an escaper, so that quotes, backslashes and control characters keep the object valid and on one
 * line.
 */
#include "server/JsonLogLines.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

namespace tiravel::server {

namespace {

// The message as the inside of a JSON string.
class JsonEscapedMessage final : public spdlog::custom_flag_formatter {
  public:
    void format(const spdlog::details::log_msg& message, const std::tm&, spdlog::memory_buf_t& out) override {
        constexpr char kHex[] = "0123456789abcdef";
        for (const char c : message.payload) {
            // Where char is signed, bytes from 0x80 up would be negative and count as control
            // characters below.
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out.push_back('\\');
                out.push_back(c);
            } else if (byte < 0x20) {
                const char escaped[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xf]};
                out.append(escaped, escaped + sizeof(escaped));
            } else {
                out.push_back(c);
            }
        }
    }

    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<JsonEscapedMessage>();
    }
};

}  // namespace

void UseJsonLogLines() {
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
    // The flag comes first, because set_pattern compiles the pattern with the flags known by then.
    formatter->add_flag<JsonEscapedMessage>('*').set_pattern(
        R"({"time":"%Y-%m-%dT%H:%M:%S.%eZ","level":"%l","message":"%*"})");
    spdlog::set_formatter(std::move(formatter));
}

}  // namespace tiravel::server
