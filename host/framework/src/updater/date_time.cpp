#include "updater/date_time.hpp"

#include <fmt/format.h>

namespace framework::updater {
namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Reads exactly width digits.
    std::expected<int, Error> number(std::size_t width, std::string_view what) {
        int value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') {
                return std::unexpected(Error{fmt::format("the {} must have {} digits", what, width)});
            }
            value = value * 10 + (text_[at_++] - '0');
        }
        return value;
    }
    bool take(std::string_view any_of) {
        if (at_ < text_.size() && any_of.find(text_[at_]) != std::string_view::npos) {
            ++at_;
            return true;
        }
        return false;
    }
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool done() const { return at_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

std::expected<void, Error> in_range(const std::expected<int, Error>& value, int low, int high,
                                          std::string_view what) {
    if (!value) {
        return std::unexpected(value.error());
    }
    if (*value < low || *value > high) {
        return std::unexpected(Error{fmt::format("the {} {} is out of range", what, *value)});
    }
    return {};
}

std::expected<void, Error> separator(Reader& in, std::string_view any_of, std::string_view what) {
    if (!in.take(any_of)) {
        return std::unexpected(Error{fmt::format("expected {}", what)});
    }
    return {};
}

}  // namespace

std::expected<void, Error> check_rfc3339(std::string_view text) {
    Reader in(text);
    auto year = in.number(4, "year");
    std::expected<void, Error> ok = year ? separator(in, "-", "`-` after the year") : std::unexpected(year.error());
    std::expected<int, Error> month = 0, day = 0;
    if (ok) {
        month = in.number(2, "month");
        ok = in_range(month, 1, 12, "month");
    }
    if (ok) ok = separator(in, "-", "`-` after the month");
    if (ok) {
        day = in.number(2, "day");
        ok = in_range(day, 1, days_in_month(*year, *month), "day");
    }
    if (ok) ok = separator(in, "Tt", "`T` between the date and the time");
    if (ok) ok = in_range(in.number(2, "hour"), 0, 23, "hour");
    if (ok) ok = separator(in, ":", "`:` after the hour");
    if (ok) ok = in_range(in.number(2, "minute"), 0, 59, "minute");
    if (ok) ok = separator(in, ":", "`:` after the minute");
    if (ok) ok = in_range(in.number(2, "second"), 0, 60, "second");
    if (ok && in.take(".")) {
        ok = in_range(in.number(1, "fraction of a second"), 0, 9, "fraction of a second");
        while (ok && in.peek() >= '0' && in.peek() <= '9') {
            (void)in.number(1, "fraction of a second");
        }
    }
    if (ok && !in.take("Zz")) {
        ok = separator(in, "+-", "an offset: `Z` or a signed hour and minute");
        if (ok) ok = in_range(in.number(2, "offset hour"), 0, 23, "offset hour");
        if (ok) ok = separator(in, ":", "`:` in the offset");
        if (ok) ok = in_range(in.number(2, "offset minute"), 0, 59, "offset minute");
    }
    if (ok && !in.done()) {
        ok = std::unexpected(Error{"unexpected text after the offset"});
    }
    return ok;
}

}  // namespace framework::updater
