#include "logging/engine.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include <fmt/format.h>

#include "logging/appender.hpp"

namespace kelmo::logging {

namespace {

struct Output {
    std::shared_ptr<Appender> appender;
    std::vector<LevelFilter> thresholds;
};

struct Resolved {
    LevelFilter level = LevelFilter::off;
    std::vector<const Output*> outputs;
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

std::size_t depth(std::string_view name) {
    std::size_t n = 0;
    for (auto at = name.find("::"); at != std::string_view::npos; at = name.find("::", at + 2)) {
        ++n;
    }
    return n;
}

std::atomic<std::uint64_t> next_setup_id{1};

}  // namespace

struct Setup {
    // Tells the per-thread lookups which setup they were made in.
    std::uint64_t id = next_setup_id++;
    std::vector<Output> outputs;
    Resolved root;
    std::unordered_map<std::string, Resolved, NameHash, std::equal_to<>> loggers;

    // The deepest configured logger on the target's "::" path, else the root.
    const Resolved& find(std::string_view target) const {
        if (loggers.empty()) {
            return root;
        }
        while (true) {
            if (const auto it = loggers.find(target); it != loggers.end()) {
                return it->second;
            }
            const auto cut = target.rfind("::");
            if (cut == std::string_view::npos) {
                return root;
            }
            target = target.substr(0, cut);
        }
    }
};

namespace {

// The last targets each thread looked up, so that a line's two lookups (whether it is wanted,
// then its writing) and the next lines of the same module neither hash nor walk the "::" path.
class Lookups {
public:
    const Resolved& find(const Setup& setup, std::string_view target) {
        for (const auto& e : entries_) {
            if (e.setup == setup.id && std::string_view(e.target, e.size) == target) {
                return *e.resolved;
            }
        }
        const auto& resolved = setup.find(target);
        if (target.size() <= sizeof(Entry::target)) {
            auto& e = entries_[next_++ % entries_.size()];
            e.setup = setup.id;
            std::memcpy(e.target, target.data(), target.size());
            e.size = target.size();
            e.resolved = &resolved;
        }
        return resolved;
    }

private:
    struct Entry {
        std::uint64_t setup = 0;  // none has 0
        char target[48];
        std::size_t size = 0;
        const Resolved* resolved = nullptr;
    };
    std::array<Entry, 4> entries_{};
    std::size_t next_ = 0;
};

thread_local Lookups lookups;

}  // namespace

BuiltSetup build_setup(const Config& config, const OpenContext& context) {
    BuiltSetup built;
    auto setup = std::make_shared<Setup>();
    std::vector<std::string> opened;
    for (const auto& a : config.appenders) {
        auto appender = make_appender(a, context);
        if (!appender) {
            built.problems.push_back(fmt::format("appender `{}` left out: {}", a.name, appender.error()));
            continue;
        }
        setup->outputs.push_back({std::move(*appender), a.thresholds});
        opened.push_back(a.name);
    }
    auto outputs_named = [&](const std::vector<std::string>& names, std::vector<const Output*>& out) {
        for (const auto& name : names) {
            const auto at = std::find(opened.begin(), opened.end(), name);
            if (at != opened.end()) {
                out.push_back(&setup->outputs[static_cast<std::size_t>(at - opened.begin())]);
            }
        }
    };
    setup->root.level = config.root.level;
    outputs_named(config.root.appenders, setup->root.outputs);

    // Parents before children, so that each logger inherits from a finished parent.
    std::vector<const LoggerConfig*> order;
    for (const auto& l : config.loggers) {
        order.push_back(&l);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](auto* a, auto* b) { return depth(a->name) < depth(b->name); });
    for (const auto* l : order) {
        const auto cut = l->name.rfind("::");
        const Resolved& parent =
            cut == std::string::npos ? setup->root : setup->find(std::string_view(l->name).substr(0, cut));
        Resolved r;
        r.level = l->level.value_or(parent.level);
        if (l->additive) {
            r.outputs = parent.outputs;
        }
        outputs_named(l->appenders, r.outputs);
        setup->loggers.insert_or_assign(l->name, std::move(r));
    }
    built.setup = std::move(setup);
    return built;
}

Engine::Engine(std::shared_ptr<const Setup> setup) { setup_.store(std::move(setup)); }

void Engine::replace(std::shared_ptr<const Setup> setup) { setup_.store(std::move(setup)); }

bool Engine::enabled(log::Level level, std::string_view target) const {
    return passes(level, lookups.find(*setup_.get(), target).level);
}

void Engine::write(const log::Record& record) {
    const auto& logger = lookups.find(*setup_.get(), record.target);
    if (!passes(record.level, logger.level)) {
        return;
    }
    // The last output is called last of all, so that the compiler can jump to it rather than
    // keep this frame waiting on the system.
    const Output* last = nullptr;
    for (const auto* output : logger.outputs) {
        const bool accepted = std::all_of(output->thresholds.begin(), output->thresholds.end(),
                                          [&](LevelFilter t) { return passes(record.level, t); });
        if (!accepted) {
            continue;
        }
        if (last) {
            last->appender->append(record);
        }
        last = output;
    }
    if (last) {
        last->appender->append(record);
    }
}

}  // namespace kelmo::logging
