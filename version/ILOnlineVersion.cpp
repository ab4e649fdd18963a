#include "version/ILOnlineVersion.h"

#include <utility>

namespace mavora {

namespace {

// The answer is taken from one read into a 4 KiB buffer; a longer answer is cut there.
constexpr std::size_t maxAnswerBytes = 4095;
constexpr int connectAttempts = 10;

} // namespace

ILOnlineVersion::ILOnlineVersion(std::string host_, std::string path_, std::string agent_,
                                 ExchangeLimits limits_)
    : ILVersion(Unretrieved{}), host(std::move(host_)), path(std::move(path_)),
      agent(std::move(agent_)), limits(limits_) {
    retrieve();
}

void ILOnlineVersion::retrieve() {
    major = minor = release = build = 0;
    const std::string answer = exchangeOnce(host, onlineVersionRequest(host, path, agent),
                                            maxAnswerBytes, connectAttempts, limits);
    const auto bodyStart = answerBodyStart(answer);
    if (!bodyStart)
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
