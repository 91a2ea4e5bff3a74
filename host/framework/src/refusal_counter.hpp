#pragma once
// Refused calls of one page, counted: a page that keeps sending what it may not writes the first
// refusal and then one line per period with the number of those that followed, not a line each.

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace framework {

class RefusalCounter {
public:
    using Clock = std::chrono::steady_clock;

    struct Counted {
        std::string page;
        std::size_t refusals = 0;

        bool operator==(const Counted&) const = default;
    };

    explicit RefusalCounter(Clock::duration period) : period_(period) {}

    // True when this refusal of page is to be written; false when it is only counted.
    bool note(const std::string& page, Clock::time_point now);

    // The pages whose period has ended with refusals counted, and their numbers; they start afresh.
    std::vector<Counted> take_due(Clock::time_point now);

    // True while some page's refusals wait to be written.
    bool counting() const;

    Clock::duration period() const { return period_; }

private:
    struct Period {
        Clock::time_point since;
        std::size_t counted = 0;
    };

    Clock::duration period_;
    std::map<std::string, Period, std::less<>> pages_;
};

}  // namespace framework
