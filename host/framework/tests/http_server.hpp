#pragma once
// A small HTTP server on 127.0.0.1 for tests: every request is answered with the body of its
// path, a redirect, or 404, one connection at a time, on a thread of its own. The heads of the
// requests are kept for the tests to read.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

namespace framework::testing {

class HttpServer {
public:
    HttpServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        listen(fd_, 64);
        thread_ = std::thread([this] { serve(); });
    }
    // A client that connected and sent nothing (a web view may open a connection ahead) must not
    // hold the server thread, so its connection is shut down too.
    ~HttpServer() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        {
            std::lock_guard lock(client_mutex_);
            if (client_ >= 0) {
                shutdown(client_, SHUT_RDWR);
            }
        }
        thread_.join();
        close(fd_);
    }

    void route(std::string path, std::string body, std::string type = "text/html; charset=utf-8") {
        std::lock_guard lock(mutex_);
        routes_[std::move(path)] = fmt::format("HTTP/1.1 200 OK\r\nContent-Type: {}\r\nContent-Length: {}\r\n"
                                               "Access-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n{}",
                                               type, body.size(), body);
    }
    // Answers path with "302 Found" to location.
    void redirect(std::string path, std::string_view location) {
        std::lock_guard lock(mutex_);
        routes_[std::move(path)] = fmt::format(
            "HTTP/1.1 302 Found\r\nLocation: {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", location);
    }
    // Answers path with response, the whole answer as it goes on the wire.
    void respond(std::string path, std::string response) {
        std::lock_guard lock(mutex_);
        routes_[std::move(path)] = std::move(response);
    }
    // Request line and header lines, each ended by CR LF, of every request so far, in arrival order.
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int port() const { return port_; }
    std::string url(std::string_view host, std::string_view path) const {
        return fmt::format("http://{}:{}{}", host, port_, path);
    }

private:
    void serve() {
        while (!stop_) {
            int client = accept(fd_, nullptr, nullptr);
            if (client < 0) {
                continue;
            }
            set_client(client);
            if (stop_) {
                set_client(-1);
                close(client);
                break;
            }
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                auto n = read(client, buf, sizeof buf);
                if (n <= 0) {
                    break;
                }
                request.append(buf, static_cast<std::size_t>(n));
            }
            auto start = request.find(' ') + 1;
            auto path = request.substr(start, request.find(' ', start) - start);
            path = path.substr(0, path.find('?'));
            std::string response;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request.substr(0, request.find("\r\n\r\n") + 2));
                auto it = routes_.find(path);
                response = it == routes_.end()
                               ? std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                               : it->second;
            }
            for (std::size_t sent = 0; sent < response.size();) {
                auto n = write(client, response.data() + sent, response.size() - sent);
                if (n <= 0) {
                    break;
                }
                sent += static_cast<std::size_t>(n);
            }
            set_client(-1);
            close(client);
        }
    }

    void set_client(int client) {
        std::lock_guard lock(client_mutex_);
        client_ = client;
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex client_mutex_;
    int client_ = -1;  // the connection being answered
    std::mutex mutex_;
    std::map<std::string, std::string> routes_;  // path, whole response
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace framework::testing
