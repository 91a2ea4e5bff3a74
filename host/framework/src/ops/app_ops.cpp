#include "ops/page_groups.hpp"

namespace framework::ops {

namespace {
constexpr const char* framework_version = "1.0.0";
}

void register_app_ops(OpTable& table) {
    table.add("app", "name", [](Call call) { call.responder.resolve(call.app.config().product_name); });
    table.add("app", "version", [](Call call) { call.responder.resolve(call.app.config().version); });
    table.add("app", "framework_version", [](Call call) { call.responder.resolve(framework_version); });
}

}  // namespace framework::ops
