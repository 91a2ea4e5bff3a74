#pragma once
// Routes the log lines of the libraries underneath (GLib, GTK, WebKit, the framework, SQLite)
// into the host's log.

namespace kelmo::app {

// Before any database connection exists: SQLite takes its log callback only before it starts.
void route_foreign_logs();

}  // namespace kelmo::app
