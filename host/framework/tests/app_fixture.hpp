#pragma once
// Shared pieces of the framework's window tests: a temporary home, a small asset set
// compressed in the test, a configuration naming a local member site, and helpers that drive
// real web views until something happens.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <framework/application.hpp>

#include "gtk_driving.hpp"
#include "http_server.hpp"

namespace framework::testing {

// Brotli-compressed files kept alive for an AssetSet over them.
class TestAssets {
public:
    void add(std::string key, std::string content);
    AssetSet set();  // valid while this object lives and gets no more files

private:
    struct File {
        std::string key;
        std::string compressed;
        std::size_t unpacked_size;
    };
    std::vector<File> files_;
    std::vector<AssetEntry> entries_;
};

using testing_gtk::pump_for;
using testing_gtk::pump_until;

// Runs body (a function body that may use await) in the page; its value, or the text it threw.
struct ScriptResult {
    bool ok = false;
    nlohmann::ordered_json value;  // on success
    std::string error;     // on failure
};
ScriptResult run_script(const Window& window, const std::string& body);

// Waits until the window's page has finished loading.
bool wait_loaded(const Window& window);

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The configuration of the test application; member site http://127.0.0.1 in "report_window".
    AppConfig config() const;
    // Builds the application from builder with the test asset set and config().
    App build(Builder& builder);
    App build(Builder& builder, AppConfig config);

    std::filesystem::path home_;
    TestAssets assets_;
    HttpServer server_;
    std::vector<App> apps_;
};

// The page every asset of the test set shows: it records the events it hears in window.heard.
inline constexpr std::string_view listening_page = R"(<!doctype html><html><head><meta charset="utf-8">
<script>window.heard = [];
window.__FRAMEWORK__ && ['ping', 'pong', 'framework://resized'].forEach(e =>
  window.__FRAMEWORK__.listen(e, m => window.heard.push(m)));
</script></head><body>page</body></html>)";

}  // namespace framework::testing
