#pragma once
// The task runtime: work nobody awaits, on a pool of named worker threads.

#include <functional>

namespace framework {

// Runs fn on one of the pool's workers (at least four). A blocking wait inside fn holds
// that worker until it ends. Failures escaping fn end that task only.
void spawn(std::function<void()> fn);

// Runs fn on a thread of its own, outside the pool: for waits on the network or on a program,
// which then hold no worker of the pool.
void spawn_io(std::function<void()> fn);

// The number of workers in the pool.
unsigned worker_count();

}  // namespace framework
