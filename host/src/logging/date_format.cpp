#include "logging/date_format.hpp"

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <locale.h>
#include <map>
#include <mutex>

#include <fmt/format.h>

namespace kelmo::logging {

namespace {

// One number per format text and zone, so that patterns which show the same date (a console's
// and a file's, or the same pattern before and after a reload) share each thread's text.
std::uint64_t id_of(std::string_view format, bool utc) {
    struct Ids {
        std::mutex mutex;
        std::map<std::pair<std::string, bool>, std::uint64_t> ids;
    };
    // Never destroyed: the watcher may compile a configuration while the process exits.
    static auto* known = new Ids;
    const std::lock_guard lock(known->mutex);
    return known->ids.try_emplace({std::string(format), utc}, known->ids.size() + 1).first->second;
}

// Names of days and months as the configuration's format language has them, whatever locale
// the toolkit sets for the program.
locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const auto q = a / b;
    return a % b != 0 && a < 0 ? q - 1 : q;
}

// What the C library's local time follows, as its last tzset left it: a change of the time
// zone between two lines changes one of these. Read unlocked; a change is rare and any value
// read is one the zone had.
struct Zone {
    const char* standard = nullptr;
    const char* summer = nullptr;
    long offset = 0;
    int has_summer = 0;
    bool operator==(const Zone&) const = default;
};

Zone local_zone() { return {::tzname[0], ::tzname[1], ::timezone, ::daylight}; }

// Beside the cache's other fields, so that a line reads one or two cache lines.
using Text = fmt::basic_memory_buffer<char, 64>;

void add(Text& out, std::string_view s) { out.append(s.data(), s.data() + s.size()); }

void add_digits(Text& out, std::uint32_t value, int digits) {
    char text[9];
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(text, text + digits);
}

// Each thread's last text of each format, for the span of the format's finest unit (so a line
// usually copies the text made for its millisecond), and the calendar of its second, so
// that strftime and the time-zone lookup run once a second rather than once a line. A few
// formats at once, because a line usually goes to a console and a file, each with its own
// pattern.
struct FormatCache {
    std::uint64_t id = 0;
    bool filled = false;
    std::int64_t begin = 0;  // the nanoseconds that the text holds for: [begin, end)
    std::int64_t end = 0;
    Zone zone;
    Text text;
    std::int64_t second = 0;
    std::tm tm{};
    std::vector<std::string> calendar;
    std::string offset;  // the "%:z" text of the second
};

struct Caches {
    std::array<FormatCache, 4> slots;
    std::size_t next = 0;

    FormatCache& for_format(std::uint64_t id) {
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

DateFormat::DateFormat(std::string_view format, bool utc) : utc_(utc), id_(id_of(format, utc)) {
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
    for (const auto& s : segments_) {
        if (s.kind == Kind::fraction) {
            const auto digits = s.digits == 0 ? 9 : s.digits;
            unit_ = std::min<std::int64_t>(unit_, digits == 3 ? 1'000'000 : digits == 6 ? 1'000 : 1);
        }
    }
}

std::string_view DateFormat::text(std::chrono::system_clock::time_point time) const {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    const auto zone = utc_ ? Zone{} : local_zone();
    auto& cache = caches.for_format(id_);
    if (cache.filled && since >= cache.begin && since < cache.end && cache.zone == zone) {
        return {cache.text.data(), cache.text.size()};
    }
    const auto second = floor_div(since, 1'000'000'000);
    const auto nanos = static_cast<std::uint32_t>(since - second * 1'000'000'000);
    if (!cache.filled || cache.second != second || cache.zone != zone) {
        const auto t = static_cast<std::time_t>(second);
        if (utc_) {
            gmtime_r(&t, &cache.tm);
        } else {
            localtime_r(&t, &cache.tm);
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
        const auto offset = cache.tm.tm_gmtoff;
        const auto minutes = (offset < 0 ? -offset : offset) / 60;
        cache.offset = fmt::format("{}{:02}:{:02}", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
        cache.filled = true;
        cache.second = second;
        // As the lookup left it: the first lookup of a process sets the zone up.
        cache.zone = utc_ ? Zone{} : local_zone();
    }
    // An empty span at the ends of the clock's range, where the span's ends would not fit.
    using limits = std::numeric_limits<std::int64_t>;
    const auto tick = floor_div(since, unit_);
    const bool fits = tick > limits::min() / unit_ && tick < limits::max() / unit_;
    cache.begin = fits ? tick * unit_ : since;
    cache.end = fits ? cache.begin + unit_ : since;
    auto& text = cache.text;
    text.clear();
    std::size_t next_calendar = 0;
    for (const auto& s : segments_) {
        switch (s.kind) {
            case Kind::calendar:
                add(text, cache.calendar[next_calendar++]);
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
                    text.push_back('.');
                }
                add_digits(text, digits == 3 ? nanos / 1'000'000 : digits == 6 ? nanos / 1'000 : nanos, digits);
                break;
            }
            case Kind::offset:
                add(text, cache.offset);
                break;
        }
    }
    return {text.data(), text.size()};
}

}  // namespace kelmo::logging
