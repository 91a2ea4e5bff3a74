// One main for every framework test: GTK is initialised once, on the main thread, except when
// the tests are only being listed (no display needed then).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

int main(int argc, char** argv) {
    // A test that restarts its process learns here what the new process was started with,
    // written under another name and renamed so that it is never read half made.
    if (const char* marker = std::getenv("FW_RESTARTED_MARKER")) {
        const std::string part = std::string(marker) + ".part";
        std::FILE* out = std::fopen(part.c_str(), "w");
        for (int i = 0; out != nullptr && i < argc; ++i) {
            std::fprintf(out, "%s\n", argv[i]);
        }
        return out != nullptr && std::fclose(out) == 0 && std::rename(part.c_str(), marker) == 0 ? 0 : 1;
    }
    testing::InitGoogleTest(&argc, argv);
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    }
    if (!listing && !testing::GTEST_FLAG(list_tests) && !gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no display: run the framework tests under xvfb-run\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
