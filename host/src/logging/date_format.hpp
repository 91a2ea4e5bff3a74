#pragma once
// strftime formats as log configurations write them: "%.3f" is a point and three digits of
// milliseconds (truncated), "%.f" the shortest of 3, 6 or 9 digits, "%:z" the offset as +hh:mm,
// "%+" the RFC 3339 form.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo::logging {

class DateFormat {
public:
    DateFormat(std::string_view format, bool utc);

    void write(std::chrono::system_clock::time_point time, std::string& out) const { out += text(time); }

    // Valid until the thread's next use of this or another format.
    std::string_view text(std::chrono::system_clock::time_point time) const;

private:
    enum class Kind : std::uint8_t { calendar, fraction, offset };
    struct Segment {
        Kind kind;
        std::string text;  // calendar: the strftime format
        int digits = 0;    // fraction: 3, 6, 9, or 0 for the shortest
        bool point = true;
    };

    std::vector<Segment> segments_;
    bool utc_;
    std::int64_t unit_ = 1'000'000'000;  // nanoseconds in the finest fraction the text shows
    std::uint64_t id_;  // tells the per-thread cache which format it holds
};

}  // namespace kelmo::logging
