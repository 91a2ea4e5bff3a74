// GTK is initialised once on the main thread, except when the tests are only being listed.
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!testing::GTEST_FLAG(list_tests) && !gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no display: run these tests under xvfb-run\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
