#pragma once
// The framework operations that pages reach as "framework:<group>|<op>". Grants and the
// caller's access are checked before a handler runs; scopes are checked by the handlers.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <framework/app_handle.hpp>
#include <framework/invoke.hpp>
#include <framework/window.hpp>

namespace framework::ops {

struct Call {
    AppHandle app;
    Window window;  // the calling page's window
    nlohmann::ordered_json args;
    Responder responder;
};

using Handler = std::function<void(Call)>;  // runs on the main thread

class OpTable {
public:
    void add(std::string group, std::string op, Handler h);
    const Handler* find(std::string_view group, std::string_view op) const;

private:
    std::map<std::string, std::map<std::string, Handler, std::less<>>, std::less<>> groups_;
};

void register_window_ops(OpTable& table);
void register_page_ops(OpTable& table);

}  // namespace framework::ops
