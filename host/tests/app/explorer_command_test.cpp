/*
 * Checks the arguments that show a file in Windows Explorer and the single command line built from
 * them. explorer_arguments turns slashes into backslashes, and windows_command_line then quotes
 * the result.
 */
#include "utils/explorer_command.hpp"

#include <gtest/gtest.h>

namespace kelmo::utils {
namespace {

TEST(ExplorerCommand, SelectsThePathWithWindowsSeparators) {
    EXPECT_EQ(explorer_arguments("C:/d/x.dxf"),
              (std::vector<std::string>{"explorer.exe", "/select,", "C:\\d\\x.dxf"}));
}

TEST(ExplorerCommand, CommandLineQuotesLikeWindows) {
    struct Case {
        const char* path;
        const char* line;
    };
    const Case cases[] = {
        {"C:/d/x.dxf", R"("explorer.exe" /select, C:\d\x.dxf)"},
        {"C:\\my docs/x.dxf", R"("explorer.exe" /select, "C:\my docs\x.dxf")"},
        {"C:/a\tb/x.dxf", "\"explorer.exe\" /select, \"C:\\a\tb\\x.dxf\""},
        // A trailing backslash inside quotes is doubled so it does not escape the closing quote.
        {"C:/my docs/", R"("explorer.exe" /select, "C:\my docs\\")"},
        {"C:/d/", R"("explorer.exe" /select, C:\d\)"},
        {"a\"b", R"("explorer.exe" /select, a\"b)"},
        {"", R"("explorer.exe" /select, "")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(windows_command_line(explorer_arguments(c.path)), c.line);
    }
}

}  // namespace
}  // namespace kelmo::utils
