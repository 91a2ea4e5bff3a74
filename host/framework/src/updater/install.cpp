#include "updater/install.hpp"

#include <fmt/format.h>

#include <framework/paths.hpp>

#include "updater/events.hpp"
#include "updater/http_fetch.hpp"
#include "updater/installer_start.hpp"
#include "updater/package.hpp"
#include "updater/signature.hpp"
#include "updater/texts.hpp"

namespace framework::updater {

Error install_update(const UpdateOffer& offer, const UpdaterConfig& config, const EmitFn& emit) {
    emit(status_event, status_payload("PENDING"));
    auto download = fetch({
        offer.download_url,
        "application/octet-stream",
        5,
        [&](std::size_t piece, std::optional<std::string_view> length) {
            emit(progress_event, progress_payload(piece, length ? content_length_value(*length) : std::nullopt));
        },
    });
    if (!download) {
        return api_error(download.error().message);
    }
    if (download->status < 200 || download->status > 299) {
        return Error{fmt::format("Network error: Download request failed with status: {}", status_text(download->status))};
    }
    emit(status_event, status_payload("DOWNLOADED"));
    if (auto verified = verify_signature(download->body, config.public_key, offer.signature); !verified) {
        return verified.error();
    }
    auto package = put_on_disk(download->body, temp_dir());
    if (!package) {
        return package.error();
    }
    return start_installer(*package, offer.with_elevated_task,
                            own_start_settings(config.install_mode, config.installer_args));
}

}  // namespace framework::updater
