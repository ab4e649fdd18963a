#pragma once
// One small TCP exchange with time limits: look the host up, connect, send a request and take
// whatever a single read brings. Built for the version check, which must never hang start-up.

#include <chrono>
#include <string>

namespace mavora {

struct ExchangeLimits {
    std::chrono::milliseconds lookup{2000};
    // Shared by all connection attempts.
    std::chrono::milliseconds connect{3000};
    // Covers sending the request and waiting for the first bytes of the answer.
    std::chrono::milliseconds answer{3000};
};

// Sends `request` to `hostAndPort` ("name", "name:port", "[v6 address]:port"; port 80 when
// none is given) and returns the bytes of one read of at most `maxAnswerBytes`. The connection
// is tried up to `connectAttempts` times, all within the connect limit. Every failure (name
// not found, refused, silent server, nothing read) gives an empty string, quietly.
std::string exchangeOnce(const std::string& hostAndPort, const std::string& request,
                         std::size_t maxAnswerBytes, int connectAttempts,
                         const ExchangeLimits& limits = {});

} // namespace mavora
