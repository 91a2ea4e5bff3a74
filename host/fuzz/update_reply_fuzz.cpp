// Any body as the update endpoint's reply: reading never crashes, a failure says why, and the
// version of a reply that reads is written as a text that reads as the same version.
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "updater/reply.hpp"
#include "updater/version.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kelmo::fuzz::check;
    using namespace framework::updater;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto reply = read_reply(body);
    if (!reply) {
        check(!reply.error().message.empty(), "a failure without a description");
        return 0;
    }
    const auto written = to_string(reply->version);
    const auto version = parse_version(written);
    check(version.has_value(), "the version's text does not read");
    check(compare(*version, reply->version) == std::strong_ordering::equal, "the version's text reads differently");
    const auto release = choose_release(*reply, "windows-x86_64");
    check(release ? !release->url.empty() : !release.error().message.empty(), "a download without an address");
    return 0;
}
