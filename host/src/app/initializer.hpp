#pragma once
// The start-up task's initializer step.

namespace kelmo::app::initializer {

// Reads the settings once, for the read's own effects (a missing or broken file is repaired).
void init();

}  // namespace kelmo::app::initializer
