#pragma once
// The update endpoint's reply: reading it, and choosing the download of one platform.

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <framework/error.hpp>

#include "updater/version.hpp"

namespace framework::updater {

struct Release {
    std::string url;
    std::string signature;
    bool with_elevated_task = false;
};

struct UpdateReply {
    Version version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::optional<std::map<std::string, Release, std::less<>>> platforms;
    std::optional<Release> release;  // the top-level download, when there are no platforms
};

// Reads the body as JSON and then as a reply: a body that is not JSON fails with the kind
// malformed; a key given twice anywhere is a bad reply, and "name" stands for "version".
std::expected<UpdateReply, Error> read_reply(std::string_view body);

// The download for platform ("windows-x86_64"), or the failure text.
std::expected<Release, Error> choose_release(const UpdateReply& reply, std::string_view platform);

}  // namespace framework::updater
