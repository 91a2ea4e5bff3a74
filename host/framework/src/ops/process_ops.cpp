#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"

namespace framework::ops {

void register_process_ops(OpTable& table) {
    // Neither answers: the process ends.
    table.add("process", "restart", [](Call call) { call.app.restart(); });
    table.add("process", "exit", [](Call call) {
        ArgReader args(call.args);
        auto code = args.optional<int>("code");
        if (args.refused(call.responder)) return;
        call.app.exit(code.value_or(0));
    });
}

}  // namespace framework::ops
