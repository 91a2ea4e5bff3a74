#pragma once
// Attributes for posix_spawn: the started program begins with no signal blocked and with SIGPIPE
// at its default, whatever the starting thread blocks or the process ignores.

#include <spawn.h>

namespace framework {

class SpawnAttributes {
public:
    SpawnAttributes();
    ~SpawnAttributes();
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

}  // namespace framework
