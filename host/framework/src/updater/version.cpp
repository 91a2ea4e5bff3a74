#include "updater/version.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace framework::updater {
namespace {

bool is_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

std::expected<std::uint64_t, Error> parse_number(std::string_view text, std::string_view what) {
    if (!is_digits(text)) {
        return std::unexpected(Error{fmt::format("the {} version number `{}` is not a number", what, text)});
    }
    if (text.size() > 1 && text.front() == '0') {
        return std::unexpected(Error{fmt::format("the {} version number `{}` has a leading zero", what, text)});
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::unexpected(Error{fmt::format("the {} version number `{}` is too large", what, text)});
    }
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::expected<std::vector<std::string>, Error> parse_identifiers(std::string_view text, bool pre) {
    std::vector<std::string> identifiers;
    for (auto part : split(text, '.')) {
        if (!is_identifier(part)) {
            return std::unexpected(Error{fmt::format("invalid {} identifier `{}`", pre ? "pre-release" : "build", part)});
        }
        if (pre && is_digits(part) && part.size() > 1 && part.front() == '0') {
            return std::unexpected(Error{fmt::format("the pre-release identifier `{}` has a leading zero", part)});
        }
        identifiers.emplace_back(part);
    }
    return identifiers;
}

// Numeric identifiers rank below alphanumeric ones and compare as numbers; with no leading
// zeros the longer number is the larger.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const bool a_num = is_digits(a), b_num = is_digits(b);
    if (a_num != b_num) {
        return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    if (a_num && a.size() != b.size()) {
        return a.size() <=> b.size();
    }
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (auto order = compare_identifier(a[i], b[i]); order != 0) {
            return order;
        }
    }
    return a.size() <=> b.size();
}

}  // namespace

std::expected<Version, Error> parse_version(std::string_view text) {
    std::string_view rest = text;
    std::string_view build_text, pre_text;
    const bool has_build = rest.find('+') != std::string_view::npos;
    if (has_build) {
        build_text = rest.substr(rest.find('+') + 1);
        rest = rest.substr(0, rest.find('+'));
    }
    const bool has_pre = rest.find('-') != std::string_view::npos;
    if (has_pre) {
        pre_text = rest.substr(rest.find('-') + 1);
        rest = rest.substr(0, rest.find('-'));
    }
    auto numbers = split(rest, '.');
    if (numbers.size() != 3) {
        return std::unexpected(Error{fmt::format("`{}` is not of the form major.minor.patch", text)});
    }
    Version v;
    auto major = parse_number(numbers[0], "major");
    auto minor = parse_number(numbers[1], "minor");
    auto patch = parse_number(numbers[2], "patch");
    for (const auto* n : {&major, &minor, &patch}) {
        if (!*n) {
            return std::unexpected(n->error());
        }
    }
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    if (has_pre) {
        auto pre = parse_identifiers(pre_text, true);
        if (!pre) {
            return std::unexpected(pre.error());
        }
        v.pre = std::move(*pre);
    }
    if (has_build) {
        auto build = parse_identifiers(build_text, false);
        if (!build) {
            return std::unexpected(build.error());
        }
        v.build = std::move(*build);
    }
    return v;
}

std::string to_string(const Version& v) {
    std::string text = fmt::format("{}.{}.{}", v.major, v.minor, v.patch);
    if (!v.pre.empty()) {
        text += fmt::format("-{}", fmt::join(v.pre, "."));
    }
    if (!v.build.empty()) {
        text += fmt::format("+{}", fmt::join(v.build, "."));
    }
    return text;
}

std::strong_ordering compare(const Version& a, const Version& b) {
    if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0) {
        return order;
    }
    // A pre-release ranks below the same version without one.
    if (a.pre.empty() != b.pre.empty()) {
        return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    if (auto order = compare_identifiers(a.pre, b.pre); order != 0) {
        return order;
    }
    return compare_identifiers(a.build, b.build);
}

}  // namespace framework::updater
