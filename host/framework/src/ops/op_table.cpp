#include "ops/op_table.hpp"

namespace framework::ops {

void OpTable::add(std::string group, std::string op, Handler h) {
    groups_[std::move(group)][std::move(op)] = std::move(h);
}

const Handler* OpTable::find(std::string_view group, std::string_view op) const {
    auto g = groups_.find(group);
    if (g == groups_.end()) {
        return nullptr;
    }
    auto o = g->second.find(op);
    return o == g->second.end() ? nullptr : &o->second;
}

}  // namespace framework::ops
