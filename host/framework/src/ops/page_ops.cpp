#include "ops/op_table.hpp"

namespace framework::ops {

void register_page_ops(OpTable&) {}

}  // namespace framework::ops
