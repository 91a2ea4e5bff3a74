/*
 * Drives real GTK windows through the framework and compares what its API and handlers report with
 * what GTK, the X server and the page see. A test builds an application, gets a window from it and
 * turns the main loop with pump_until or pump_for, because many effects arrive only while the loop
 * runs. The Windows fixture registers a handler that records events in its fields, which the tests
 * read after pumping. The Building tests fill a Builder of their own, mostly to look at what
 * happens while build is still running.
 */
#include <atomic>
#include <future>
#include <thread>

#include <gmock/gmock.h>

#include "app_fixture.hpp"

#include <framework/log_sink.hpp>
#include <framework/tasks.hpp>

#include <framework/menu.hpp>

#include "gtk/native.hpp"
#include "gtk_driving.hpp"

namespace framework::testing {
namespace {

// The functions field of the window's Motif hints, as X11 window managers read it; none when the
// hints do not set it (bit 0 of their flags).
std::optional<long> motif_functions(GtkWindow* window) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    GdkAtom type = GDK_NONE;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    // A window that is not yet realized has no GdkWindow, and one without the property gives
    // nothing to read; both end as nullopt, so callers cannot tell them apart.
    if (gdk_window == nullptr ||
        !gdk_property_get(gdk_window, gdk_atom_intern_static_string("_MOTIF_WM_HINTS"), GDK_NONE, 0, 5, FALSE,
                          &type, &format, &length, &data)) {
        return std::nullopt;
    }
    std::optional<long> functions;
    const auto* hints = reinterpret_cast<const long*>(data);  // format 32 comes as longs
    // The length is in bytes, so two whole longs must have come before hints[1] may be read: 16
    // bytes where a long has 8. The flags in hints[0] say whether the functions in hints[1] count.
    if (format == 32 && length >= static_cast<gint>(2 * sizeof(long)) && (hints[0] & 1) != 0) {
        functions = hints[1];
    }
    // The data is a copy that GDK allocated for the caller; the value wanted from it is already in
    // functions.
    g_free(data);
    return functions;
}

// Records what the window handler hears. Close requests are refused unless a test clears prevent_,
// so a window that goes away under the default was not closed by way of a request.
class Windows : public AppFixture {
protected:
    App app_with_events() {
        Builder builder;
        // The handler captures the fixture and looks at prevent_ at each request, so a test may
        // change it after the build as well.
        builder.on_window_event([this](Window& window, WindowEvent& event) {
            std::visit(
                [&](auto& e) {
                    using E = std::decay_t<decltype(e)>;
                    // Only the branch for the actual event type is compiled, so prevent_close and
                    // size need to exist just on the types that use them. An event of another type
                    // matches no branch and is dropped.
                    if constexpr (std::is_same_v<E, CloseRequested>) {
                        closes_.push_back(window.label());
                        if (prevent_) {
                            e.prevent_close();
                        }
                    } else if constexpr (std::is_same_v<E, Destroyed>) {
                        destroyed_.push_back(window.label());
                    } else if constexpr (std::is_same_v<E, Resized>) {
                        resized_.push_back(e.size);
                    }
                },
                event);
        });
        return build(builder);
    }

