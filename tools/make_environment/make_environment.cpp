// Paints the two environment pictures every rendering executable looks for in
// the Textures folder beside it:
//
//   Environment_Sky.jpg  a sky over the whole sphere of directions
//                        (equirectangular: column = azimuth, row = polar
//                        angle from the zenith), deep blue overhead, pale at
//                        the horizon, a dim warm ground below it;
//   Environment_Sun.jpg  the same size, black except for a small bright sun
//                        disc with a soft rim.
//
// Both pictures share their size, as the renderer composes them pixel by
// pixel. Usage: make_environment <output folder>. The folder is created when
// missing; each file is written under a temporary name and renamed, so a
// reader never sees half a picture. Exits 0 on success, 1 on failure.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

#include <stb/stb_image_write.h>

#include "io/atomic_file.h"

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 256;
constexpr int kJpegQuality = 95;
constexpr double kPi = std::numbers::pi;

struct TRgb {
    double r, g, b;
};

TRgb Mix(const TRgb& a, const TRgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint8_t ToByte(double v) {
    const double c = std::round(v * 255.0);
    return static_cast<uint8_t>(c < 0.0 ? 0.0 : (c > 255.0 ? 255.0 : c));
}

// Polar angle from the zenith of pixel row y, 0 ... pi.
double RowPolar(int y) {
    return (y + 0.5) / kHeight * kPi;
}

// Azimuth of pixel column x, 0 ... 2 pi.
double ColumnAzimuth(int x) {
    return (x + 0.5) / kWidth * 2.0 * kPi;
}

std::vector<uint8_t> PaintSky() {
    const TRgb zenith{0.16, 0.33, 0.68};
    const TRgb horizon{0.78, 0.86, 0.93};
    const TRgb groundNear{0.42, 0.39, 0.34};
    const TRgb groundFar{0.20, 0.19, 0.17};
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        const double elevation = kPi / 2 - RowPolar(y); // > 0 above the horizon
        TRgb c;
        if (elevation >= 0.0) {
            // Most of the change happens near the horizon.
            c = Mix(horizon, zenith, std::pow(std::sin(elevation), 0.6));
        } else {
            c = Mix(groundNear, groundFar, std::pow(std::sin(-elevation), 0.5));
        }
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 3];
            p[0] = ToByte(c.r);
            p[1] = ToByte(c.g);
            p[2] = ToByte(c.b);
        }
    }
    return pixels;
}

std::vector<uint8_t> PaintSun() {
    // The sun stands 40 degrees above the horizon; its disc is 3 degrees
    // across with a glow that fades over 5 more.
    const double sunPolar = (90.0 - 40.0) * kPi / 180.0;
    const double sunAzimuth = 0.65 * 2.0 * kPi;
    const double discRadius = 1.5 * kPi / 180.0;
    const double glowRadius = 6.5 * kPi / 180.0;
    const double sx = std::sin(sunPolar) * std::cos(sunAzimuth);
    const double sy = std::sin(sunPolar) * std::sin(sunAzimuth);
    const double sz = std::cos(sunPolar);
    const TRgb sunColor{1.0, 0.96, 0.86};
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        const double polar = RowPolar(y);
        for (int x = 0; x < kWidth; ++x) {
            const double azimuth = ColumnAzimuth(x);
            const double dx = std::sin(polar) * std::cos(azimuth);
            const double dy = std::sin(polar) * std::sin(azimuth);
            const double dz = std::cos(polar);
            const double cosAngle = dx * sx + dy * sy + dz * sz;
            const double angle =
                std::acos(cosAngle > 1.0 ? 1.0 : (cosAngle < -1.0 ? -1.0 : cosAngle));
            double level = 0.0;
            if (angle <= discRadius) {
                level = 1.0;
            } else if (angle < glowRadius) {
                const double t = (glowRadius - angle) / (glowRadius - discRadius);
                level = t * t * t * 0.5;
            }
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 3];
            p[0] = ToByte(sunColor.r * level);
            p[1] = ToByte(sunColor.g * level);
            p[2] = ToByte(sunColor.b * level);
        }
    }
    return pixels;
}

bool WriteJpeg(const std::filesystem::path& path, const std::vector<uint8_t>& pixels) {
    std::string reason;
    const bool ok = torvane::io::WriteFileAtomically(
        path.string(),
        [&](std::FILE* f) {
            auto put = [](void* file, void* data, int size) {
                std::fwrite(data, 1, static_cast<size_t>(size), static_cast<std::FILE*>(file));
            };
            return stbi_write_jpg_to_func(put, f, kWidth, kHeight, 3, pixels.data(),
                                          kJpegQuality) != 0;
        },
        &reason);
    if (!ok) std::fprintf(stderr, "make_environment: %s\n", reason.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_environment <output folder>\n");
        return 1;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "make_environment: cannot create %s: %s\n", folder.c_str(),
                     ec.message().c_str());
        return 1;
    }
    const bool ok = WriteJpeg(folder / "Environment_Sky.jpg", PaintSky()) &&
                    WriteJpeg(folder / "Environment_Sun.jpg", PaintSun());
    return ok ? 0 : 1;
}
