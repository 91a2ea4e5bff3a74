#include "ops/op_table.hpp"
#include "ops/page_groups.hpp"

namespace framework::ops {

void register_page_ops(OpTable& table) {
    register_os_ops(table);
    register_path_ops(table);
    register_process_ops(table);
    register_dialog_ops(table);
    register_clipboard_ops(table);
    register_notification_ops(table);
    register_shell_ops(table);
    register_http_ops(table);
    register_app_ops(table);
}

}  // namespace framework::ops
