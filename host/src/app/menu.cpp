#include "app/menu.hpp"

namespace kelmo::app::menu {

// Until the menu's actions arrive, its clicks are ignored.
void menu_event_handler(framework::Window&, const std::string&) {}

}  // namespace kelmo::app::menu
