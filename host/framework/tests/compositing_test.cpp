/*
 * Checks when compositing is left off: when no render node in a dri folder can be opened and the
 * user has set none of WebKit's own variables. Each case builds its folder under a temporary root,
 * and the variable lookup is passed in as a function, so neither the machine's devices nor its
 * environment decides the result.
 */
#include <unistd.h>

#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gtk/compositing.hpp"

namespace framework {
namespace {

namespace fs = std::filesystem;

// A dri folder made of the entries a case names: a plain file opens like a render node, a folder
// of the same name does not.
class Compositing : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart; clearing the folder
        // first covers leftovers of an earlier process with the same id.
        root_ = fs::temp_directory_path() / fmt::format("fw-dri-{}", ::getpid());
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Only names the folder. A case without entries never creates it, which is how "no dri folder"
    // is tested.
    fs::path dri(int number) const { return root_ / std::to_string(number); }

    fs::path root_;
};

TEST_F(Compositing, OffOnlyWhereNoRenderNodeOpensAndTheUserChoseNothing) {
    const auto nothing_set = [](const char*) { return false; };
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::vector<std::string> dangling;
        bool off;
    };
    const Case cases[] = {
        {"no dri folder", {}, {}, {}, true},
        {"a card but no render node", {"card0"}, {}, {}, true},
        {"a render node that opens", {"card0", "renderD128"}, {}, {}, false},
        {"a render node that cannot be opened", {}, {"renderD128"}, {}, true},
        {"a render node that is gone", {}, {}, {"renderD128"}, true},
        {"one of two that opens", {"renderD129"}, {"renderD128"}, {}, false},
    };
    int number = 0;
    for (const auto& c : cases) {
        const fs::path folder = dri(number++);
        if (!c.files.empty() || !c.folders.empty() || !c.dangling.empty()) {
            fs::create_directories(folder);
        }
        for (const auto& name : c.files) std::ofstream(folder / name).put('\0');
        for (const auto& name : c.folders) fs::create_directory(folder / name);
        // Nothing creates "nowhere", so the link is listed in the folder but cannot be opened.
        for (const auto& name : c.dangling) fs::create_symlink(root_ / "nowhere", folder / name);
        EXPECT_EQ(compositing_left_off(folder, nothing_set), c.off) << c.what;
    }
}

TEST_F(Compositing, AChoiceMadeWithWebKitsOwnVariablesIsLeftAlone) {
    for (const char* chosen : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE",
                               "WEBKIT_FORCE_COMPOSITING_MODE"}) {
        // This folder does not exist, which without a choice would give true, so false can only
        // come from the variable.
        EXPECT_FALSE(compositing_left_off(dri(0), [&](const char* variable) { return std::string(variable) == chosen; }))
            << chosen;
    }
}

}  // namespace
}  // namespace framework
