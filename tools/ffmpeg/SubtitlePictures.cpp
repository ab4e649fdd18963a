/*
 * Scales a picture subtitle drawn for one canvas onto the disc's frame, then reduces it to a small
 * palette. scaleOntoFrame averages source pixels by the share they cover, one axis at a time, with
 * colours weighted by opacity so that transparent pixels add no colour of their own. chooseColours
 * picks the drawing colours from a palette and its use counts, and reduceColours maps each pixel
 * to the nearest of them or to transparent. No state is kept between calls.
 */
#include "tools/ffmpeg/SubtitlePictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace mavora::tool {

namespace {

using Premultiplied = std::array<float, 4>; // r, g, b weighted by opacity, then opacity

// Opacity stays on the 0 to 255 scale like the colours, so distance weighs all four alike:
// 0x80ffffff gives 128 in each.
Premultiplied premultiplied(std::uint32_t argb) {
    const float alpha = static_cast<float>(argb >> 24) / 255.0f;
    return {static_cast<float>((argb >> 16) & 0xff) * alpha,
            static_cast<float>((argb >> 8) & 0xff) * alpha, static_cast<float>(argb & 0xff) * alpha,
            alpha * 255.0f};
}

std::uint32_t straight(const Premultiplied& pixel) {
    const float alpha = pixel[3];
    // Also keeps the division below away from zero.
    if (alpha <= 0.5f)
        return 0;
    // Undoes the weighting: 64 at opacity 128 comes back as 128. The clamp stops a rounding excess
    // from spilling into the neighbouring channel's bits.
    auto channel = [&](float value) {
        return static_cast<std::uint32_t>(
            std::clamp(std::lround(value * 255.0f / alpha), 0L, 255L));
    };
    const auto a = static_cast<std::uint32_t>(std::clamp(std::lround(alpha), 0L, 255L));
    return a << 24 | channel(pixel[0]) << 16 | channel(pixel[1]) << 8 | channel(pixel[2]);
}

// The squared distance, so a limit compared with it must be squared too.
float distance(const Premultiplied& a, const Premultiplied& b) {
    float sum = 0.0f;
    for (size_t i = 0; i < 4; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

// The share of each source pixel in one frame pixel along an axis.
struct Tap {
    int source = 0; // index within the picture
    float weight = 0.0f;
};
// taps[i] belongs to frame pixel first + i. No taps at all means that nothing of the picture lies
// within the frame.
struct Axis {
    int first = 0;                      // the first frame pixel the picture touches
    std::vector<std::vector<Tap>> taps; // per frame pixel from `first`
};

// The frame pixels that the source pixels [start, start + length) of a canvas of
// `canvasLength` cover once the canvas is scaled to [areaStart, areaStart + areaLength), each
// with the shares of the source pixels in it, clipped to [0, frameLength).
Axis scaleAxis(int start, int length, int canvasLength, int areaStart, int areaLength,
               int frameLength) {
    Axis axis;
    if (length <= 0 || canvasLength <= 0 || areaLength <= 0)
        return axis;
    const double scale = static_cast<double>(areaLength) / canvasLength;
    // The tiny offsets stop a rounding error at a whole pixel from adding an extra one. With a
    // canvas of 1920 on an area of 720 at 0, pixels 100 to 299 span 37.5 to 112.5, so frame pixels
    // 37 to 112 are touched.
    const int first = std::max(0, static_cast<int>(std::floor(areaStart + start * scale + 1e-9)));
    const int last = std::min(
        frameLength, static_cast<int>(std::ceil(areaStart + (start + length) * scale - 1e-9)));
    axis.first = first;
    for (int target = first; target < last; ++target) {
        // The frame pixel's span on the canvas, relative to the picture.
        const double from = (target - areaStart) / scale - start;
        const double to = (target + 1 - areaStart) / scale - start;
        std::vector<Tap> taps;
        for (int source = std::max(0, static_cast<int>(std::floor(from)));
             source < std::min(length, static_cast<int>(std::ceil(to))); ++source) {
            const double covered =
                std::min<double>(to, source + 1) - std::max<double>(from, source);
            // Divided by the whole span, not the covered part, so an edge fades out: in that
            // example frame pixel 37 spans -1.33 to 1.33, giving shares of 0.375 and 0.125, half
            // opacity in all.
            if (covered > 0.0)
                taps.push_back({source, static_cast<float>(covered / (to - from))});
        }
        // Pushed even when empty, or later entries would no longer match their frame pixel.
        axis.taps.push_back(std::move(taps));
    }
    return axis;
}

} // namespace

PictureArea pictureArea(int frameWidth, int frameHeight, int scaledWidth, int scaledHeight,
                        int padLeft, int padTop, int padRight, int padBottom) {
    PictureArea area;
    area.frameWidth = frameWidth;
    area.frameHeight = frameHeight;
    area.x = padLeft;
    area.y = padTop;
    const bool scaled = scaledWidth > 0 && scaledHeight > 0;
    // A scaled size counts only when both its sides are given. Otherwise the padding decides: a
    // frame height of 480 with 60 above and below leaves 360. At least 1 is kept, as scaleAxis
    // yields nothing for an empty area.
    area.width = scaled ? scaledWidth : std::max(1, frameWidth - padLeft - padRight);
    area.height = scaled ? scaledHeight : std::max(1, frameHeight - padTop - padBottom);
    return area;
}

RgbaPicture scaleOntoFrame(const RgbaPicture& picture, int canvasWidth, int canvasHeight,
                           const PictureArea& area) {
    const Axis across =
        scaleAxis(picture.x, picture.width, canvasWidth, area.x, area.width, area.frameWidth);
    const Axis down =
        scaleAxis(picture.y, picture.height, canvasHeight, area.y, area.height, area.frameHeight);
    RgbaPicture scaled;
    // The size check keeps the indexing below within the pixels.
    if (across.taps.empty() || down.taps.empty() ||
        picture.pixels.size() < static_cast<size_t>(picture.width) * picture.height)
        return scaled;
    const int width = static_cast<int>(across.taps.size());
    const int height = static_cast<int>(down.taps.size());
    // Across first, row by row, then down.
    std::vector<Premultiplied> rows(static_cast<size_t>(width) * picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < width; ++x) {
            Premultiplied sum{};
            for (const Tap& tap : across.taps[x]) {
                const Premultiplied pixel = premultiplied(
                    picture.pixels[static_cast<size_t>(y) * picture.width + tap.source]);
                for (size_t c = 0; c < 4; ++c)
                    sum[c] += pixel[c] * tap.weight;
            }
            rows[static_cast<size_t>(y) * width + x] = sum;
        }
    scaled.x = across.first;
    scaled.y = down.first;
    scaled.width = width;
    scaled.height = height;
    scaled.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Premultiplied sum{};
            for (const Tap& tap : down.taps[y]) {
                const Premultiplied& pixel = rows[static_cast<size_t>(tap.source) * width + x];
                for (size_t c = 0; c < 4; ++c)
                    sum[c] += pixel[c] * tap.weight;
            }
            scaled.pixels[static_cast<size_t>(y) * width + x] = straight(sum);
        }
    return scaled;
}

// The two lists are parallel, by palette index. The result is opaque, most used first, and may be
// empty.
std::vector<std::uint32_t> chooseColours(const std::vector<std::uint32_t>& palette,
                                         const std::vector<std::uint64_t>& uses) {
    // Entries this near (as drawn, of 255 per channel) are one colour: an encoder's shades
    // of the same white.
    constexpr float alike = 40.0f * 40.0f;
    constexpr std::uint32_t visible = 0x80; // opacity from which a pixel is drawn
    std::vector<size_t> order(std::min(palette.size(), uses.size()));
    std::iota(order.begin(), order.end(), 0);
    // Most used first, so that the commonest shade stands for those merged into it; equal counts
    // keep palette order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return uses[a] > uses[b]; });
    std::vector<std::uint32_t> colours;
    std::vector<std::uint64_t> counted;
    for (const size_t entry : order) {
        if (uses[entry] == 0 || (palette[entry] >> 24) < visible)
            continue;
        const Premultiplied drawn = premultiplied(palette[entry]);
        bool merged = false;
        // Compared with the group's first colour, not an average. Opaque 0xebebeb is 20 from white
        // in three channels, 1200 in all and under 1600, so it merges.
        for (size_t i = 0; i < colours.size() && !merged; ++i)
            if (distance(drawn, premultiplied(colours[i])) < alike) {
                counted[i] += uses[entry];
                merged = true;
            }
        if (!merged) {
            colours.push_back(palette[entry]);
            counted.push_back(uses[entry]);
        }
    }
    // The most used first, merged counts included.
    std::vector<size_t> rank(colours.size());
    std::iota(rank.begin(), rank.end(), 0);
    // Merging can change the order: with uses of 50, 40 and 30, the third joining the second makes
    // 70, which passes the first.
    std::stable_sort(rank.begin(), rank.end(),
                     [&](size_t a, size_t b) { return counted[a] > counted[b]; });
    std::vector<std::uint32_t> chosen;
    for (size_t i = 0; i < rank.size() && chosen.size() < subpictureColours; ++i)
        chosen.push_back(colours[rank[i]] | 0xff000000u);
    return chosen;
}

IndexedPicture reduceColours(const RgbaPicture& picture,
                             const std::vector<std::uint32_t>& colours) {
    IndexedPicture reduced;
    reduced.x = picture.x;
    reduced.y = picture.y;
    reduced.width = picture.width;
    reduced.height = picture.height;
    // Index 0 is transparent, so colours[i] gets index i + 1. The palette and the candidates must
    // grow together, as the index found in one is used for the other.
    reduced.palette.push_back(0);
    std::vector<Premultiplied> candidates = {Premultiplied{}};
    for (size_t i = 0; i < colours.size() && i < subpictureColours; ++i) {
        reduced.palette.push_back(colours[i]);
        candidates.push_back(premultiplied(colours[i]));
    }
    reduced.indices.resize(picture.pixels.size());
    for (size_t p = 0; p < picture.pixels.size(); ++p) {
        const Premultiplied pixel = premultiplied(picture.pixels[p]);
        size_t best = 0;
        float bestDistance = distance(pixel, candidates[0]);
        for (size_t c = 1; c < candidates.size(); ++c)
            if (const float d = distance(pixel, candidates[c]); d < bestDistance) {
                best = c;
                bestDistance = d;
            }
        // Fits as long as subpictureColours stays below 256.
        reduced.indices[p] = static_cast<std::uint8_t>(best);
    }
    return reduced;
}

} // namespace mavora::tool
