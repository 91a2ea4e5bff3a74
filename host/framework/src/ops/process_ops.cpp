#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"

namespace framework::ops {

void register_process_ops(OpTable& table) {
    // Neither answers: the process ends.
    table.add("process", "restart", [](Call call) { call.app.restart(); });
    table.add("process", "exit", [](Call call) {
        auto code = optional_arg<int>(call.args, "code");
        if (!code) return call.responder.reject(code.error());
        call.app.exit(code->value_or(0));
    });
}

}  // namespace framework::ops
