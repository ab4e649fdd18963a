/*
 * Takes a still from a video by letting ffmpeg decode a few scaled frames as raw RGB bytes into a
 * pipe. The bytes are cut into pictures of equal size, and the first one that is bright enough is
 * chosen, or else the brightest. Most failures, such as a missing pipe, a program that does not
 * start or a time-out, give an empty picture and no message.
 */
#include "authoring/MoviePicture.h"

#include "authoring/ILDVDAuthorMovie.h"
#include "platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace mavora {

namespace {

// Pictures looked at, half a second apart, for one that is not dark.
constexpr int candidateCount = 6;
constexpr std::chrono::seconds pictureTimeLimit{20};

// Reads the child's pictures from `pictures` and its messages from its own pipe (both, so
// that neither fills up) until both end or the time runs out; false on a time-out.
bool readPictures(ChildProcess& child, int pictures, std::string& bytes) {
    // Fixed once for the whole reading, so a program that keeps sending small pieces cannot extend
    // it.
    const auto deadline = std::chrono::steady_clock::now() + pictureTimeLimit;
    pollfd fds[2] = {{pictures, POLLIN, 0}, {child.outputFd(), POLLIN, 0}};
    char buffer[65536];
    // poll() ignores negative descriptors, so setting one to -1 marks that pipe as ended.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero means that the time ran out, a negative value that poll() itself failed; both give
        // up.
        if (ready <= 0)
            return false;
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || fd.revents == 0)
                continue;
            // Messages are read only to empty their pipe and are then dropped. A closed pipe also
            // sets revents, and read() then returns 0.
            const ssize_t got = ::read(fd.fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                fd.fd = -1;
            else if (&fd == &fds[0])
                bytes.append(buffer, static_cast<size_t>(got));
        }
    }
    return true;
}

} // namespace

namespace {
// Declared ahead because the public functions below call it before its definition.
MoviePicture takePictures(const ILDVDAuthorMovie& movie, double seconds, int count);
} // namespace

// The weights add up to 1, so bytes give a mean from 0 to 255: a white picture gives 255, a pure
// red one about 76.
double MoviePicture::meanLuma() const {
    if (rgb.empty())
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        sum += 0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2];
    return sum / static_cast<double>(rgb.size() / 3);
}

// A binary PPM: a 2 by 1 picture gives the header "P6", "2 1", "255" and then 6 raw bytes. The
// size must match rgb, as nothing checks it here.
std::string MoviePicture::ppm() const {
    std::string file = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    file.append(rgb.begin(), rgb.end());
    return file;
}

// A variable that is set but empty counts as not set. The menu's pages are drawn with this program
// too.
std::string systemEncoderPath() {
    if (const char* configured = std::getenv("MAVORA_SYSTEM_FFMPEG"); configured && *configured)
        return configured;
    return "/usr/bin/ffmpeg";
}

double pictureMoment(double duration) {
    return duration > 0.0 ? duration / 10.0 : 0.0;
}

// Order matters, as the earliest bright picture wins even over a brighter later one. An empty list
// gives an empty picture.
MoviePicture choosePicture(std::vector<MoviePicture> candidates) {
    const auto bright = std::find_if(candidates.begin(), candidates.end(),
                                     [](const auto& p) { return p.meanLuma() >= darkPictureLuma; });
    if (bright != candidates.end())
        return std::move(*bright);
    const auto brightest =
        std::max_element(candidates.begin(), candidates.end(),
                         [](const auto& a, const auto& b) { return a.meanLuma() < b.meanLuma(); });
    return brightest == candidates.end() ? MoviePicture{} : std::move(*brightest);
}

MoviePicture takeMoviePicture(const ILDVDAuthorMovie& movie) {
    if (movie.videoDuration <= 0.0)
        return {};
    return takePictures(movie, pictureMoment(movie.videoDuration), candidateCount);
}

// Asks for one picture, so a dark one is returned as it is.
MoviePicture takeMoviePictureAt(const ILDVDAuthorMovie& movie, double seconds) {
    return takePictures(movie, std::max(0.0, seconds), 1);
}

namespace {

MoviePicture takePictures(const ILDVDAuthorMovie& movie, double seconds, int count) {
    const double aspect = movie.videoAspectRatio > 0.1f ? movie.videoAspectRatio : 4.0 / 3.0;
    const int height = moviePictureHeight;
    // Rounding half the width and doubling it keeps it even: a height of 100 at 16:9 gives 88.9,
    // then 89, then 178. Without a usable ratio, 4:3 is assumed.
    const int width =
        std::clamp(2 * static_cast<int>(std::lround(height * aspect / 2.0)), 64, 4 * height);
    char moment[32];
    std::snprintf(moment, sizeof moment, "%.3f", seconds);
    const std::string size = std::to_string(width) + ":" + std::to_string(height);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    ChildOptions options;
    // With "-ss" before "-i" ffmpeg seeks in the input instead of decoding all that comes before.
    // "fps=2" spaces the pictures half a second apart.
    options.arguments = {systemEncoderPath(),
                         "-nostdin",
                         "-v",
                         "error",
                         "-ss",
                         moment,
                         "-i",
                         movie.filePath(),
                         "-an",
                         "-sn",
                         "-dn",
                         "-vf",
                         "fps=2,scale=" + size + ":flags=bicubic,setsar=1",
                         "-frames:v",
                         std::to_string(count),
                         "-f",
                         "rawvideo",
                         "-pix_fmt",
                         "rgb24",
                         "pipe:1"};
    options.outputFd = pipeFds[1];
    // Our copy of the write end is closed right after this, or the reading would never see the end
    // of the pictures.
    std::optional<ChildProcess> child = ChildProcess::start(options);
    ::close(pipeFds[1]);
    std::string bytes;
    bool whole = false;
    if (child)
        whole = readPictures(*child, pipeFds[0], bytes);
    ::close(pipeFds[0]);
    if (!child)
        return {};
    if (!whole) {
        child->terminate();
        return {};
    }
    // The exit status is not looked at: whole pictures that arrived are used even if ffmpeg failed
    // later.
    child->closeOutput();
    child->wait();

    const size_t pictureBytes = static_cast<size_t>(width) * height * 3;
    std::vector<MoviePicture> candidates;
    // Bytes left over after the last whole picture are dropped: at 53400 bytes each, 120000 bytes
    // give two pictures.
    for (size_t at = 0; at + pictureBytes <= bytes.size(); at += pictureBytes) {
        MoviePicture picture{width, height, {}};
        picture.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + pictureBytes));
        candidates.push_back(std::move(picture));
    }
    return choosePicture(std::move(candidates));
}

} // namespace

} // namespace mavora
