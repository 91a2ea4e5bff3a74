#include "http_client.hpp"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <framework/failure.hpp>

#include "ascii_lower.hpp"
#include "curl_library.hpp"

namespace framework::http {
namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Transfers exist only once the library has loaded.
const CurlLibrary& lib() { return *curl_library(); }

struct Transfer {
    Request request;
    std::function<void(Outcome)> done;
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    Response response;

    Transfer(Request r, std::function<void(Outcome)> d) : request(std::move(r)), done(std::move(d)) {}
    ~Transfer() {
        lib().easy_cleanup(curl);
        lib().slist_free_all(headers);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
};

std::optional<std::string_view> header_value(const Headers& headers, std::string_view name) {
    const auto it = std::ranges::find(headers, name, &Headers::value_type::first);
    return it == headers.end() ? std::nullopt : std::optional<std::string_view>(it->second);
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.response.body.append(data, size * count);
    if (transfer.request.on_piece) {
        long status = 0;
        lib().easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && status <= 299) {
            transfer.request.on_piece(size * count, header_value(transfer.response.headers, "content-length"));
        }
    }
    return size * count;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& response = static_cast<Transfer*>(user)->response;
    const std::string_view line = trim(std::string_view(data, size * count));
    if (line.starts_with("HTTP/")) {
        // A new status line (after 100 Continue or a followed redirect): what came before is not
        // this answer's.
        response.headers.clear();
        const auto code_end = line.find(' ', line.find(' ') + 1);
        response.status_text = code_end == std::string_view::npos ? "" : std::string(trim(line.substr(code_end)));
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        response.headers.emplace_back(ascii_lower(trim(line.substr(0, colon))),
                                      std::string(trim(line.substr(colon + 1))));
    }
    return size * count;
}

bool configure(Transfer& transfer) {
    CURL* c = transfer.curl = lib().easy_init();
    if (c == nullptr) {
        return false;
    }
    const Request& request = transfer.request;
    for (const auto& [name, value] : request.headers) {
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        transfer.headers = lib().slist_append(transfer.headers, line.c_str());
    }
    const auto set = lib().easy_setopt;
    set(c, CURLOPT_URL, request.url.c_str());
    set(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method == "HEAD") set(c, CURLOPT_NOBODY, 1L);
    if (request.body) {
        set(c, CURLOPT_POSTFIELDS, request.body->data());
        set(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    }
    set(c, CURLOPT_HTTPHEADER, transfer.headers);
    if (request.user_agent) set(c, CURLOPT_USERAGENT, request.user_agent->c_str());
    set(c, CURLOPT_PROTOCOLS_STR, "http,https");
    set(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(c, CURLOPT_FOLLOWLOCATION, request.max_redirects > 0 ? 1L : 0L);
    set(c, CURLOPT_MAXREDIRS, request.max_redirects);
    if (request.decompress) set(c, CURLOPT_ACCEPT_ENCODING, "");
    set(c, CURLOPT_NOSIGNAL, 1L);
    if (request.connect_timeout_seconds) set(c, CURLOPT_CONNECTTIMEOUT, *request.connect_timeout_seconds);
    if (request.timeout_seconds) set(c, CURLOPT_TIMEOUT, *request.timeout_seconds);
    set(c, CURLOPT_WRITEFUNCTION, on_body);
    set(c, CURLOPT_WRITEDATA, &transfer);
    set(c, CURLOPT_HEADERFUNCTION, on_header);
    set(c, CURLOPT_HEADERDATA, &transfer);
    return true;
}

void finish(std::unique_ptr<Transfer> transfer, CURLcode result) {
    Outcome outcome = std::unexpected(Error{lib().easy_strerror(result)});
    if (result == CURLE_OK) {
        lib().easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &transfer->response.status);
        char* location = nullptr;
        if (lib().easy_getinfo(transfer->curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
            transfer->response.redirect_to = location;
        }
        outcome = std::move(transfer->response);
    }
    run_guarded([&] { transfer->done(std::move(outcome)); });
}

// The I/O thread and its transfers. Like the task pool it is never destroyed, so ending the
// process never waits for a transfer.
class IoThread {
public:
    IoThread() : multi_(lib().multi_init()) {
        std::thread([this] {
            pthread_setname_np(pthread_self(), "fw-io");
            id_ = std::this_thread::get_id();
            run();
        }).detach();
    }

    void add(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(transfer));
        }
        lib().multi_wakeup(multi_);
    }

    bool is_current() const { return std::this_thread::get_id() == id_.load(); }

private:
    void run() {
        std::map<CURL*, std::unique_ptr<Transfer>> running;
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> taken;
            {
                std::lock_guard lock(mutex_);
                taken.swap(incoming_);
            }
            for (auto& transfer : taken) {
                if (!configure(*transfer) || lib().multi_add_handle(multi_, transfer->curl) != CURLM_OK) {
                    finish(std::move(transfer), CURLE_FAILED_INIT);
                    continue;
                }
                CURL* key = transfer->curl;
                running.emplace(key, std::move(transfer));
            }
            int active = 0;
            lib().multi_perform(multi_, &active);
            int left = 0;
            while (CURLMsg* message = lib().multi_info_read(multi_, &left)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                CURL* easy = message->easy_handle;
                const CURLcode result = message->data.result;
                lib().multi_remove_handle(multi_, easy);
                auto node = running.extract(easy);
                finish(std::move(node.mapped()), result);
            }
            lib().multi_poll(multi_, nullptr, 0, 60 * 1000, nullptr);
        }
    }

    CURLM* multi_;
    std::atomic<std::thread::id> id_;
    std::mutex mutex_;
    std::deque<std::unique_ptr<Transfer>> incoming_;
};

IoThread& io_thread() {
    static auto* io = new IoThread;
    return *io;
}

}  // namespace

void send(Request request, std::function<void(Outcome)> done) {
    if (const auto& curl = curl_library(); !curl) {
        Outcome failed = std::unexpected(Error{fmt::format("the HTTP client could not start: {}", curl.error())});
        run_guarded([&] { done(std::move(failed)); });
        return;
    }
    io_thread().add(std::make_unique<Transfer>(std::move(request), std::move(done)));
}

Outcome fetch(Request request) {
    assert(!io_thread().is_current() && "the I/O thread would wait for itself");
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    send(std::move(request), [promise](Outcome outcome) { promise->set_value(std::move(outcome)); });
    return future.get();
}

}  // namespace framework::http
