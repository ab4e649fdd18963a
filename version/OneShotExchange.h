#pragma once
// One small TCP exchange with time limits: look the host up, connect, send a request and read
// the answer to its end. Built for the version check, which must never hang start-up.

#include <chrono>
#include <string>

namespace mavora {

struct ExchangeLimits {
    std::chrono::milliseconds lookup{2000};
    // Shared by all connection attempts.
    std::chrono::milliseconds connect{3000};
    // Covers sending the request and reading the whole answer.
    std::chrono::milliseconds answer{3000};
};

// Sends `request` to `hostAndPort` ("name", "name:port", "[v6 address]:port"; port 80 when
// none is given) and returns the whole answer, read until the server closes the connection.
// The connection is tried up to `connectAttempts` times, all within the connect limit. Every
// failure (name not found, refused, silent server, an answer longer than `maxAnswerBytes` or
// not ended within the answer limit) gives an empty string, quietly.
std::string exchangeOnce(const std::string& hostAndPort, const std::string& request,
                         std::size_t maxAnswerBytes, int connectAttempts,
                         const ExchangeLimits& limits = {});

} // namespace mavora
