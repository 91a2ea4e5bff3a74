// The installers' command lines in their Windows form.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "updater/installer_args.hpp"
#include "updater/installer_start.hpp"

namespace framework::updater {
namespace {

using ::testing::ElementsAre;

TEST(UpdaterInstallerArgs, LaunchArgumentsAreEscapedForTheMsiProperty) {
    struct Case {
        std::string_view arg, escaped;
    };
    const Case cases[] = {
        {"", R"("""")"},
        {"-x", "-x"},
        {"--mode=a", "--mode=a"},
        {"--mode=a b", R"(--mode=""a b"")"},
        {"a b", R"(""a b"")"},
        {R"(say "hi")", R"(""say """"hi"""""")"},
        {R"(--name="x")", R"(--name=""""""x"""""")"},
        {"-flag with blank", R"(""-flag with blank"")"},  // a dash without "=" is quoted whole
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape_launch_arg(c.arg), c.escaped) << c.arg;
    }
}

TEST(UpdaterInstallerArgs, MsiexecArguments) {
    EXPECT_THAT(msiexec_args(R"(C:\Temp\.tmpAbc123\.tmpXyz789.msi)", "basicUi", {}, {"--mode=a b", "-x"}),
                ElementsAre("/i", R"("C:\Temp\.tmpAbc123\.tmpXyz789.msi")", "/qb+", "/promptrestart",
                            "AUTOLAUNCHAPP=True", R"(LAUNCHAPPARGS="--mode=""a b"" -x")"));
    EXPECT_THAT(msiexec_args("p.msi", "quiet", {"/l*v", "log.txt"}, {""}),
                ElementsAre("/i", "\"p.msi\"", "/quiet", "/promptrestart", "/l*v", "log.txt", "AUTOLAUNCHAPP=True",
                            R"(LAUNCHAPPARGS="""""")"));
    EXPECT_THAT(msiexec_args("p.msi", "passive", {}, {}),
                ElementsAre("/i", "\"p.msi\"", "/passive", "/promptrestart", "AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=\"\""));
    EXPECT_EQ(msiexec_file(std::nullopt), "msiexec.exe");
    EXPECT_EQ(msiexec_file(std::string(R"(C:\Windows)")), R"(C:\Windows\System32\msiexec.exe)");
    EXPECT_EQ(local_program(msiexec_file(std::string(R"(C:\Windows)"))), "msiexec");
    EXPECT_EQ(local_program(msiexec_file(std::nullopt)), "msiexec");
}

TEST(UpdaterInstallerArgs, NsisArguments) {
    EXPECT_THAT(nsis_args("basicUi", {"--mode=a b", ""}, {"/D=x"}),
                ElementsAre("/UPDATE", "/ARGS", "--mode=a b", "", "/D=x"));
    EXPECT_THAT(nsis_args("quiet", {}, {}), ElementsAre("/S", "/R", "/NS", "/UPDATE", "/ARGS"));
    EXPECT_THAT(nsis_args("passive", {"-x"}, {}), ElementsAre("/P", "/R", "/NS", "/UPDATE", "/ARGS", "-x"));
    EXPECT_EQ(parameter_text(nsis_args("basicUi", {"a b", "-x"}, {})), "/UPDATE /ARGS a b -x");
}

TEST(UpdaterInstallerArgs, ElevatedTask) {
    EXPECT_EQ(elevated_task_name("kelmo.exe"), "Update kelmo - Skip UAC");
    EXPECT_EQ(elevated_task_name("my.exe.tool.exe"), "Update my.tool - Skip UAC");
    EXPECT_THAT(schtasks_query_args("Update kelmo - Skip UAC"), ElementsAre("/QUERY", "/TN", "Update kelmo - Skip UAC"));
    EXPECT_THAT(schtasks_run_args("Update kelmo - Skip UAC"), ElementsAre("/RUN", "/TN", "Update kelmo - Skip UAC"));
    EXPECT_EQ(moved_package_path("/tmp/.tmpAbc123", "kelmo.exe"), "/tmp/kelmo.msi");
    EXPECT_EQ(moved_package_path("/tmp/.tmpAbc123", "kelmo"), "/tmp/kelmo.msi");
}

}  // namespace
}  // namespace framework::updater
