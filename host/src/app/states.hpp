#pragma once
// The host's one managed value: the local database connection behind a lock.

#include <memory>
#include <mutex>
#include <optional>

#include "app/database.hpp"

namespace kelmo::app::states {

struct GuardedConnection {
    std::mutex lock;
    std::optional<database::Connection> connection;
};

// Copies share the one guarded connection, so the framework may move or copy the state freely.
struct AppState {
    std::shared_ptr<GuardedConnection> db = std::make_shared<GuardedConnection>();
};

// Replaces what the state holds under its lock; a previous connection is closed.
void store_connection(const AppState& state, std::optional<database::Connection> connection);

}  // namespace kelmo::app::states
