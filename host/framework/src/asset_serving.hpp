#pragma once
// What the asset set answers a web view's request for one of its files.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <framework/assets.hpp>

namespace framework {

// Shared by the answer, the response that sends it and, for a kept file, the cache: none copies it.
using AssetBody = std::shared_ptr<const std::string>;

// Files kept decoded for the requests to come. An entry is kept from its second request on: a
// page loads most files once, and keeping every file it loaded would hold them decoded for the
// life of the process. Main thread.
class DecodedAssets {
public:
    // The entry's file, decoded now or kept from an earlier request.
    std::expected<AssetBody, Error> file(const AssetEntry& entry);

private:
    std::unordered_map<const AssetEntry*, AssetBody> requested_;  // none: requested once
};

struct AssetAnswer {
    int status = 200;
    std::string_view type;
    AssetBody body;
    std::optional<std::string> csp;  // the Content-Security-Policy header, for pages
};

// The entry whose key is path ("/" and "" stand for "/index.html"), decompressed; csp goes with
// pages only, the set's other files need none. Main thread.
AssetAnswer answer_asset(const AssetSet& assets, DecodedAssets& decoded, const std::optional<std::string>& csp,
                         std::string path);

}  // namespace framework
