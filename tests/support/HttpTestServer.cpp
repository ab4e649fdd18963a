/*
 * Plays the server's side of an HTTP exchange over plain sockets, and holds a port that refuses
 * its clients. serve() accepts a client, opens an entry in requests_ and passes its index to
 * handle(), which sends the scripted answer and stores what came in through record(). The mutex
 * guards requests_ and inConnection_, which requests() reads from the test's thread. Every poll
 * also watches the wake pipe, so the destructor can stop the thread while it waits for a client or
 * for its bytes.
 */
#include "tests/support/HttpTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mavora::test {

namespace {

// Port 0 lets the system pick a free port, which getsockname() reads back into `port`. The socket
// is bound but not listening: the server calls listen() itself, while RefusingPort leaves it out
// so that connections are refused.
int boundLoopbackSocket(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

void sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, so the loop goes on from there. MSG_NOSIGNAL
        // makes a client that has gone an error here instead of a SIGPIPE, which would end the
        // test program.
        const ssize_t count = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return;
        sent += static_cast<std::size_t>(count);
    }
}

} // namespace

HttpTestServer::HttpTestServer(HttpAnswer answer) : answer_(std::move(answer)) {
    listener_ = boundLoopbackSocket(port_);
    int wake[2];
    if (listener_ < 0 || listen(listener_, 16) != 0 || pipe2(wake, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "the test server could not start";
        return;
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    // Started last, when the descriptors it polls are set. After a failed start there is no thread
    // to join, and the destructor only closes what was opened.
    thread_ = std::thread([this] { serve(); });
}

HttpTestServer::~HttpTestServer() {
    if (thread_.joinable()) {
        // This byte is never read, so the pipe stays readable: it ends a readUntil() in progress
        // and then the poll in serve().
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(wakeWrite_, &byte, 1);
        thread_.join();
    }
    for (const int fd : {listener_, wakeRead_, wakeWrite_})
        if (fd >= 0)
            close(fd);
}

std::string HttpTestServer::hostAndPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> HttpTestServer::requests() {
    std::unique_lock lock(mutex_);
    // A client that finished its exchange closes at once; the bound only guards the test.
    idle_.wait_for(lock, std::chrono::seconds(30), [this] { return !inConnection_; });
    return requests_;
}

void HttpTestServer::serve() {
    for (;;) {
        pollfd entries[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (poll(entries, 2, -1) < 0)
            continue;
        if (entries[1].revents)
            return;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::size_t index;
        {
            std::lock_guard lock(mutex_);
            inConnection_ = true;
            // The entry exists before anything is read, so a client that sends nothing still
            // counts, as an empty string.
            index = requests_.size();
            requests_.emplace_back();
        }
        handle(connection, index);
        close(connection);
        std::lock_guard lock(mutex_);
        inConnection_ = false;
        idle_.notify_all();
    }
}

void HttpTestServer::handle(int connection, std::size_t index) {
    std::string received;
    Reading reading = readUntil(connection, received, "\r\n\r\n", -1);
    record(index, received);
    if (reading == Reading::stopped)
        return;
    // False for the default splitAt (npos), where the first substr() is the whole answer. With 10
    // bytes and splitAt 4, bytes 0 to 3 go out now and 4 to 9 later.
    const bool split = answer_.splitAt < answer_.bytes.size();
    if (!answer_.silent)
        sendAll(connection, answer_.bytes.substr(0, answer_.splitAt));
    // An HTTP/1.0 server ends its answer by closing the connection.
    if (!answer_.silent && !split)
        shutdown(connection, SHUT_WR);
    // Whatever the client sends until it closes belongs to its request too. The second part
    // of a split answer follows when the client has closed, or after the pause: a client
    // that reads the answer to its end gets it.
    reading = readUntil(connection, received, {}, split ? answer_.pauseMs : -1);
    record(index, received);
    if (reading != Reading::stopped && split) {
        sendAll(connection, answer_.bytes.substr(answer_.splitAt));
        shutdown(connection, SHUT_WR);
        reading = readUntil(connection, received, {}, -1);
        record(index, received);
    }
}

HttpTestServer::Reading HttpTestServer::readUntil(int connection, std::string& received,
                                                  const std::string& stopAt, int timeoutMs) {
    // An empty stopAt is tested first because find() would match it at once. The time-out starts
    // anew with each poll, so a client that keeps sending pushes it back.
    while (stopAt.empty() || received.find(stopAt) == std::string::npos) {
        pollfd entries[2] = {{connection, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int ready = poll(entries, 2, timeoutMs);
        if (ready < 0)
            continue;
        if (ready == 0)
            return Reading::timedOut;
        if (entries[1].revents)
            return Reading::stopped;
        char buffer[4096];
        const ssize_t count = recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0)
            return Reading::ended;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    return Reading::ended;
}

void HttpTestServer::record(std::size_t index, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    // Replaces the entry with everything received so far, so handle() can call this after each
    // stage without doubling bytes.
    requests_[index] = bytes;
}

RefusingPort::RefusingPort() {
    socket_ = boundLoopbackSocket(port_);
    if (socket_ < 0)
        ADD_FAILURE() << "no port could be bound";
}

RefusingPort::~RefusingPort() {
    if (socket_ >= 0)
        close(socket_);
}

std::string RefusingPort::hostAndPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

} // namespace mavora::test
