#pragma once
// The groups of page operations beyond windows, one registration per group.

#include "ops/op_table.hpp"

namespace framework::ops {

void register_os_ops(OpTable& table);
void register_path_ops(OpTable& table);
void register_process_ops(OpTable& table);
void register_dialog_ops(OpTable& table);
void register_file_dialog_ops(OpTable& table);  // part of the dialog group
void register_clipboard_ops(OpTable& table);
void register_notification_ops(OpTable& table);
void register_shell_ops(OpTable& table);
void register_http_ops(OpTable& table);
void register_app_ops(OpTable& table);

}  // namespace framework::ops
