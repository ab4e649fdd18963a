#pragma once
// A tiny HTTP server on 127.0.0.1 for the version tests. It serves connections one after the
// other on its own thread, records every byte each client sent and answers by a fixed script.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mavora::test {

struct HttpAnswer {
    // The bytes of the answer, sent in one write as a web server does for a small file.
    std::string bytes;
    // When set, only bytes[0, splitAt) go out at first; the rest follows once the client has
    // closed its end or after a pause of `pauseMs`, never together with the first part.
    std::size_t splitAt = std::string::npos;
    // Reads the request and never answers.
    bool silent = false;
    int pauseMs = 2000;
};

class HttpTestServer {
public:
    explicit HttpTestServer(HttpAnswer answer);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:PORT"
    std::string hostAndPort() const;
    // The bytes each client sent, once every connection that was opened has been closed.
    std::vector<std::string> requests();

private:
    void serve();
    void handle(int connection, std::size_t index);
    enum class Reading { ended, timedOut, stopped };
    // Reads into `received` until `stopAt` was received (an empty one: until the client
    // closes), the time-out passed (-1: none) or the server stops.
    Reading readUntil(int connection, std::string& received, const std::string& stopAt,
                      int timeoutMs);
    void record(std::size_t index, const std::string& bytes);

    const HttpAnswer answer_;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable idle_;
    bool inConnection_ = false;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A port on 127.0.0.1 that refuses connections: bound by this object but never listened on.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::string hostAndPort() const;

private:
    int socket_ = -1;
    int port_ = 0;
};

} // namespace mavora::test