    // Whether the handler refuses close requests.
    bool prevent_ = true;
    std::vector<std::string> closes_;
    std::vector<std::string> destroyed_;
    // In the order they were heard, so back() is the latest size.
    std::vector<Size> resized_;
};

// Contrasts the two ways to close: a request from the desktop, which the handler can refuse, and
// Window::close, which does not ask. That is why closes_ still has one entry after both.
TEST_F(Windows, CloseRequestCanBePreventedAndCloseRaisesNone) {
    auto app = app_with_events();
    auto window = *app.window_builder("main", "./index.html").build();

    gtk_window_close(gtk::native_window(window));  // what the window manager's close does
    // A fixed time, because the test wants to see that nothing happens and so has no condition to
    // pump for.
    pump_for(std::chrono::milliseconds(100));
    EXPECT_EQ(closes_, std::vector<std::string>{"main"});
    EXPECT_TRUE(window.is_alive());
    EXPECT_TRUE(app.get_window("main"));

    ASSERT_TRUE(window.close());
    EXPECT_TRUE(window.is_alive()) << "close is posted, never carried out inside the call";
    ASSERT_TRUE(pump_until([&] { return !window.is_alive(); }));
    EXPECT_EQ(closes_.size(), 1u);
    EXPECT_EQ(destroyed_, std::vector<std::string>{"main"});
    EXPECT_FALSE(app.get_window("main"));
    // The handle outlives its window and can still be called: show now reports a failure in its
    // result, while closing again counts as success.
    EXPECT_FALSE(window.show());
    EXPECT_TRUE(window.close()) << "nothing is left to close";
}

// The same request as in the test before, but let through: it alone leads to Destroyed, with no
// call of Window::close.
TEST_F(Windows, CloseRequestNotPreventedDestroysTheWindow) {
    prevent_ = false;
    auto app = app_with_events();
    auto window = *app.window_builder("main", "./index.html").build();
    gtk_window_close(gtk::native_window(window));
    ASSERT_TRUE(pump_until([&] { return !window.is_alive(); }));
    EXPECT_EQ(closes_, std::vector<std::string>{"main"});
    EXPECT_EQ(destroyed_, std::vector<std::string>{"main"});
}

TEST_F(Windows, RequestsFromTheMainThreadActAtOnceAndFromWorkersThroughTheLoop) {
    auto app = app_with_events();
    auto window = *app.window_builder("main", "./index.html").build();
    ASSERT_TRUE(window.hide());
    // GTK is asked without pumping in between, which shows that a call on the main thread has
    // taken effect by the time it returns.
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(gtk::native_window(window))));
    ASSERT_TRUE(window.show());
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(gtk::native_window(window))));

    std::promise<std::expected<void, Error>> hidden;
    spawn([&] { hidden.set_value(window.hide()); });
    auto outcome = hidden.get_future();
    // The main thread must not block on the future, since the worker's request goes through the
    // loop that this thread turns. A wait of zero seconds only polls, and the loop runs between
    // the polls.
    ASSERT_TRUE(pump_until([&] { return outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(outcome.get());
    // The worker's success is not taken as proof that the window is hidden already; the effect is
    // pumped for separately.
    ASSERT_TRUE(pump_until([&] { return !gtk_widget_get_visible(GTK_WIDGET(gtk::native_window(window))); }));

    // Queries from a worker wait for the main loop's answer.
    std::promise<std::expected<bool, Error>> visible;
    spawn([&] { visible.set_value(window.is_visible()); });
    auto answer = visible.get_future();
    // Calling get right away would hang: the worker waits for the main loop, and the main loop
    // would wait for the worker.
    ASSERT_TRUE(pump_until([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get().value(), false);
}

TEST_F(Windows, BuilderSetsSizeMinimumAndOptions) {
    auto app = app_with_events();
    auto window = *app.window_builder("main", "./index.html")
                       .title("A title")
                       .inner_size(900, 700)
                       .min_inner_size(640, 480)
                       .decorations(false)
                       .skip_taskbar(true)
                       .visible(false)
                       .build();
    auto* native = gtk::native_window(window);
    EXPECT_STREQ(gtk_window_get_title(native), "A title");
    EXPECT_FALSE(gtk_window_get_decorated(native));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(native));
    EXPECT_FALSE(window.is_visible().value());
    ASSERT_TRUE(window.show());
    // The window was built hidden and its size settles only while the loop runs, so the width is
    // pumped for before the height is compared.
    ASSERT_TRUE(pump_until([&] { return window.inner_size()->width == 900; }));
    EXPECT_EQ(window.inner_size()->height, 700);
    EXPECT_EQ(window.url().value(), "fwtest://localhost/index.html");

    // The call goes straight to GTK, past the framework's own API, so the minimum has to hold
    // there too and not just for sizes given to the builder.
    gtk_window_resize(native, 300, 200);  // below the minimum
    pump_for(std::chrono::milliseconds(300));
    EXPECT_GE(window.inner_size()->width, 640);
    EXPECT_GE(window.inner_size()->height, 480);

    // The label alone decides: another page under the label of a living window is still refused.
    EXPECT_FALSE(app.window_builder("main", "./other.html").build()) << "labels are unique";
}

// Sizes count the page and not the menu bar. For a page 1080 high the GTK window must be 1080 plus
// the height of the bar; if the bar were taken out of the 1080, the page would come out shorter.
TEST_F(Windows, WithAMenuBarTheSizesAreThoseOfThePage) {
    auto app = app_with_events();
    Menu menu{{Submenu{"File", true, {MenuItem{"quit", "Quit"}}}}};
    auto window = *app.window_builder("main", "./index.html")
                       .menu(menu)
                       .decorations(false)
                       .inner_size(1920, 1080)
                       .min_inner_size(1000, 700)
                       .visible(false)
                       .build();
    ASSERT_TRUE(window.show());
    ASSERT_TRUE(wait_loaded(window));
    auto* view = GTK_WIDGET(gtk::native_web_view(window));
    // Asks the page for its own viewport, so the layout inside the web view is checked as well as
    // the GTK allocation.
    auto page_size = [&] { return run_script(window, "return [innerWidth, innerHeight]").value; };
    ASSERT_TRUE(pump_until([&] { return page_size() == nlohmann::ordered_json{1920, 1080}; })) << page_size();
    EXPECT_EQ(gtk_widget_get_allocated_height(view), 1080);
    EXPECT_EQ(window.inner_size()->width, 1920);
    EXPECT_EQ(window.inner_size()->height, 1080);

    gtk_window_resize(gtk::native_window(window), 300, 200);  // below the minimum
    // Waits for the height to leave 1080 first and then lets it settle; comparing at once could
    // still meet the old size or one on the way.
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_allocated_height(view) < 1080; }));
    pump_for(std::chrono::milliseconds(200));
    // The 300 by 200 asked for is raised to the minimum of 1000 by 700. Were the minimum applied
    // to the whole window, the view would be lower than 700 by the height of the bar.
    EXPECT_EQ(gtk_widget_get_allocated_width(view), 1000);
    EXPECT_EQ(gtk_widget_get_allocated_height(view), 700);
    EXPECT_EQ(window.inner_size()->height, 700);
    // An assertion, not an expectation, because back() on an empty vector is undefined.
    ASSERT_FALSE(resized_.empty());
    EXPECT_EQ(resized_.back().height, 700);
}

