#pragma once
// What the asset set answers a web view's request for one of its files.

#include <optional>
#include <string>
#include <string_view>

#include <framework/assets.hpp>

namespace framework {

struct AssetAnswer {
    int status = 200;
    std::string_view type;
    std::string body;
    std::optional<std::string> csp;  // the Content-Security-Policy header, for pages
};

// The entry whose key is path ("/" and "" stand for "/index.html"), decompressed; csp goes with
// pages only, the set's other files need none.
AssetAnswer answer_asset(const AssetSet& assets, const std::optional<std::string>& csp, std::string path);

}  // namespace framework
