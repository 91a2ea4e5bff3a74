/*
 * An accept thread takes connections and starts a thread for each; that thread cuts requests out
 * of the byte stream, and answer() picks the bytes sent back, a registered route before a file.
 * mutex_ guards the open clients, the thread list and the time of the last request, while routes_
 * is read without it. The destructor depends on order: it ends the accept thread first, then wakes
 * and joins the client threads.
 */
#include "keep_alive_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <iterator>

#include <fmt/format.h>

#include <framework/assets.hpp>

namespace framework::bench {
namespace {

std::string response(std::string_view status, std::string_view type, std::string_view body) {
    return fmt::format("HTTP/1.1 {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nAccess-Control-Allow-Origin: *\r\n"
                       "Cache-Control: no-store\r\nConnection: keep-alive\r\n\r\n{}",
                       status, type, body.size(), body);
}

bool send_all(int fd, const std::string& data) {
    for (std::size_t sent = 0; sent < data.size();) {
        // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a client that
        // has gone into a false result instead of a SIGPIPE.
        const auto n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

KeepAliveServer::KeepAliveServer(std::optional<std::filesystem::path> root)
    : root_(std::move(root)), last_request_(std::chrono::steady_clock::now()) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        throw std::runtime_error("the HTTP server cannot listen on 127.0.0.1");
    }
    // The port was left 0 for bind, so the system chose a free one, which getsockname has written
    // into addr.
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

KeepAliveServer::~KeepAliveServer() {
    // Set before the shutdown, so that the accept loop, woken with an error, finds the flag and
    // ends.
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    acceptor_.join();
    ::close(fd_);
    {
        // The lock ends with this block: each client thread takes mutex_ on its way out, so
        // joining while holding it would deadlock.
        std::lock_guard lock(mutex_);
        for (int client : clients_) {
            ::shutdown(client, SHUT_RDWR);
        }
    }
    for (auto& thread : threads_) {
        thread.join();
    }
}

void KeepAliveServer::route(const std::string& path, const std::string& body, const std::string& type) {
    routes_[path] = response("200 OK", type, body);
}

std::string KeepAliveServer::url(const std::string& path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }

std::chrono::steady_clock::time_point KeepAliveServer::last_request() const {
    std::lock_guard lock(mutex_);
    return last_request_;
}

void KeepAliveServer::accept_loop() {
    while (!stopping_) {
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(client);
            break;
        }
        clients_.push_back(client);
        threads_.emplace_back([this, client] { serve(client); });
    }
}

void KeepAliveServer::serve(int client) {
    std::string pending;
    char buffer[16384];
    for (bool open = true; open;) {
        const auto head_end = pending.find("\r\n\r\n");
        if (head_end == std::string::npos) {
            const auto n = ::read(client, buffer, sizeof buffer);
            open = n > 0;
            pending.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
            continue;
        }
        const std::string head = pending.substr(0, head_end);
        // Bytes after the blank line stay in pending, since a client may send its next request
        // early.
        pending.erase(0, head_end + 4);
        // With "GET /a?x=1 HTTP/1.1" start is 4 and the target "/a?x=1"; the lookup below drops
        // the query and gets "/a".
        const auto start = head.find(' ') + 1;
        const std::string target = head.substr(start, head.find(' ', start) - start);
        {
            std::lock_guard lock(mutex_);
            last_request_ = std::chrono::steady_clock::now();
        }
        ++requests_;
        open = send_all(client, answer(target.substr(0, target.find('?')))) &&
               head.find("\r\nConnection: close") == std::string::npos;
    }
    // Removing and closing under one lock keeps the destructor from shutting down a descriptor
    // number that has meanwhile been given to something else.
    std::lock_guard lock(mutex_);
    clients_.erase(std::ranges::find(clients_, client));
    ::close(client);
}

std::string KeepAliveServer::answer(const std::string& path) const {
    if (auto it = routes_.find(path); it != routes_.end()) {
        return it->second;
    }
    if (root_ && path.starts_with('/') && path.find("..") == std::string::npos) {
        std::ifstream in(*root_ / path.substr(1), std::ios::binary);
        if (in) {
            const std::string body(std::istreambuf_iterator<char>(in), {});
            return response("200 OK", content_type_of(path), body);
        }
    }
    return response("404 Not Found", "text/plain", "");
}

}  // namespace framework::bench
