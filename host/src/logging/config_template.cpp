#include "logging/config_template.hpp"

#include <algorithm>

namespace kelmo::logging {

namespace {
void replace_all(std::string& text, std::string_view what, std::string_view with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}
}  // namespace

std::string config_file_content(std::string_view root_path) {
    std::string root(root_path);
    std::replace(root.begin(), root.end(), '\\', '/');
    std::string text(LOG_CONFIG_TEMPLATE);
    replace_all(text, "{root_path}", root);
    replace_all(text, "{pkg_name}", package_name);
    text += '\n';
    return text;
}

}  // namespace kelmo::logging
