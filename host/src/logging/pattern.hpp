#pragma once
// A line pattern ("[{d(%Y-%m-%d %H:%M:%S%.3f)} {h({l}):<5.5} {M}] {m}{n}") compiled once into
// the steps that make a line. A formatter it does not know is written into the line as
// "{ERROR: ...}".

#include <memory>
#include <string>
#include <string_view>

#include "logging/log.hpp"

namespace kelmo::logging {

class Pattern {
public:
    explicit Pattern(std::string_view text);

    // Appends the record's line to `out`; colour codes only when `colour`.
    void format(const log::Record& record, bool colour, std::string& out) const;

    struct Compiled;

private:
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace kelmo::logging
