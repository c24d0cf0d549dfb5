#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tiravel::server {

// Typed access to the "args" object of a request. Every accessor throws an InvalidArguments
// ServiceError naming the field when the value is missing, of the wrong type or out of bounds.
class Arguments {
  public:
    explicit Arguments(const nlohmann::json& args) : args(args) {}

    std::string String(std::string_view name, std::size_t minLength, std::size_t maxLength) const;
    bool Bool(std::string_view name, bool fallback) const;
    std::int64_t Integer(std::string_view name, std::int64_t low, std::int64_t high) const;
    const nlohmann::json& Object(std::string_view name) const;
    const nlohmann::json& Array(std::string_view name) const;
    bool Has(std::string_view name) const;

  private:
    const nlohmann::json& Field(std::string_view name) const;

    const nlohmann::json& args;
};

// Refuses text with control characters (below 0x20 and DEL), which no identifier or name needs.
bool IsPrintableText(std::string_view text);

[[noreturn]] void ThrowInvalidArgument(std::string_view field, std::string_view reason);

}  // namespace tiravel::server
