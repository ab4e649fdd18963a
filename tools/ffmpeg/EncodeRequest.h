#pragma once
// The encode command line our callers write, in the older encoder's dialect (-s with
// -padtop/-padbottom/-padleft/-padright, -b, -ab), and its translation into options that
// today's encoder takes.

#include <optional>
#include <string>
#include <vector>

namespace mavora::tool {

struct EncodeRequest {
    std::string input;
    std::string output;
    std::string target;    // "pal-dvd", "ntsc-dvd", ...
    std::string videoRate; // "5925k"
    std::string audioRate; // "320k"
    std::string scaler;    // "bicubic", "bicublin", "bilinear"
    std::string aspect;    // "4:3", "16:9"
    int scaledWidth = 0;   // 0: keep the input's size
    int scaledHeight = 0;
    int padTop = 0;
    int padBottom = 0;
    int padLeft = 0;
    int padRight = 0;
};

struct ParsedRequest {
    std::optional<EncodeRequest> request;
    std::string error; // set when request is empty
};

// Reads the arguments after the program name.
ParsedRequest parseEncodeRequest(const std::vector<std::string>& arguments);

// The scale-and-pad filter that replaces -s and the border options; empty when none is
// needed.
std::string videoFilter(const EncodeRequest& request);

// The system encoder's arguments, the program first.
std::vector<std::string> systemEncoderArguments(const EncodeRequest& request,
                                                const std::string& systemEncoder);

} // namespace mavora::tool
