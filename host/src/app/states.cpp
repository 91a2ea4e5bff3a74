/*
 * Moves a connection, or nullopt to empty it, into the slot that state copies share.
 */
#include "app/states.hpp"

namespace kelmo::app::states {

void store_connection(const AppState& state, std::optional<database::Connection> connection) {
    std::lock_guard guard(state.db->lock);
    state.db->connection = std::move(connection);
}

}  // namespace kelmo::app::states