TEST_F(Windows, ResizesReachTheHandlerAndThePageOfThatWindow) {
    auto app = app_with_events();
    auto window = *app.window_builder("main", "./index.html").inner_size(800, 600).build();
    auto other = *app.window_builder("other", "./other.html").build();
    ASSERT_TRUE(wait_loaded(window));
    ASSERT_TRUE(wait_loaded(other));
    gtk_window_resize(gtk::native_window(window), 1000, 650);
    // Counts only messages with exactly the new size, so events for other sizes do not disturb the
    // result. The page gets its message through the loop, hence the repeated question.
    ASSERT_TRUE(pump_until([&] {
        return run_script(window, "return window.heard.filter(m => m.event === 'framework://resized' && "
                                  "m.payload.width === 1000 && m.payload.height === 650).length")
                   .value == 1;
    }));
    EXPECT_FALSE(resized_.empty());
    EXPECT_EQ(resized_.back().width, 1000);
    // Asked only after the first page has its message. Right after the resize a count of zero
    // would prove nothing, as no page might have heard of it yet.
    EXPECT_EQ(run_script(other, "return window.heard.filter(m => m.payload.width === 1000).length").value, 0);
}

TEST_F(Windows, PagesUseTheWindowOperations) {
    auto app = app_with_events();
    auto main = *app.window_builder("main", "./index.html").build();
    ASSERT_TRUE(wait_loaded(main));
    // The script awaits create before it asks exists, so the answer true shows that the window can
    // be found as soon as create has resolved.
    auto created = run_script(main, R"(
        await window.__FRAMEWORK__.invoke('framework:window|create',
            {label: 'login_window', url: './other.html', width: 500, height: 400, visible: false, title: 'Login'});
        return await window.__FRAMEWORK__.invoke('framework:window|exists', {label: 'login_window'}))");
    ASSERT_TRUE(created.ok) << created.error;
    EXPECT_EQ(created.value, true);
    auto login = app.get_window("login_window");
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->is_visible().value());

    auto shown = run_script(main, R"(
        await window.__FRAMEWORK__.invoke('framework:window|show', {label: 'login_window'});
        return await window.__FRAMEWORK__.invoke('framework:window|is_visible', {label: 'login_window'}))");
    EXPECT_EQ(shown.value, true);
    // The label may be left out, and the answer is still a size with a width.
    auto own = run_script(main, "return await window.__FRAMEWORK__.invoke('framework:window|inner_size')");
    EXPECT_TRUE(own.value.contains("width"));

    // An operation on an unknown label rejects the promise, and the error names the label.
    auto missing = run_script(main, "return await window.__FRAMEWORK__.invoke('framework:window|show', {label: 'nope'})");
    EXPECT_EQ(missing.error, "window nope not found");

    auto closed = run_script(main, "return await window.__FRAMEWORK__.invoke('framework:window|close', {label: 'login_window'})");
    EXPECT_TRUE(closed.ok);
    ASSERT_TRUE(pump_until([&] { return !login->is_alive(); }));
    // A close asked for by a page raises no close request, just like Window::close. With prevent_
    // still true, a request would have been recorded and refused, and the window would have
    // stayed.
    EXPECT_TRUE(closes_.empty());
}

