/*
 * Runs the start-up settings read between two debug lines, so a log with the first but not the
 * second shows that the read did not return.
 */
#include "app/initializer.hpp"

#include "conf/settings_file.hpp"
#include "logging/log.hpp"

namespace kelmo::app::initializer {

void init() {
    log::debug("kelmo::app::initializer", "init");
    (void)conf::read_app_conf();
    log::debug("kelmo::app::initializer", "init end");
}

}  // namespace kelmo::app::initializer
