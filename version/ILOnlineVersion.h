#pragma once
// The newest version of the program as the maker's web server announces it: the body of
// an HTTP/1.0 answer holding a version text such as "0.7.0.0".

#include "version/ILVersion.h"
#include "version/OneShotExchange.h"

#include <string>

namespace mavora {

class ILOnlineVersion : public ILVersion {
public:
    // Stores the three texts and asks the server at once: the new object holds the server's
    // version, or 0.0.0.0 when anything went wrong. `host` may carry a port ("name:8080").
    ILOnlineVersion(std::string host, std::string path, std::string agent,
                    ExchangeLimits limits = {});

    void retrieve() override;

    std::string host;
    std::string path;
    std::string agent;
    ExchangeLimits limits;
};

// The request bytes: GET of `path` over HTTP/1.0 with Host, Accept and User-Agent lines.
std::string onlineVersionRequest(const std::string& host, const std::string& path,
                                 const std::string& agent);

// Where the version check asks by default.
inline constexpr const char* versionServerHost = MAVORA_VERSION_HOST;
inline constexpr const char* versionFilePath = "/software/version/zavodedovi.txt";
inline constexpr const char* versionAgent = "pellund";

} // namespace mavora
