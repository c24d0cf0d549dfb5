/*
 * Reads request arguments out of JSON and turns a bad value into an InvalidArguments error. The
 * accessors for required values go through Field, which refuses a missing name, then check type
 * and bounds before returning; Bool and Has look the name up themselves, so absence is no error
 * there. Object and Array return references into the request's JSON, which must outlive them.
 */
#include "server/Arguments.h"

#include <algorithm>

#include "server/ServiceError.h"

namespace tiravel::server {

void ThrowInvalidArgument(std::string_view field, std::string_view reason) {
    throw ServiceError(ErrorCode::InvalidArguments, std::string(field) + ": " + std::string(reason),
                       {{"field", field}, {"reason", reason}});
}

bool IsPrintableText(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative,
        // compare below 0x20 and be refused.
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

const nlohmann::json& Arguments::Field(std::string_view name) const {
    auto field = args.find(name);
    if (field == args.end()) {
        ThrowInvalidArgument(name, "is required");
    }
    return *field;
}

bool Arguments::Has(std::string_view name) const {
    // A field holding null counts as present, so the typed accessor called next refuses it.
    return args.contains(name);
}

std::string Arguments::String(std::string_view name, std::size_t minLength, std::size_t maxLength) const {
    const nlohmann::json& field = Field(name);
    if (!field.is_string()) {
        ThrowInvalidArgument(name, "must be a string");
    }
    const auto& text = field.get_ref<const std::string&>();
    // Lengths count bytes, not characters: "é" in UTF-8 counts as 2.
    if (text.size() < minLength || text.size() > maxLength) {
        ThrowInvalidArgument(name, "must be " + std::to_string(minLength) + " to " +
                                       std::to_string(maxLength) + " bytes long");
    }
    if (!IsPrintableText(text)) {
        ThrowInvalidArgument(name, "must not contain control characters");
    }
    return text;
}

bool Arguments::Bool(std::string_view name, bool fallback) const {
    auto field = args.find(name);
    if (field == args.end()) {
        return fallback;
    }
    if (!field->is_boolean()) {
        ThrowInvalidArgument(name, "must be a boolean");
    }
    return field->get<bool>();
}

std::int64_t Arguments::Integer(std::string_view name, std::int64_t low, std::int64_t high) const {
    const nlohmann::json& field = Field(name);
    // 5.0 is stored as a float and refused. The unsigned test comes before the signed reads
    // because 9223372036854775808 would otherwise convert to a negative number and could pass the
    // range.
    if (!field.is_number_integer() ||
        (field.is_number_unsigned() && field.get<std::uint64_t>() > INT64_MAX) ||
        field.get<std::int64_t>() < low || field.get<std::int64_t>() > high) {
        ThrowInvalidArgument(
            name, "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return field.get<std::int64_t>();
}

const nlohmann::json& Arguments::Object(std::string_view name) const {
    const nlohmann::json& field = Field(name);
    if (!field.is_object()) {
        ThrowInvalidArgument(name, "must be an object");
    }
    return field;
}

const nlohmann::json& Arguments::Array(std::string_view name) const {
    const nlohmann::json& field = Field(name);
    if (!field.is_array()) {
        ThrowInvalidArgument(name, "must be an array");
    }
    return field;
}

}  // namespace tiravel::server
