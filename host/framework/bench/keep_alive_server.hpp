#pragma once
// An HTTP/1.1 server on 127.0.0.1 that keeps its connections open, as a browser expects of a web
// server: each connection on a thread of its own, answering fixed routes or the files of a folder.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace framework::bench {

class KeepAliveServer {
public:
    // Files of root answer the paths that no route takes; none, only the routes.
    explicit KeepAliveServer(std::optional<std::filesystem::path> root = std::nullopt);
    ~KeepAliveServer();
    KeepAliveServer(const KeepAliveServer&) = delete;
    KeepAliveServer& operator=(const KeepAliveServer&) = delete;

    // Not while requests come in.
    void route(const std::string& path, const std::string& body, const std::string& type);
    std::string url(const std::string& path) const;

    int requests() const { return requests_; }
    // When the last request came, or the server's start.
    std::chrono::steady_clock::time_point last_request() const;

private:
    void accept_loop();
    void serve(int client);
    std::string answer(const std::string& path) const;

    std::optional<std::filesystem::path> root_;
    int fd_ = -1;
    int port_ = 0;
    std::map<std::string, std::string> routes_;  // path, whole response
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::chrono::steady_clock::time_point last_request_;
    std::vector<int> clients_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace framework::bench
