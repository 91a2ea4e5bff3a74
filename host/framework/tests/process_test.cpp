// Programs started from an argument list, without a shell.
#include <signal.h>

#include <gtest/gtest.h>

#include <framework/process.hpp>

namespace framework {
namespace {

// More than a pipe holds on both streams at once: a reader that took one stream after the other
// would wait for ever on a program blocked writing the other.
TEST(Process, CollectsBothStreamsInFullAndHowTheProgramEnded) {
    const std::string script = "head -c 300000 /dev/zero | tr '\\0' o; head -c 300000 /dev/zero | tr '\\0' e >&2; "
                               "read line; echo \"input=${line:-none}\"; exit 3";
    auto ran = run_collecting({"sh", {"sh", "-c", script}, Lookup::search_path});
    ASSERT_TRUE(ran) << ran.error().message;
    EXPECT_EQ(ran->ended.code, 3);
    EXPECT_FALSE(ran->ended.signal);
    EXPECT_EQ(ran->out, std::string(300000, 'o') + "input=none\n");
    EXPECT_EQ(ran->err, std::string(300000, 'e'));

    auto killed = run_collecting({"sh", {"sh", "-c", "kill -TERM $$"}, Lookup::search_path});
    ASSERT_TRUE(killed) << killed.error().message;
    EXPECT_FALSE(killed->ended.code);
    EXPECT_EQ(killed->ended.signal, SIGTERM);
}

TEST(Process, AProgramThatIsNotThereFailsWithTheSystemsReason) {
    for (auto lookup : {Lookup::search_path, Lookup::as_given}) {
        auto ran = run_program({"no-such-program-here", {"no-such-program-here"}, lookup});
        ASSERT_FALSE(ran);
        EXPECT_EQ(ran.error().message, "No such file or directory");
    }
    // A bare name is not looked up on PATH when the path is to be taken as given.
    EXPECT_FALSE(run_program({"true", {"true"}, Lookup::as_given}));
    EXPECT_EQ(run_program({"true", {"true"}, Lookup::search_path}).value().code, 0);
}

}  // namespace
}  // namespace framework