TEST_F(Windows, WindowsThatMayNotBeMinimisedOrMaximisedSayItInTheirMotifHints) {
    auto app = app_with_events();
    struct Case {
        const char* label;
        bool minimizable;
        bool maximizable;
        // The expected functions field; nullopt when both are allowed, since the hints then do not
        // set the field at all.
        std::optional<long> functions;
    };
    // With GDK_FUNC_ALL set the other bits are taken away instead of granted. ALL | MINIMIZE, 1 |
    // 8 = 9, thus means everything except minimising, and the last case, 1 | 8 | 16 = 25, leaves
    // out both.
    for (const auto& c : {Case{"both", true, true, std::nullopt},
                          Case{"no_minimize", false, true, GDK_FUNC_ALL | GDK_FUNC_MINIMIZE},
                          Case{"no_maximize", true, false, GDK_FUNC_ALL | GDK_FUNC_MAXIMIZE},
                          Case{"neither", false, false, GDK_FUNC_ALL | GDK_FUNC_MINIMIZE | GDK_FUNC_MAXIMIZE}}) {
        // Decorations are kept in the same property under a flag of their own, so switching them
        // off here also checks that writing one setting does not lose the other.
        auto window = *app.window_builder(c.label, "./other.html")
                           .minimizable(c.minimizable)
                           .maximizable(c.maximizable)
                           .decorations(false)
                           .build();
        EXPECT_EQ(motif_functions(gtk::native_window(window)), c.functions) << c.label;
    }

    // A hidden window gets its hints once it is shown; a page asks with the option names.
    auto main = *app.window_builder("main", "./index.html").build();
    ASSERT_TRUE(wait_loaded(main));
    auto created = run_script(main, R"(
        await window.__FRAMEWORK__.invoke('framework:window|create', {label: 'feedback_window',
            url: './other.html', resizable: false, minimizable: false, visible: false, alwaysOnTop: true});
        return null)");
    ASSERT_TRUE(created.ok) << created.error;
    auto feedback = *app.get_window("feedback_window");
    EXPECT_EQ(motif_functions(gtk::native_window(feedback)), std::nullopt);
    ASSERT_TRUE(feedback.show());
    // The window is also not resizable, but that does not show in this field: minimising alone is
    // taken away.
    EXPECT_EQ(motif_functions(gtk::native_window(feedback)), GDK_FUNC_ALL | GDK_FUNC_MINIMIZE);
    // A number is not accepted in place of a boolean, not even 0.
    auto mistyped = run_script(main, "return await window.__FRAMEWORK__.invoke('framework:window|create', "
                                     "{label: 'x', maximizable: 0})");
    EXPECT_THAT(mistyped.error, ::testing::StartsWith("invalid argument `maximizable`"));
}

