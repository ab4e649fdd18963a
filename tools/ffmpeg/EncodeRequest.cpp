#include "tools/ffmpeg/EncodeRequest.h"

#include "tools/ffmpeg/MediaProbe.h"

#include <charconv>
#include <map>

namespace mavora::tool {

namespace {

constexpr int largestPicture = 16384;

std::optional<int> readCount(const std::string& text) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 0 ||
        value > largestPicture)
        return std::nullopt;
    return value;
}

// "720x432" into its width and height.
bool readSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    const auto w = readCount(text.substr(0, x));
    const auto h = readCount(text.substr(x + 1));
    if (!w || !h || *w == 0 || *h == 0)
        return false;
    width = *w;
    height = *h;
    return true;
}

ParsedRequest failure(std::string message) {
    return {std::nullopt, std::move(message)};
}

} // namespace

ParsedRequest parseEncodeRequest(const std::vector<std::string>& arguments) {
    EncodeRequest request;
    std::map<std::string, std::string*> texts = {
        {"-i", &request.input},          {"-target", &request.target}, {"-b", &request.videoRate},
        {"-b:v", &request.videoRate},    {"-ab", &request.audioRate},  {"-b:a", &request.audioRate},
        {"-sws_flags", &request.scaler}, {"-aspect", &request.aspect},
    };
    std::map<std::string, int*> pads = {
        {"-padtop", &request.padTop},
        {"-padbottom", &request.padBottom},
        {"-padleft", &request.padLeft},
        {"-padright", &request.padRight},
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-y" || argument == "-nostdin")
            continue;
        if (argument.size() < 2 || argument[0] != '-') {
            if (!request.output.empty())
                return failure("more than one output file: '" + request.output + "' and '" +
                               argument + "'");
            request.output = argument;
            continue;
        }
        const bool takesValue =
            texts.contains(argument) || pads.contains(argument) || argument == "-s";
        if (!takesValue)
            return failure("unknown option " + argument);
        if (i + 1 >= arguments.size())
            return failure("option " + argument + " needs a value");
        const std::string& value = arguments[++i];
        if (const auto text = texts.find(argument); text != texts.end()) {
            *text->second = value;
        } else if (const auto pad = pads.find(argument); pad != pads.end()) {
            const auto count = readCount(value);
            if (!count)
                return failure("bad border size " + argument + " " + value);
            *pad->second = *count;
        } else if (!readSize(value, request.scaledWidth, request.scaledHeight)) {
            return failure("bad picture size -s " + value);
        }
    }
    if (request.input.empty())
        return failure("no input file (-i)");
    if (request.output.empty())
        return failure("no output file");
    return {request, {}};
}

std::string videoFilter(const EncodeRequest& request) {
    std::string filter;
    const bool scaled = request.scaledWidth > 0 && request.scaledHeight > 0;
    if (scaled)
        filter = "scale=" + std::to_string(request.scaledWidth) + ":" +
                 std::to_string(request.scaledHeight);
    const int across = request.padLeft + request.padRight;
    const int down = request.padTop + request.padBottom;
    if (across > 0 || down > 0) {
        const std::string width =
            scaled ? std::to_string(request.scaledWidth + across) : "iw+" + std::to_string(across);
        const std::string height =
            scaled ? std::to_string(request.scaledHeight + down) : "ih+" + std::to_string(down);
        if (!filter.empty())
            filter += ",";
        filter += "pad=" + width + ":" + height + ":" + std::to_string(request.padLeft) + ":" +
                  std::to_string(request.padTop) + ":black";
    }
    return filter;
}

std::vector<std::string> systemEncoderArguments(const EncodeRequest& request,
                                                const std::string& systemEncoder) {
    std::vector<std::string> arguments = {systemEncoder, "-nostdin", "-y", "-i",
                                          localFileUrl(request.input)};
    auto add = [&](const char* option, const std::string& value) {
        if (!value.empty())
            arguments.insert(arguments.end(), {option, value});
    };
    add("-target", request.target);
    add("-b:v", request.videoRate);
    add("-b:a", request.audioRate);
    add("-sws_flags", request.scaler);
    add("-vf", videoFilter(request));
    add("-aspect", request.aspect);
    arguments.push_back(localFileUrl(request.output));
    return arguments;
}

} // namespace mavora::tool
