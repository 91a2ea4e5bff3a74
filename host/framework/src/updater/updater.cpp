#include <framework/updater.hpp>

#include <mutex>
#include <utility>
#include <vector>

#include <framework/tasks.hpp>

#include "main_thread.hpp"
#include "updater/check.hpp"
#include "updater/events.hpp"
#include "updater/install.hpp"

namespace framework {
namespace {

using namespace updater;

// Offers whose checks await an install request from a page, with the application they belong to.
struct AwaitedInstalls {
    std::mutex mutex;
    std::vector<std::pair<std::weak_ptr<detail::AppCore>, UpdateOffer>> offers;
};

AwaitedInstalls& awaited() {
    static auto* installs = new AwaitedInstalls;
    return *installs;
}

bool same_app(const std::weak_ptr<detail::AppCore>& a, const std::shared_ptr<detail::AppCore>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

std::vector<UpdateOffer> take_awaited(const AppHandle& app) {
    auto& installs = awaited();
    std::lock_guard lock(installs.mutex);
    std::vector<UpdateOffer> taken;
    std::erase_if(installs.offers, [&](auto& entry) {
        if (entry.first.expired()) {
            return true;
        }
        if (!same_app(entry.first, app.core())) {
            return false;
        }
        taken.push_back(std::move(entry.second));
        return true;
    });
    return taken;
}

EmitFn emitter(const AppHandle& app) {
    // A loop that no longer runs has no pages to tell.
    return [app](std::string_view event, const nlohmann::ordered_json& payload) { (void)app.emit_all(event, payload); };
}

// Who asked for a check: only an offer that a page's own check found may a page's install take;
// an offer of the application's check is the application's to install or decline.
enum class Asker { application, page };

void announce(const AppHandle& app, const CheckOutcome& outcome, Asker asker) {
    const auto emit = emitter(app);
    if (!outcome) {
        emit(status_event, outcome.error().kind == ErrorKind::up_to_date ? status_payload("UPTODATE")
                                                        : status_payload("ERROR", outcome.error().message));
    } else if (outcome->available) {
        emit(available_event, available_payload(*outcome));
        if (asker == Asker::page) {
            std::lock_guard lock(awaited().mutex);
            awaited().offers.emplace_back(app.core(), *outcome);
        }
    } else {
        emit(status_event, status_payload("UPTODATE"));
    }
}

void check(const AppHandle& app, Asker asker, std::function<void(CheckOutcome)> done) {
    spawn_io([app, asker, done = std::move(done)]() mutable {
        auto outcome = check_for_update(app.config());
        announce(app, outcome, asker);
        spawn([done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
    });
}

}  // namespace

void updater_check(const AppHandle& app, std::function<void(CheckOutcome)> done) {
    check(app, Asker::application, std::move(done));
}

void updater_install(const AppHandle& app, UpdateOffer offer, std::function<void(Error)> failed) {
    spawn_io([app, offer = std::move(offer), failed = std::move(failed)]() mutable {
        const auto emit = emitter(app);
        auto error = install_update(offer, app.config().updater, emit);
        emit(status_event, status_payload("ERROR", error.message));
        spawn([failed = std::move(failed), error = std::move(error)]() mutable { failed(std::move(error)); });
    });
}

void updater_page_event(const AppHandle& app, std::string_view event) {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    if (!app.config().updater.active) {
        return;
    }
    if (event == check_request_event) {
        check(app, Asker::page, [](const CheckOutcome&) {});
    } else if (event == install_request_event) {
        for (auto& offer : take_awaited(app)) {
            updater_install(app, std::move(offer), [](const Error&) {});
        }
    }
}

}  // namespace framework
