#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"
#include "platform.hpp"

namespace framework::ops {

void register_notification_ops(OpTable& table) {
    // The desktop's notification service asks nobody: permission is always there.
    table.add("notification", "is_permission_granted", [](Call call) { call.responder.resolve(true); });
    table.add("notification", "request_permission", [](Call call) { call.responder.resolve("granted"); });
    table.add("notification", "notify", [](Call call) {
        ArgReader args(call.args);
        auto title = args.required<std::string>("title");
        auto body = args.optional<std::string>("body");
        if (args.refused(call.responder)) return;
        platform::notify({call.app.config().product_name, std::move(*title), body.value_or("")},
                         [responder = std::move(call.responder)](std::expected<void, Error> shown) {
                             if (shown) responder.resolve(nullptr);
                             else responder.reject(fmt::format("the notification could not be shown: {}", shown.error()));
                         });
    });
}

}  // namespace framework::ops
