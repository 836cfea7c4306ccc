#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <string>

namespace orvane::testing {

#ifdef _WIN32
// Winsock's names for the same calls; WSAStartup once for the process (libcurl has done it
// already wherever the HTTP client runs, and a second start only counts).
using Socket = SOCKET;
inline constexpr Socket no_socket = INVALID_SOCKET;
inline void close_socket(Socket socket) { closesocket(socket); }
inline int poll_sockets(WSAPOLLFD* sockets, unsigned long count, int wait_ms) { return WSAPoll(sockets, count, wait_ms); }
using PollEntry = WSAPOLLFD;
inline Socket open_stream_socket()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started ? socket(AF_INET, SOCK_STREAM, 0) : no_socket;
}
#else
using Socket = int;
inline constexpr Socket no_socket = -1;
inline void close_socket(Socket socket) { close(socket); }
inline int poll_sockets(pollfd* sockets, nfds_t count, int wait_ms) { return poll(sockets, count, wait_ms); }
using PollEntry = pollfd;
inline Socket open_stream_socket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
#endif

// A plain TCP port on loopback that tells whether anybody tried to connect to it.
class LoopbackListener {
public:
    LoopbackListener()
    {
        fd_ = open_stream_socket();
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        listen(fd_, 8);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    ~LoopbackListener() { close_socket(fd_); }

    int port() const { return port_; }
    // A plain-http address on this port.
    std::string http_url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    bool was_contacted(int wait_ms = 0) const
    {
        PollEntry waiting{fd_, POLLIN, 0};
        return poll_sockets(&waiting, 1, wait_ms) > 0;
    }

private:
    Socket fd_ = no_socket;
    int port_ = 0;
};

} // namespace orvane::testing
