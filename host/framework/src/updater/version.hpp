#pragma once
// Semantic versions: reading, their normal text form and their order.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <framework/error.hpp>

namespace framework::updater {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre;    // pre-release identifiers
    std::vector<std::string> build;  // build identifiers
};

// Strict reading of "major.minor.patch[-pre][+build]"; the error describes what is wrong.
std::expected<Version, Error> parse_version(std::string_view text);

std::string to_string(const Version& version);

// Precedence as semantic versioning orders it; versions equal there are ordered by their build
// parts, so that only an identical version compares equal.
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace framework::updater