TEST_F(Windows, MistypedWindowArgumentsAreRefusedWithTheirNames) {
    auto app = app_with_events();
    auto main = *app.window_builder("main", "./index.html").build();
    ASSERT_TRUE(wait_loaded(main));
    struct Case {
        const char* op;
        const char* args;
        const char* refused;
    };
    // A value of the wrong type is refused and not converted: width '500' is a string and does not
    // become 500. An empty object gets another message, as there the label is absent rather than
    // mistyped.
    for (const auto& [op, args, refused] : {
             Case{"create", "{label: 'x', width: '500'}", "invalid argument `width`"},
             Case{"create", "{label: 'x', visible: 'no'}", "invalid argument `visible`"},
             Case{"create", "{label: 7}", "invalid argument `label`"},
             Case{"create", "{}", "window create needs a label"},
             Case{"exists", "{label: 1}", "invalid argument `label`"},
             Case{"get", "{label: true}", "invalid argument `label`"},
             Case{"show", "{label: []}", "invalid argument `label`"},
         }) {
        // The arguments go in as values for the placeholders, so the braces in a text such as
        // {label: 7} reach the script as they are and are not read as format fields.
        auto outcome = run_script(
            main, fmt::format("return await window.__FRAMEWORK__.invoke('framework:window|{}', {})", op, args));
        EXPECT_FALSE(outcome.ok) << op << " " << args;
        EXPECT_THAT(outcome.error, ::testing::StartsWith(refused)) << op << " " << args;
    }
    // A refused create leaves nothing behind: no window x exists after the cases that used this
    // label, and the window of the calling page lives on.
    EXPECT_FALSE(app.get_window("x"));
    EXPECT_TRUE(main.is_alive());
}

TEST_F(Windows, PagesKeepLocalStorageUnderTheAssetOrigin) {
    auto app = app_with_events();
    auto first = *app.window_builder("main", "./index.html").build();
    ASSERT_TRUE(wait_loaded(first));
    auto stored = run_script(first, "localStorage.setItem('global', 'kept'); return location.origin");
    ASSERT_TRUE(stored.ok) << stored.error;
    // Local storage is kept per origin, so a different page in a second window finds the value
    // only if both pages have the same origin and share their storage.
    auto second = *app.window_builder("other", "./other.html").build();
    ASSERT_TRUE(wait_loaded(second));
    EXPECT_EQ(run_script(second, "return localStorage.getItem('global')").value, "kept");
}

