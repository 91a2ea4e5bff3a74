// One main for every framework test: GTK is initialised once, on the main thread, except when
// the tests are only being listed (no display needed then).
#include <cstring>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

int main(int argc, char** argv) {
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
