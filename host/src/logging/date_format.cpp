#include "logging/date_format.hpp"

#include <array>
#include <atomic>
#include <ctime>
#include <locale.h>

#include <fmt/format.h>

namespace kelmo::logging {

namespace {

std::atomic<std::uint64_t> next_id{1};

// Names of days and months as the configuration's format language has them, whatever locale
// the toolkit sets for the program.
locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

// The calendar text of the last second each thread formatted, so that strftime and the
// time-zone lookup run once a second rather than once a line. A few formats at once, because a
// line usually goes to a console and a file, each with its own pattern.
struct SecondCache {
    std::uint64_t id = 0;
    bool filled = false;
    std::time_t second = 0;
    std::tm tm{};
    std::vector<std::string> calendar;
};

struct Caches {
    std::array<SecondCache, 4> slots;
    std::size_t next = 0;

    SecondCache& for_format(std::uint64_t id) {
        for (auto& slot : slots) {
            if (slot.id == id) {
                return slot;
            }
        }
        auto& slot = slots[next++ % slots.size()];
        slot.id = id;
        slot.filled = false;
        return slot;
    }
};

thread_local Caches caches;

}  // namespace

DateFormat::DateFormat(std::string_view format, bool utc) : utc_(utc), id_(next_id++) {
    std::string expanded;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '+') {
            expanded += "%Y-%m-%dT%H:%M:%S%.f%:z";
            ++i;
        } else {
            expanded += format[i];
        }
    }
    auto calendar = [this](std::string& run) {
        if (!run.empty()) {
            segments_.push_back({Kind::calendar, run});
            run.clear();
        }
    };
    std::string run;
    const std::string_view f = expanded;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const auto rest = f.substr(i);
        auto fraction = [&](std::size_t length, int digits, bool point) {
            calendar(run);
            segments_.push_back({Kind::fraction, {}, digits, point});
            i += length - 1;
        };
        if (rest.starts_with("%%")) {
            run += "%%";
            ++i;
        } else if (rest.starts_with("%.3f") || rest.starts_with("%.6f") || rest.starts_with("%.9f")) {
            fraction(4, rest[2] - '0', true);
        } else if (rest.starts_with("%.f")) {
            fraction(3, 0, true);
        } else if (rest.starts_with("%3f") || rest.starts_with("%6f") || rest.starts_with("%9f")) {
            fraction(3, rest[1] - '0', false);
        } else if (rest.starts_with("%f")) {
            fraction(2, 9, false);
        } else if (rest.starts_with("%:z")) {
            calendar(run);
            segments_.push_back({Kind::offset, {}});
            i += 2;
        } else {
            run += f[i];
        }
    }
    calendar(run);
}

void DateFormat::write(std::chrono::system_clock::time_point time, std::string& out) const {
    using namespace std::chrono;
    const auto since = time.time_since_epoch();
    auto secs = duration_cast<seconds>(since);
    if (secs > since) {
        secs -= seconds{1};
    }
    const auto nanos = static_cast<std::uint32_t>(duration_cast<nanoseconds>(since - secs).count());
    const auto second = static_cast<std::time_t>(secs.count());
    auto& cache = caches.for_format(id_);
    if (!cache.filled || cache.second != second) {
        cache.filled = true;
        cache.second = second;
        if (utc_) {
            gmtime_r(&second, &cache.tm);
        } else {
            localtime_r(&second, &cache.tm);
        }
        cache.calendar.clear();
        for (const auto& s : segments_) {
            if (s.kind != Kind::calendar) {
                continue;
            }
            char buffer[256];
            // strftime cannot tell an empty result from one too long; a leading blank can.
            const auto format = " " + s.text;
            const auto n = strftime_l(buffer, sizeof buffer, format.c_str(), &cache.tm, c_locale());
            cache.calendar.emplace_back(n > 0 ? buffer + 1 : "", n > 0 ? n - 1 : 0);
        }
    }
    std::size_t next_calendar = 0;
    for (const auto& s : segments_) {
        switch (s.kind) {
            case Kind::calendar:
                out += cache.calendar[next_calendar++];
                break;
            case Kind::fraction: {
                auto digits = s.digits;
                if (digits == 0) {
                    digits = nanos == 0 ? 0 : nanos % 1'000'000 == 0 ? 3 : nanos % 1'000 == 0 ? 6 : 9;
                }
                if (digits == 0) {
                    break;
                }
                if (s.point) {
                    out += '.';
                }
                const auto value = digits == 3 ? nanos / 1'000'000 : digits == 6 ? nanos / 1'000 : nanos;
                fmt::format_to(std::back_inserter(out), "{:0{}}", value, digits);
                break;
            }
            case Kind::offset: {
                const auto offset = cache.tm.tm_gmtoff;
                const auto minutes = (offset < 0 ? -offset : offset) / 60;
                fmt::format_to(std::back_inserter(out), "{}{:02}:{:02}", offset < 0 ? '-' : '+',
                               minutes / 60, minutes % 60);
                break;
            }
        }
    }
}

}  // namespace kelmo::logging
