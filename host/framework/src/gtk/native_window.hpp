#pragma once
// A window's GTK side: the toplevel, its menu bar and its web view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <span>

#include "app_core.hpp"

namespace framework::gtk {

class GtkNativeWindow final : public platform::NativeWindow {
public:
    GtkNativeWindow() = default;
    GtkNativeWindow(const GtkNativeWindow&) = delete;
    GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

    void show() override;
    void hide() override;
    void minimize() override;
    void unminimize() override;
    void maximize() override;
    void unmaximize() override;
    void toggle_maximize() override;
    void focus() override;
    void start_dragging() override;
    void open_devtools() override;
    void destroy() override;
    bool is_visible() const override;
    bool is_maximized() const override;
    bool drawn() const override { return first_frame_drawn; }
    Size inner_size() const override;
    std::string url() const override;
    std::optional<MenuHandle> menu() const override;
    void load(const std::string& address) override;
    void evaluate_script(const std::string& script) override;

    // The height the menu bar takes above the web view, 0 without a menu.
    int menu_bar_height() const;

    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    std::shared_ptr<MenuBar> menu_bar;
    bool first_frame_drawn = false;
    std::span<const unsigned char> icon;  // PNG, set once the first frame is drawn
    struct {
        guint button = 0;
        double x_root = 0, y_root = 0;
        guint32 time = 0;
    } last_press;
};

// Main thread: a window for core whose web view belongs to context.
std::unique_ptr<GtkNativeWindow> create_native_window(detail::AppCore& app, WebKitWebContext* context,
                                                      const std::shared_ptr<detail::WindowCore>& core,
                                                      const WindowBuilder::Options& options);

}  // namespace framework::gtk
