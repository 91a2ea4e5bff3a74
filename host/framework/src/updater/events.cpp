#include "updater/events.hpp"

namespace framework::updater {

using json = nlohmann::ordered_json;

json available_payload(const UpdateOffer& offer) {
    return {{"version", offer.version},
            {"date", offer.pub_date ? json(*offer.pub_date) : json(nullptr)},
            {"body", offer.notes.value_or("")}};
}

json status_payload(std::string_view status, std::optional<std::string_view> error) {
    return {{"status", status}, {"error", error ? json(*error) : json(nullptr)}};
}

json progress_payload(std::size_t piece, std::optional<unsigned long long> content_length) {
    return {{"chunkLength", piece}, {"contentLength", content_length ? json(*content_length) : json(nullptr)}};
}

}  // namespace framework::updater
