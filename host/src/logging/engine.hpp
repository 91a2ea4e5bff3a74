#pragma once
// The logging engine behind log::Backend: a whole configuration compiled into loggers and
// outputs, swapped in at once when the configuration changes.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "logging/appender.hpp"
#include "logging/config.hpp"
#include "logging/log.hpp"
#include "logging/published.hpp"

namespace kelmo::logging {

struct Setup;

struct BuiltSetup {
    std::shared_ptr<const Setup> setup;
    std::vector<std::string> problems;  // outputs that could not be opened and were left out
};

BuiltSetup build_setup(const Config& config, const OpenContext& context = {});

class Engine final : public log::Backend {
public:
    explicit Engine(std::shared_ptr<const Setup> setup);

    // Lines already being written finish on the old setup.
    void replace(std::shared_ptr<const Setup> setup);

    bool enabled(log::Level level, std::string_view target) const override;
    void write(const log::Record& record) override;

private:
    Published<const Setup> setup_;
};

}  // namespace kelmo::logging
