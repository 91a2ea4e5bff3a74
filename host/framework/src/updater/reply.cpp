#include "updater/reply.hpp"

#include <set>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "updater/date_time.hpp"

namespace framework::updater {
namespace {

using json = nlohmann::json;

std::string_view type_text(const json& value) {
    switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    default: return "a number";
    }
}

std::string invalid_type(const json& value, std::string_view expected, std::string_view key) {
    return fmt::format("invalid type: {}, expected {} for `{}`", type_text(value), expected, key);
}

// The first key given twice within one object; "name" and "version" are one key of the reply.
class DuplicateKeys {
public:
    bool operator()(int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) {
            keys_.emplace_back();
        } else if (event == json::parse_event_t::object_end && !keys_.empty()) {
            keys_.pop_back();
        } else if (event == json::parse_event_t::key && !keys_.empty()) {
            const auto& key = parsed.get_ref<const std::string&>();
            const std::string as = keys_.size() == 1 && key == "name" ? "version" : key;
            if (!keys_.back().insert(as).second && !duplicate_) {
                duplicate_ = key;
            }
        }
        return true;
    }
    const std::optional<std::string>& duplicate() const { return duplicate_; }

private:
    std::vector<std::set<std::string>> keys_;
    std::optional<std::string> duplicate_;
};

std::expected<std::optional<std::string>, Error> optional_text(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        return std::unexpected(Error{invalid_type(*it, "a string", key)});
    }
    return it->get<std::string>();
}

bool is_absolute_url(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == 0 || colon == std::string_view::npos || colon + 1 == text.size()) {
        return false;
    }
    const auto scheme = text.substr(0, colon);
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(scheme.front())) {
        return false;
    }
    for (char c : scheme) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// A download: url and signature, each required, and the elevated-task flag.
std::expected<Release, Error> read_release(const json& object) {
    Release release;
    auto url = optional_text(object, "url");
    if (!url) {
        return std::unexpected(url.error());
    }
    if (!*url) {
        return std::unexpected(Error{"the `url` field was not set on the updater response"});
    }
    if (!is_absolute_url(**url)) {
        return std::unexpected(Error{fmt::format("invalid value for `url`: `{}` is not an absolute URL", **url)});
    }
    release.url = **url;
    auto signature = optional_text(object, "signature");
    if (!signature) {
        return std::unexpected(signature.error());
    }
    if (!*signature) {
        return std::unexpected(Error{"the `signature` field was not set on the updater response"});
    }
    release.signature = **signature;
    if (auto it = object.find("with_elevated_task"); it != object.end() && !it->is_null()) {
        if (!it->is_boolean()) {
            return std::unexpected(Error{invalid_type(*it, "a boolean", "with_elevated_task")});
        }
        release.with_elevated_task = it->get<bool>();
    }
    return release;
}

std::expected<UpdateReply, Error> read_fields(const json& object) {
    if (!object.is_object()) {
        return std::unexpected(Error{invalid_type(object, "an object", "the reply")});
    }
    UpdateReply reply;
    const char* version_key = object.contains("name") ? "name" : "version";
    auto version_text = optional_text(object, version_key);
    if (!version_text) {
        return std::unexpected(version_text.error());
    }
    if (!*version_text) {
        return std::unexpected(Error{"missing field `version`"});
    }
    std::string_view digits = **version_text;
    while (digits.starts_with('v')) {
        digits.remove_prefix(1);
    }
    auto version = parse_version(digits);
    if (!version) {
        return std::unexpected(version.error());
    }
    reply.version = std::move(*version);

    auto notes = optional_text(object, "notes");
    if (!notes) {
        return std::unexpected(notes.error());
    }
    reply.notes = std::move(*notes);
    auto pub_date = optional_text(object, "pub_date");
    if (!pub_date) {
        return std::unexpected(pub_date.error());
    }
    if (*pub_date) {
        if (auto valid = check_rfc3339(**pub_date); !valid) {
            return std::unexpected(Error{fmt::format("invalid value for `pub_date`: {}", valid.error())});
        }
    }
    reply.pub_date = std::move(*pub_date);

    auto platforms = object.find("platforms");
    if (platforms == object.end() || platforms->is_null()) {
        auto release = read_release(object);
        if (!release) {
            return std::unexpected(release.error());
        }
        reply.release = std::move(*release);
        return reply;
    }
    if (!platforms->is_object()) {
        return std::unexpected(Error{invalid_type(*platforms, "an object", "platforms")});
    }
    reply.platforms.emplace();
    for (const auto& [key, entry] : platforms->items()) {
        if (!entry.is_object()) {
            return std::unexpected(Error{invalid_type(entry, "an object", key)});
        }
        auto release = read_release(entry);
        if (!release) {
            return std::unexpected(release.error());
        }
        reply.platforms->emplace(key, std::move(*release));
    }
    return reply;
}

}  // namespace

std::expected<UpdateReply, Error> read_reply(std::string_view body) {
    DuplicateKeys keys;
    json parsed;
    try {
        parsed = json::parse(body, std::ref(keys));
    } catch (const json::exception& e) {
        return std::unexpected(Error{e.what(), ErrorKind::malformed});
    }
    if (keys.duplicate()) {
        return std::unexpected(Error{fmt::format("duplicate field `{}`", *keys.duplicate())});
    }
    return read_fields(parsed);
}

std::expected<Release, Error> choose_release(const UpdateReply& reply, std::string_view platform) {
    if (!reply.platforms) {
        return *reply.release;
    }
    auto it = reply.platforms->find(platform);
    if (it == reply.platforms->end()) {
        return std::unexpected(Error{fmt::format("the platform `{}` was not found on the response `platforms` object", platform)});
    }
    return it->second;
}

}  // namespace framework::updater
