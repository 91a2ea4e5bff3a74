#include "refusal_counter.hpp"

#include <algorithm>

namespace framework {

bool RefusalCounter::note(const std::string& page, Clock::time_point now) {
    // Pages that were refused once and then went quiet need no entry any more.
    std::erase_if(pages_, [&](const auto& entry) {
        return entry.second.counted == 0 && now - entry.second.since >= period_;
    });
    // An entry left over from an ended period still has its count to write: this one joins it.
    auto [it, fresh] = pages_.try_emplace(page, Period{now, 0});
    if (!fresh) {
        ++it->second.counted;
    }
    return fresh;
}

std::vector<RefusalCounter::Counted> RefusalCounter::take_due(Clock::time_point now) {
    std::vector<Counted> due;
    std::erase_if(pages_, [&](const auto& entry) {
        if (now - entry.second.since < period_) {
            return false;
        }
        if (entry.second.counted > 0) {
            due.push_back({entry.first, entry.second.counted});
        }
        return true;
    });
    return due;
}

bool RefusalCounter::counting() const {
    return std::ranges::any_of(pages_, [](const auto& entry) { return entry.second.counted > 0; });
}

}  // namespace framework
