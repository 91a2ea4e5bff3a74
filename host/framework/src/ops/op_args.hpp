#pragma once
// Reading a page operation's JSON arguments. One reader per call collects them: each member is
// read where it is needed, and the first one that is missing or of another type is the text the
// call is refused with.

#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <framework/error.hpp>
#include <framework/invoke.hpp>

namespace framework::ops {

class ArgReader {
public:
    explicit ArgReader(const nlohmann::ordered_json& args) : args_(args) {}

    // Absent or null: no value. Present with another type: no value, and the fault is kept.
    template <typename T>
    std::optional<T> optional(std::string_view key) {
        if (!args_.is_object()) return std::nullopt;
        const auto it = args_.find(key);
        if (it == args_.end() || it->is_null()) return std::nullopt;
        try {
            return it->get<T>();
        } catch (const nlohmann::ordered_json::exception& e) {
            keep(fmt::format("invalid argument `{}`: {}", key, e.what()));
            return std::nullopt;
        }
    }

    // As optional, and an absent member is a fault too.
    template <typename T>
    std::optional<T> required(std::string_view key) {
        const bool had_fault = error_.has_value();
        auto value = optional<T>(key);
        if (!value && error_.has_value() == had_fault) keep(fmt::format("missing required argument `{}`", key));
        return value;
    }

    // The first fault, if any.
    const std::optional<Error>& error() const { return error_; }

    // Rejects the call with the first fault; false when there was none.
    bool refused(const Responder& responder) const {
        if (!error_) return false;
        responder.reject(error_->message);
        return true;
    }

private:
    void keep(std::string text) {
        if (!error_) error_ = Error{std::move(text)};
    }

    const nlohmann::ordered_json& args_;
    std::optional<Error> error_;
};

}  // namespace framework::ops