TEST_F(Windows, MenuSitsAboveTheWebViewAndReportsChoicesWithItsWindow) {
    std::vector<std::pair<std::string, std::string>> chosen;
    Builder builder;
    builder.on_menu_event([&](Window& window, const std::string& id) { chosen.emplace_back(window.label(), id); });
    auto app = build(builder);
    Menu menu{{Submenu{"File", true,
                       {MenuItem{"palette", "Palette", "CmdOrCtrl+Shift+P"},
                        MenuItem{"silent", "Silent", std::nullopt, true, false}}}}};
    auto window = *app.window_builder("main", "./index.html").menu(menu).build();
    auto* native = gtk::native_window(window);
    auto box = testing_gtk::children(gtk_bin_get_child(GTK_BIN(native)));
    // Asserted because the next lines index the children. Their order is the order on the screen,
    // the bar first and the web view below it.
    ASSERT_EQ(box.size(), 2u);
    EXPECT_TRUE(GTK_IS_MENU_BAR(box[0]));
    EXPECT_EQ(box[1], GTK_WIDGET(gtk::native_web_view(window)));

    // CmdOrCtrl means Ctrl here, and with Shift held the key is the capital P. The key goes to the
    // window, so the choice is made through the accelerator and not by a click on the item.
    testing_gtk::press_key(native, GDK_KEY_P, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ASSERT_TRUE(pump_until([&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen.front(), (std::pair<std::string, std::string>{"main", "palette"}));

    auto handle = window.menu();
    ASSERT_TRUE(handle);
    ASSERT_TRUE(handle->set_checked("silent", true));
    EXPECT_TRUE(handle->is_checked("silent").value());
    // A window built without a menu has no handle to give.
    EXPECT_FALSE(app.window_builder("bare", "./other.html").build()->menu());

    // The accelerators' labels must let go of their group before it goes.
    std::vector<std::string> complaints;
    set_log_handler([&](LogLevel level, std::string_view target, std::string_view message) {
        // Keeps messages of level warn or more severe from outside the framework, where a
        // complaint from GTK would appear.
        if (level <= LogLevel::warn && !target.starts_with("framework")) {
            complaints.push_back(fmt::format("{}: {}", target, message));
        }
    });
    // Destroys the widget directly, so the menu and its accelerators are taken down by GTK and not
    // by way of Window::close.
    gtk_widget_destroy(GTK_WIDGET(native));
    pump_for(std::chrono::milliseconds(100));
    // The handler refers to the local complaints and must be taken off before that vector goes.
    set_log_handler(nullptr);
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(complaints.empty()) << complaints.front();
}

class Building : public AppFixture {};

TEST_F(Building, ConfiguredWindowsExistBeforeTheSetUpHookAndCommandsWaitForIt) {
    // The local is a copy with the name of the method, so this-> is needed to reach the method.
    // Windows added to the copy do not change the fixture's own configuration.
    auto config = this->config();
    config.windows.push_back({.label = "splashscreen", .url = "./index.html", .width = 600, .height = 400,
                              .center = true, .decorations = false, .resizable = false, .skip_taskbar = true,
                              .always_on_top = true, .maximizable = false});
    int setups = 0;
    bool hook_done = false;
    bool served_before_hook = false;
    Builder builder;
    builder.setup([&](App& app) -> std::expected<void, Error> {
               ++setups;
               auto splash = app.get_window("splashscreen");
               EXPECT_TRUE(splash);
               EXPECT_TRUE(splash && splash->is_visible().value());
               // Let the page load and send a command while the hook still runs.
               wait_loaded(*splash);
               // Sent without waiting for a result: the command is to stay unanswered until the
               // hook returns, so waiting for it here would hold up the hook itself.
               webkit_web_view_evaluate_javascript(gtk::native_web_view(*splash),
                                                   "window.__FRAMEWORK__.invoke('early').then(v => window.early = v)",
                                                   -1, nullptr, nullptr, nullptr, nullptr, nullptr);
               // Gives the command time to arrive while hook_done is still false. Without this the
               // last expectations would hold even if commands were served too early.
               pump_for(std::chrono::milliseconds(300));
               hook_done = true;
               return {};
           })
        .invoke_handler([&](Invoke call) {
            // Once true it stays true, so a later call after the hook cannot hide an early one.
            served_before_hook = served_before_hook || !hook_done;
            call.responder.resolve("late");
        });
    auto app = build(builder, config);
    // Checked straight after build, without pumping: the hook has run, once, by the time build
    // returns.
    EXPECT_EQ(setups, 1);
    auto splash = app.get_window("splashscreen");
    ASSERT_TRUE(splash);
    // The page sets window.early when its promise resolves; until then the script returns null in
    // place of undefined, and the question is asked again.
    ASSERT_TRUE(pump_until([&] { return run_script(*splash, "return window.early || null").value == "late"; }));
    EXPECT_FALSE(served_before_hook);
    auto* native = gtk::native_window(*splash);
    EXPECT_FALSE(gtk_window_get_decorated(native));
    EXPECT_FALSE(gtk_window_get_resizable(native));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(native));
    EXPECT_EQ(motif_functions(native), GDK_FUNC_ALL | GDK_FUNC_MAXIMIZE);
}

// The hook runs with the loop going: what the desktop sends meanwhile waits for the hook, and a
// close request is asked once it has returned.
TEST_F(Building, EventsBeforeTheSetUpHookHasReturnedReachTheHandlerAfterIt) {
    auto config = this->config();
    config.windows.push_back({.label = "splashscreen", .url = "./index.html", .width = 600, .height = 400});
    bool hook_done = false;
    std::vector<std::pair<std::string, bool>> heard;  // event, whether the hook had returned
    Builder builder;
    builder
        .setup([&](App& app) -> std::expected<void, Error> {
            auto* splash = gtk::native_window(*app.get_window("splashscreen"));
            EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(splash)));
            // The request is made and the loop turned while hook_done is false, so a handler
            // called too early would record false beside the event.
            gtk_window_close(splash);
            pump_for(std::chrono::milliseconds(300));
            hook_done = true;
            return {};
        })
        .on_window_event([&](Window&, WindowEvent& event) {
            // Events of other types get no name and are skipped, so that exactly two entries are
            // expected.
            const char* name = std::holds_alternative<CloseRequested>(event) ? "close requested"
                               : std::holds_alternative<Destroyed>(event)    ? "destroyed"
                                                                             : nullptr;
            if (name != nullptr) {
                heard.emplace_back(name, hook_done);
            }
        });
    auto app = build(builder, config);
    EXPECT_TRUE(app.get_window("splashscreen"));
    ASSERT_TRUE(pump_until([&] { return !app.get_window("splashscreen"); }));
    // The window may already be gone from the application before the handler has heard of it. The
    // outcome of this wait is not checked, as the comparison below fails in that case and shows
    // what was heard.
    pump_until([&] { return heard.size() == 2; });
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{{"close requested", true}, {"destroyed", true}}));
}

