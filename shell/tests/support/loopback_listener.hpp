/*
 * Binds a listening socket to a free loopback port and hands out the port number or a URL for it;
 * a test later asks whether a connection has arrived. Nothing here accepts connections, so one
 * that arrives stays queued and a later question still sees it.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace orvane::testing {

// A plain TCP port on loopback that tells whether anybody tried to connect to it.
class LoopbackListener {
public:
    LoopbackListener()
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        listen(fd_, 8);
        // The zeroed address asked bind for port 0, so the kernel picked the port and it must be
        // read back.
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    ~LoopbackListener() { close(fd_); }

    int port() const { return port_; }
    // A plain-http address on this port.
    std::string http_url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // A wait_ms of 0 answers at once; a negative value makes poll wait without limit.
    bool was_contacted(int wait_ms = 0) const
    {
        pollfd waiting{fd_, POLLIN, 0};
        return poll(&waiting, 1, wait_ms) > 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace orvane::testing
