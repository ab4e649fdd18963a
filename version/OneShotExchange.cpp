/*
 * Carries out a single request and answer over TCP without waiting past the given limits. The text
 * is split into host and port, a helper thread resolves the host, the addresses are tried in turn,
 * and then the request is sent and the answer collected until the server closes. The socket is
 * non-blocking, so the waiting after the look-up happens in waitFor(), against a fixed deadline
 * that the steps of one phase share. A failure in any phase comes back as an empty value, which
 * exchangeOnce() turns into an empty string.
 */
#include "version/OneShotExchange.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace mavora {

namespace {

using Clock = std::chrono::steady_clock;

// Sole owner of a descriptor, with -1 for none. Declaring the moves removes the copies, so no
// descriptor is closed twice.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    // The swap hands the old descriptor to other, whose destructor closes it.
    Socket& operator=(Socket&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Socket() {
        if (fd_ >= 0)
            close(fd_);
    }
    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

struct Endpoint {
    std::string host;
    std::string port;
};

bool isPortNumber(const std::string& text) {
    // At most five digits reach stoi, so it can neither throw nor overflow; 99999 is then refused
    // by the range test.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int port = std::stoi(text);
    return port > 0 && port <= 65535;
}

// "[::1]:8080" gives host "::1" and port "8080", and "name:8080" splits at its only colon. A text
// with two or more colons and no bracket is taken whole as an IPv6 address with port 80. "name:"
// is refused because its port is empty.
std::optional<Endpoint> splitHostAndPort(const std::string& text) {
    Endpoint endpoint{text, "80"};
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        endpoint.host = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return std::nullopt;
            endpoint.port = rest.substr(1);
        }
    } else if (const auto colon = text.find(':');
               colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        endpoint.host = text.substr(0, colon);
        endpoint.port = text.substr(colon + 1);
    }
    if (endpoint.host.empty() || !isPortNumber(endpoint.port))
        return std::nullopt;
    return endpoint;
}

// Holds a copy of the socket address, so that it stays usable after freeaddrinfo() has released
// the list it came from.
struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_UNSPEC;
};

// getaddrinfo has no time limit of its own, so it runs on a helper thread that may outlive
// the wait; the shared state keeps what it writes alive until it is done.
std::vector<Address> lookUp(const Endpoint& endpoint, std::chrono::milliseconds limit) {
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::vector<Address> addresses;
    };
    auto lookup = std::make_shared<Lookup>();
    try {
        // The endpoint is captured by value, since the caller's may be gone while a slow look-up
        // is still running.
        std::thread([lookup, endpoint] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            // The port is known to be digits, so no service name has to be looked up.
            hints.ai_flags = AI_NUMERICSERV;
            addrinfo* found = nullptr;
            std::vector<Address> addresses;
            if (getaddrinfo(endpoint.host.c_str(), endpoint.port.c_str(), &hints, &found) == 0) {
                for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
                    Address address;
                    if (entry->ai_addrlen > sizeof address.storage)
                        continue;
                    std::copy_n(reinterpret_cast<const char*>(entry->ai_addr), entry->ai_addrlen,
                                reinterpret_cast<char*>(&address.storage));
                    address.length = entry->ai_addrlen;
                    address.family = entry->ai_family;
                    addresses.push_back(address);
                }
                freeaddrinfo(found);
            }
            // Locked only once the look-up is over. Holding the mutex during getaddrinfo would
            // keep the waiting side from returning at its limit, because wait_for must take the
            // mutex again before it returns.
            std::lock_guard lock(lookup->mutex);
            lookup->addresses = std::move(addresses);
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return {};
    }
    std::unique_lock lock(lookup->mutex);
    // The predicate covers a look-up that finished before the wait began as well as wake-ups
    // without cause.
    if (!lookup->done.wait_for(lock, limit, [&] { return lookup->finished; }))
        return {};
    return lookup->addresses;
}

// Waits until `fd` reports one of `events` (or an error). False when the deadline passed.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Worked out anew in each round, so a wait broken off by a signal does not start the full
        // time again. The cast drops fractions: less than one millisecond left counts as passed.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        // An error or a hang-up on the descriptor also counts as ready; the caller learns of it
        // from its next socket call.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

Socket connectTo(const Address& address, Clock::time_point deadline) {
    // Non-blocking, so that connect() returns at once and the deadline governs the wait;
    // close-on-exec keeps programs started meanwhile from inheriting the descriptor.
    Socket socket(::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        return {};
    const int on = 1;
    setsockopt(socket.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) ==
        0)
        return socket;
    if (errno != EINPROGRESS || !waitFor(socket.fd(), POLLOUT, deadline))
        return {};
    // A socket becomes writable when connecting fails too, so SO_ERROR has to tell success (0)
    // from a refusal.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return {};
    return socket;
}

Socket connectWithin(const std::vector<Address>& addresses, int attempts,
                     Clock::time_point deadline) {
    // An attempt is one pass over all addresses: 10 attempts at two addresses make up to 20
    // connections, fewer when the shared deadline ends them.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        for (const Address& address : addresses) {
            if (Clock::now() >= deadline)
                return {};
            if (Socket socket = connectTo(address, deadline); socket.valid())
                return socket;
        }
    }
    return {};
}

bool sendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, so the loop goes on from sent. MSG_NOSIGNAL
        // turns a connection closed by the server into an error instead of a SIGPIPE that would
        // end the program.
        const ssize_t count = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

std::string exchangeOnce(const std::string& hostAndPort, const std::string& request,
                         std::size_t maxAnswerBytes, int connectAttempts,
                         const ExchangeLimits& limits) {
    const auto endpoint = splitHostAndPort(hostAndPort);
    if (!endpoint)
        return {};
    const std::vector<Address> addresses = lookUp(*endpoint, limits.lookup);
    if (addresses.empty())
        return {};
    // Each phase's clock starts when the one before it has ended, so with the default limits the
    // waits add up to about 8 seconds at most (2 + 3 + 3).
    const Socket socket = connectWithin(addresses, connectAttempts, Clock::now() + limits.connect);
    if (!socket.valid())
        return {};
    const auto answerDeadline = Clock::now() + limits.answer;
    if (!sendAll(socket.fd(), request, answerDeadline))
        return {};
    // The whole answer: an HTTP/1.0 server ends it by closing the connection, and it may
    // come in as many pieces as it likes. One that is too long or never ends is none.
    std::string answer;
    char buffer[4096];
    for (;;) {
        if (!waitFor(socket.fd(), POLLIN, answerDeadline))
            return {};
        const ssize_t count = recv(socket.fd(), buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return {};
        if (count == 0)
            return answer;
        // Tested before appending, so answer never grows beyond the limit; exactly maxAnswerBytes
        // is still accepted.
        if (answer.size() + static_cast<std::size_t>(count) > maxAnswerBytes)
            return {};
        answer.append(buffer, static_cast<std::size_t>(count));
    }
}

} // namespace mavora