// What the X server shows at the middle of the window.
std::optional<Color> middle_pixel(GtkWindow* window) {
    GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
    // A single pixel is read, at 300, 200 in a window of 600 by 400. A window that is not realized
    // gives no pixbuf and ends as nullopt.
    GdkPixbuf* pixel = shown ? gdk_pixbuf_get_from_window(shown, gdk_window_get_width(shown) / 2,
                                                          gdk_window_get_height(shown) / 2, 1, 1)
                             : nullptr;
    if (pixel == nullptr) {
        return std::nullopt;
    }
    const guchar* rgb = gdk_pixbuf_read_pixels(pixel);
    // The colour is copied before the pixbuf that owns the bytes is released. Alpha is fixed at
    // 255, so the result can equal only an opaque configured colour.
    Color color{rgb[0], rgb[1], rgb[2], 255};
    g_object_unref(pixel);
    return color;
}

// The web view's first frame comes long after the window's: until then, and beneath a page with
// no background of its own, the window shows its configured colour.
TEST_F(Building, AConfiguredBackgroundIsOnTheScreenBeforeTheSetUpHookRuns) {
    const Color blue{0x1f, 0x5f, 0xbf, 0xff};
    assets_.add("/plain.html", "<!doctype html><html><body>plain</body></html>");
    auto config = this->config();
    config.windows.push_back(
        {.label = "splashscreen", .url = "./plain.html", .width = 600, .height = 400, .background_color = blue});
    // Stays empty if the hook does not run or no pixel can be read, and then differs from blue.
    std::optional<Color> before_hook;
    Builder builder;
    builder.setup([&](App& app) -> std::expected<void, Error> {
        before_hook = middle_pixel(gtk::native_window(*app.get_window("splashscreen")));
        return {};
    });
    auto app = build(builder, config);
    EXPECT_EQ(before_hook, blue);
    auto splash = app.get_window("splashscreen");
    ASSERT_TRUE(splash && wait_loaded(*splash));
    // Loading can finish before the web view has drawn, so the pixel is read repeatedly until it
    // matches.
    EXPECT_TRUE(pump_until([&] { return middle_pixel(gtk::native_window(*splash)) == blue; }));
}

