/*
 * Asks a web server for a version text in one HTTP exchange and copies the four numbers it finds
 * into the object. The constructor keeps where and how to ask, so a later retrieve() repeats the
 * same question with whatever the public fields hold by then.
 */
#include "version/ILOnlineVersion.h"

#include <utility>

namespace mavora {

namespace {

// A version file is a line; an answer this long is something else.
constexpr std::size_t maxAnswerBytes = 64 * 1024;
constexpr int connectAttempts = 10;

} // namespace

ILOnlineVersion::ILOnlineVersion(std::string serverHost, std::string filePath,
                                 std::string agentWord, ExchangeLimits exchangeLimits)
    : ILVersion(Unretrieved{}), host(std::move(serverHost)), path(std::move(filePath)),
      agent(std::move(agentWord)), limits(exchangeLimits) {
    // The base was built with its Unretrieved tag, so nothing is filled in before this call.
    retrieve();
}

void ILOnlineVersion::retrieve() {
    major = minor = release = build = 0;
    const std::string answer = exchangeOnce(host, onlineVersionRequest(host, path, agent),
                                            maxAnswerBytes, connectAttempts, limits);
    const auto bodyStart = answerBodyStart(answer);
    if (!bodyStart || !answerIsOk(answer))
        return;
    const ILVersion online = parseVersionText(std::string_view(answer).substr(*bodyStart));
    major = online.major;
    minor = online.minor;
    release = online.release;
    build = online.build;
}

std::string onlineVersionRequest(const std::string& host, const std::string& path,
                                 const std::string& agent) {
    return "GET " + path + " HTTP/1.0\r\nHost:" + host + "\r\nAccept: */*\r\nUser-Agent: " + agent +
           " online versioning\r\n\r\n";
}

} // namespace mavora