// The icon follows each window's first frame: a configured window has it once built, a window
// built hidden once it is shown.
TEST_F(Building, EveryWindowGetsTheIconOnceDrawn) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 24, 24);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* png = nullptr;
    gsize png_size = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &png, &png_size, "png", nullptr, nullptr));
    g_object_unref(pixbuf);
    static std::vector<unsigned char> icon;  // the application keeps its icon's bytes for good
    // The static vector is made once in the process, so its contents are replaced each time the
    // test runs.
    icon.assign(png, png + png_size);
    g_free(png);
    const auto icon_width = [](const Window& window) {
        GdkPixbuf* set = gtk_window_get_icon(gtk::native_window(window));
        // Zero stands for no icon, so the checks can compare plain widths with 24.
        return set ? gdk_pixbuf_get_width(set) : 0;
    };

    auto config = this->config();
    config.windows.push_back({.label = "splashscreen", .url = "./index.html", .width = 300, .height = 200});
    Builder builder;
    auto built = builder.build(Context{config, assets_.set(), icon, {}});
    ASSERT_TRUE(built);
    // The test calls the Builder itself and so hands the application to the fixture's list itself.
    apps_.push_back(*built);
    EXPECT_EQ(icon_width(*built->get_window("splashscreen")), 24);

    auto hidden = built->window_builder("later", "./index.html").visible(false).build();
    ASSERT_TRUE(hidden);
    ASSERT_TRUE(hidden->show());
    EXPECT_TRUE(pump_until([&] { return icon_width(*hidden) == 24; }));
}

// An error from the hook becomes the error of build, with "set-up failed: " put before its
// message.
TEST_F(Building, FailingSetUpHookFailsTheBuild) {
    Builder builder;
    builder.setup([](App&) -> std::expected<void, Error> { return std::unexpected(Error{"no main window"}); });
    auto app = builder.build(Context{config(), assets_.set(), {}, {}});
    ASSERT_FALSE(app);
    EXPECT_EQ(app.error().message, "set-up failed: no main window");
}

TEST_F(Building, StateIsFoundByTypeAndTheConfigFolderFollowsTheIdentifier) {
    struct Counter {
        int n = 0;
    };
    Builder builder;
    builder.manage(Counter{41});
    auto app = build(builder);
    // state gives access to the stored object and not to a copy: 41 raised through the application
    // is read as 42 through its handle.
    app.state<Counter>().n++;
    EXPECT_EQ(app.handle().state<Counter>().n, 42);
    EXPECT_EQ(app.handle().app_config_dir().value(), home_ / "config" / "org.example.fwtest");
    EXPECT_TRUE(std::filesystem::is_directory(home_ / "data" / "org.example.fwtest"));
}

}  // namespace
}  // namespace framework::testing
