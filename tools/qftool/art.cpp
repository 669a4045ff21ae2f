#include "qftool/art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "qftool/png_io.h"

namespace qftool {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxSide = 4096;

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

Colour Shade(Colour c, double factor) {
    auto channel = [&](uint8_t v) {
        return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v * factor)), 0, 255));
    };
    return {channel(c.r), channel(c.g), channel(c.b), c.a};
}

// Reads the parameters a shape takes and refuses any other, so a typo in a content list is
// an error and not a silently different drawing.
class Params {
public:
    Params(const std::string& shape, const ArtParams& values) : shape_(shape), values_(values) {}

    int Int(const std::string& key, int fallback, int low, int high) {
        used_.insert(key);
        auto it = values_.find(key);
        if (it == values_.end()) return fallback;
        char* end = nullptr;
        long v = std::strtol(it->second.c_str(), &end, 10);
        if (end == it->second.c_str() || *end != '\0')
            Fail(key + " is not a number: " + it->second);
        if (v < low || v > high)
            Fail(key + " must lie in " + std::to_string(low) + ".." + std::to_string(high));
        return static_cast<int>(v);
    }

    Colour Rgb(const std::string& key, const char* fallback) {
        used_.insert(key);
        auto it = values_.find(key);
        std::string text = it == values_.end() ? fallback : it->second;
        if (text.size() != 6 ||
            text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            Fail(key + " must be a colour RRGGBB: " + text);
        unsigned long v = std::stoul(text, nullptr, 16);
        return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                static_cast<uint8_t>(v), 255};
    }

    void CheckAllUsed() const {
        for (const auto& [key, value] : values_)
            if (!used_.count(key)) Fail("unknown parameter " + key);
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("art " + shape_ + ": " + what);
    }

private:
    std::string shape_;
    const ArtParams& values_;
    std::set<std::string> used_;
};

class Canvas {
public:
    Canvas(int width, int height) {
        image_.width = width;
        image_.height = height;
        image_.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    }

    int Width() const { return image_.width; }
    int Height() const { return image_.height; }

    void Set(int x, int y, Colour c) {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
        uint8_t* p = &image_.rgba[(static_cast<size_t>(y) * image_.width + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }

    // Paints every pixel whose centre, in the shape's own units, passes the test. The units
    // map the box (-sx..sx, -sy..sy) onto the picture, rotated by `degrees` about its centre.
    void Fill(const std::function<bool(double, double)>& inside, Colour c, double sx, double sy,
              double degrees = 0.0) {
        const double cosA = std::cos(degrees * kPi / 180.0);
        const double sinA = std::sin(degrees * kPi / 180.0);
        for (int y = 0; y < image_.height; ++y) {
            for (int x = 0; x < image_.width; ++x) {
                double px = ((x + 0.5) / image_.width * 2.0 - 1.0) * sx;
                double py = ((y + 0.5) / image_.height * 2.0 - 1.0) * sy;
                double u = px * cosA + py * sinA;
                double v = -px * sinA + py * cosA;
                if (inside(u, v)) Set(x, y, c);
            }
        }
    }

    RgbaImage Take() { return std::move(image_); }

private:
    RgbaImage image_;
};

std::function<bool(double, double)> Ellipse(double cx, double cy, double rx, double ry) {
    return [=](double u, double v) {
        double dx = (u - cx) / rx, dy = (v - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
}

// An ellipse turned by `degrees` about its own centre.
std::function<bool(double, double)> TurnedEllipse(double cx, double cy, double rx, double ry,
                                                  double degrees) {
    const double c = std::cos(degrees * kPi / 180.0), s = std::sin(degrees * kPi / 180.0);
    return [=](double u, double v) {
        double du = u - cx, dv = v - cy;
        double a = (du * c + dv * s) / rx, b = (-du * s + dv * c) / ry;
        return a * a + b * b <= 1.0;
    };
}

std::function<bool(double, double)> Triangle(double x0, double y0, double x1, double y1, double x2,
                                             double y2) {
    return [=](double u, double v) {
        auto side = [&](double ax, double ay, double bx, double by) {
            return (bx - ax) * (v - ay) - (by - ay) * (u - ax);
        };
        double d0 = side(x0, y0, x1, y1), d1 = side(x1, y1, x2, y2), d2 = side(x2, y2, x0, y0);
        bool negative = d0 < 0 || d1 < 0 || d2 < 0;
        bool positive = d0 > 0 || d1 > 0 || d2 > 0;
        return !(negative && positive);
    };
}

std::function<bool(double, double)> Rect(double x0, double y0, double x1, double y1) {
    return [=](double u, double v) { return u >= x0 && u <= x1 && v >= y0 && v <= y1; };
}

// A round hen seen from the side, facing left (the game mirrors sprites that fly right).
// Poses 0, 1, 2: wings up, level, down; `angle` turns the whole bird (tumbling falls).
RgbaImage DrawBird(Params& p) {
    int size = p.Int("size", 48, 12, 400);
    int pose = p.Int("pose", 0, 0, 2);
    int angle = p.Int("angle", 0, -360, 360);
    Colour body = p.Rgb("body", "F2EEE4");
    Colour wing = p.Rgb("wing", "C9BFA8");
    Colour comb = p.Rgb("comb", "D62828");
    // carry=1 hangs a gold coin from the feet: the prize a hen drops when it lets go.
    int carry = p.Int("carry", 0, 0, 1);
    const Colour beak{240, 160, 32, 255};
    const Colour eye{16, 16, 16, 255};
    // Turned birds need a square picture so nothing is cut off.
    int width = angle == 0 ? size * 7 / 5 : size * 3 / 2;
    int height = angle == 0 ? size : size * 3 / 2;
    Canvas c(width, height);
    double sx = angle == 0 ? 1.4 : 1.5, sy = angle == 0 ? 1.0 : 1.5;
    c.Fill(Triangle(0.6, 0.0, 1.32, -0.55, 1.22, 0.35), Shade(wing, 0.9), sx, sy, angle);
    c.Fill([](double u, double v) { return std::abs(u - 0.05) < 0.05 && v > 0.5 && v < 0.95; },
           beak, sx, sy, angle);
    c.Fill([](double u, double v) { return std::abs(u - 0.3) < 0.05 && v > 0.5 && v < 0.95; }, beak,
           sx, sy, angle);
    c.Fill(Ellipse(0.1, 0.15, 0.75, 0.58), body, sx, sy, angle);
    c.Fill(Ellipse(-0.62, -0.35, 0.36, 0.36), body, sx, sy, angle);
    c.Fill(Ellipse(-0.72, -0.74, 0.13, 0.13), comb, sx, sy, angle);
    c.Fill(Ellipse(-0.52, -0.76, 0.12, 0.12), comb, sx, sy, angle);
    c.Fill(Triangle(-0.94, -0.44, -1.32, -0.3, -0.94, -0.16), beak, sx, sy, angle);
    c.Fill(Ellipse(-0.73, -0.42, 0.08, 0.08), eye, sx, sy, angle);
    static const double kWingTurn[3] = {-48.0, 0.0, 40.0};
    double turn = kWingTurn[pose];
    double reach = 0.42;
    double wx = 0.1 + reach * std::cos(turn * kPi / 180.0),
           wy = 0.05 + reach * std::sin(turn * kPi / 180.0);
    c.Fill(TurnedEllipse(wx, wy, 0.5, 0.2, turn), wing, sx, sy, angle);
    c.Fill(TurnedEllipse(wx + 0.04, wy + 0.02, 0.36, 0.1, turn), Shade(wing, 0.8), sx, sy, angle);
    if (carry) {
        const Colour gold{240, 196, 40, 255};
        c.Fill(Ellipse(0.18, 0.78, 0.2, 0.2), Shade(gold, 0.75), sx, sy, angle);
        c.Fill(Ellipse(0.16, 0.76, 0.15, 0.15), gold, sx, sy, angle);
    }
    return c.Take();
}

// An egg standing upright; with `turn` 0..3 it is tilted in steps of 30 degrees on a square
// picture, so that the four frames of a tumbling egg share one centre.
RgbaImage DrawEgg(Params& p) {
    int size = p.Int("size", 24, 4, 400);
    Colour shell = p.Rgb("colour", "FFF3DA");
    const int turn = p.Int("turn", -1, -1, 3);
    const double degrees = turn < 0 ? 0.0 : 30.0 * turn;
    const int width = turn >= 0 ? size : (size * 4 / 5 < 1 ? 1 : size * 4 / 5);
    const double sx = turn >= 0 ? 1.25 : 1.0;
    Canvas c(width, size);
    c.Fill(
        [](double u, double v) {
            double widen = 1.0 + 0.22 * v;  // narrower at the top
            double x = u / (0.95 * widen);
            return x * x + v * v * 0.98 <= 0.96;
        },
        Shade(shell, 0.85), sx, 1.0, degrees);
    c.Fill(
        [](double u, double v) {
            double widen = 1.0 + 0.22 * v;
            double x = u / (0.85 * widen);
            return x * x + v * v <= 0.8;
        },
        shell, sx, 1.0, degrees);
    c.Fill(Ellipse(-0.3, -0.35, 0.15, 0.22), Shade(shell, 1.15), sx, 1.0, degrees);
    return c.Take();
}

// An egg burst on the glass: frames 0..5 the white spreading round the yolk, 6 and 7 the
// same splat with a drip running down (the two frames alternate while it slides).
RgbaImage DrawSplat(Params& p) {
    int size = p.Int("size", 96, 8, 400);
    int frame = p.Int("frame", 0, 0, 7);
    Colour yolk = p.Rgb("colour", "FFC020");
    const Colour white{250, 250, 240, 255};
    const double spread = frame < 6 ? 0.4 + 0.1 * frame : 0.9;
    Canvas c(size, size);
    c.Fill(
        [spread](double u, double v) {
            const double a = std::atan2(v, u), r = std::sqrt(u * u + v * v);
            return r < spread * (0.8 + 0.15 * std::sin(7.0 * a) + 0.05 * std::cos(3.0 * a));
        },
        white, 1.0, 1.0);
    if (frame >= 6) {
        const double drip = frame == 6 ? 0.75 : 0.95;
        c.Fill(Rect(0.1, 0.0, 0.22, drip), white, 1.0, 1.0);
        c.Fill(Ellipse(0.16, drip, 0.08, 0.06), white, 1.0, 1.0);
    }
    c.Fill(Ellipse(0.0, 0.0, spread * 0.38, spread * 0.34), yolk, 1.0, 1.0);
    c.Fill(Ellipse(-0.08 * spread, -0.1 * spread, spread * 0.1, spread * 0.08), Shade(yolk, 1.3),
           1.0, 1.0);
    return c.Take();
}

// Ring, four ticks and a dot; frame 0..6 is the tilt the crosshair shows (frame 0 upright).
RgbaImage DrawCrosshair(Params& p) {
    int size = p.Int("size", 40, 8, 200);
    int frame = p.Int("frame", 0, 0, 6);
    Colour colour = p.Rgb("colour", "FF3020");
    Canvas c(size, size);
    c.Fill(
        [](double u, double v) {
            double r = std::sqrt(u * u + v * v);
            return r > 0.66 && r < 0.8;
        },
        colour, 1.0, 1.0);
    c.Fill(
        [](double u, double v) {
            bool vertical = std::abs(u) < 0.07 && std::abs(v) > 0.3 && std::abs(v) < 0.98;
            bool horizontal = std::abs(v) < 0.07 && std::abs(u) > 0.3 && std::abs(u) < 0.98;
            return vertical || horizontal;
        },
        colour, 1.0, 1.0, frame * 10.0);
    c.Fill(Ellipse(0.0, 0.0, 0.09, 0.09), colour, 1.0, 1.0);
    return c.Take();
}

// A gun seen from behind the player's hand, muzzle up; each weapon has its own build.
RgbaImage DrawGun(Params& p) {
    struct Build {
        double barrelHalf, barrelTop, bodyHalf;
        Colour colour;
    };
    static const Build kBuilds[6] = {
        {0.08, -0.6, 0.22, {70, 70, 80, 255}},   {0.12, -0.95, 0.2, {110, 72, 40, 255}},
        {0.07, -0.75, 0.3, {50, 54, 60, 255}},   {0.18, -0.9, 0.36, {90, 90, 96, 255}},
        {0.1, -0.85, 0.28, {60, 150, 200, 255}}, {0.14, -0.7, 0.34, {190, 80, 30, 255}},
    };
    int weapon = p.Int("weapon", 0, 0, 5);
    int width = p.Int("width", 64, 8, 400);
    int height = p.Int("height", 64, 8, 400);
    const Build& b = kBuilds[weapon];
    Canvas c(width, height);
    c.Fill(Rect(-b.barrelHalf, b.barrelTop, b.barrelHalf, 0.1), Shade(b.colour, 1.2), 1.0, 1.0);
    c.Fill(Rect(-b.bodyHalf, -0.1, b.bodyHalf, 0.45), b.colour, 1.0, 1.0);
    c.Fill(Triangle(-0.15, 0.4, 0.2, 0.4, 0.05, 1.0), Shade(b.colour, 0.7), 1.0, 1.0);
    c.Fill(Rect(-b.barrelHalf * 0.5, b.barrelTop, b.barrelHalf * 0.5, b.barrelTop + 0.08),
           Colour{20, 20, 20, 255}, 1.0, 1.0);
    return c.Take();
}

// A weapon seen from the side, muzzle to the right, with a dark outline; on the weapon board
// (`board=1`) it lies on a wooden plate with a dark corner for the clip digit, and `lit=1` is
// the chooser's highlighted plate. Units are square: x -1..1 spans the gun's box.
RgbaImage DrawWeapon(Params& p) {
    const int weapon = p.Int("weapon", 0, 0, 5);
    int width = p.Int("width", 96, 16, 400);
    int height = p.Int("height", 56, 12, 400);
    const bool board = p.Int("board", 0, 0, 1) != 0;
    const bool lit = p.Int("lit", 0, 0, 1) != 0;
    // up=1: the muzzle points up (the gun under the crosshair); the picture is drawn on its side.
    const bool up = p.Int("up", 0, 0, 1) != 0;
    if (up) std::swap(width, height);
    const double inset = board ? 0.8 : 0.96;
    const double sx = 1.0 / inset, sy = static_cast<double>(height) / width / inset;
    const Colour steel{96, 100, 112, 255}, dark{50, 52, 60, 255}, wood{150, 96, 50, 255};
    Canvas g(width, height);
    auto fill = [&](const std::function<bool(double, double)>& f, Colour c) {
        g.Fill(f, c, sx, sy);
    };
    switch (weapon) {
        case 0:  // pistol: slide, barrel, grip
            fill(Rect(-0.55, -0.32, 0.55, -0.04), steel);
            fill(Rect(0.55, -0.26, 0.72, -0.1), dark);
            fill(Triangle(-0.55, -0.06, -0.15, -0.06, -0.6, 0.55), dark);
            fill(Triangle(-0.15, -0.06, -0.2, 0.55, -0.6, 0.55), dark);
            fill(Rect(-0.2, -0.04, 0.1, 0.04), dark);
            fill(Rect(-0.5, -0.28, 0.45, -0.24), Shade(steel, 1.4));
            break;
        case 1:  // shotgun: long barrel, pump, wooden stock
            fill(Rect(-0.35, -0.2, 0.98, -0.1), steel);
            fill(Rect(0.1, -0.1, 0.55, 0.0), wood);
            fill(Rect(-0.45, -0.24, -0.15, 0.06), dark);
            fill(Triangle(-0.98, -0.16, -0.45, -0.24, -0.45, 0.06), wood);
            fill(Triangle(-0.98, -0.16, -0.98, 0.18, -0.45, 0.06), wood);
            fill(Rect(-0.35, -0.19, 0.95, -0.17), Shade(steel, 1.4));
            break;
        case 2:  // sub-machine gun: body, short barrel, magazine, grip
            fill(Rect(-0.6, -0.26, 0.4, 0.02), dark);
            fill(Rect(0.4, -0.18, 0.8, -0.08), steel);
            fill(Rect(-0.02, 0.02, 0.16, 0.55), steel);
            fill(Triangle(-0.5, 0.0, -0.26, 0.0, -0.46, 0.42), dark);
            fill(Rect(-0.95, -0.2, -0.6, -0.1), dark);
            fill(Rect(-0.55, -0.22, 0.35, -0.18), Shade(dark, 1.6));
            break;
        case 3:  // minigun: a bundle of barrels, the drum and a carrying handle
            for (int b = 0; b < 3; ++b)
                fill(Rect(-0.15, -0.24 + b * 0.1, 0.98, -0.18 + b * 0.1), b == 1 ? dark : steel);
            fill(Rect(0.75, -0.28, 0.82, 0.1), dark);
            fill(Ellipse(-0.45, -0.05, 0.34, 0.3), dark);
            fill(Ellipse(-0.45, -0.05, 0.22, 0.18), steel);
            fill(Rect(-0.6, -0.46, -0.2, -0.4), dark);
            fill(Rect(-0.6, -0.46, -0.54, -0.3), dark);
            fill(Rect(-0.26, -0.46, -0.2, -0.3), dark);
            break;
        case 4: {  // laser: a rounded body, a glowing emitter, the grip
            const Colour cyan{60, 200, 240, 255};
            fill(Ellipse(-0.1, -0.12, 0.62, 0.18), Colour{200, 210, 220, 255});
            fill(Rect(0.4, -0.2, 0.75, -0.04), dark);
            fill(Ellipse(0.8, -0.12, 0.12, 0.12), cyan);
            fill(Rect(-0.5, -0.16, 0.3, -0.08), cyan);
            fill(Triangle(-0.45, -0.02, -0.2, -0.02, -0.42, 0.5), dark);
            break;
        }
        default: {  // flamer: a fuel tank under the tube, the nozzle and a pilot flame
            const Colour red{200, 60, 30, 255};
            fill(Rect(-0.7, -0.22, 0.6, -0.08), steel);
            fill(Ellipse(-0.2, 0.12, 0.42, 0.16), red);
            fill(Rect(-0.5, 0.1, 0.1, 0.14), Shade(red, 1.3));
            fill(Triangle(0.6, -0.26, 0.6, -0.04, 0.78, -0.15), dark);
            fill(Ellipse(0.9, -0.15, 0.1, 0.07), Colour{255, 190, 40, 255});
            fill(Triangle(-0.62, -0.08, -0.42, -0.08, -0.6, 0.45), dark);
            break;
        }
    }
    RgbaImage gun = g.Take();
    // The outline: every clear pixel next to the gun.
    const Colour edge{20, 20, 24, 255};
    auto opaque = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height &&
               gun.rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] != 0;
    };
    Canvas outline(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!opaque(x, y) &&
                (opaque(x - 1, y) || opaque(x + 1, y) || opaque(x, y - 1) || opaque(x, y + 1)))
                outline.Set(x, y, edge);
    RgbaImage ring = outline.Take();
    Canvas c(width, height);
    if (board) {
        const Colour plate = lit ? Colour{236, 190, 90, 255} : Colour{176, 124, 70, 255};
        const Colour rim = lit ? Colour{255, 240, 120, 255} : Colour{74, 46, 24, 255};
        c.Fill(Rect(-1.0, -1.0, 1.0, 1.0), rim, 1.0, 1.0);
        const double bx = 1.0 - 6.0 / width, by = 1.0 - 6.0 / height;
        c.Fill(Rect(-bx, -by, bx, by), plate, 1.0, 1.0);
        // Grain lines across the plate.
        for (int k = 1; k < 4; ++k) {
            const double y = -by + k * 2.0 * by / 4.0;
            c.Fill(Rect(-bx, y, bx, y + 2.0 / height), Shade(plate, 0.85), 1.0, 1.0);
        }
        // The clip digit's corner at the bottom right (the pistol shows no clips).
        if (weapon != 0) {
            const double cx = 1.0 - 2.0 * 18.0 / width, cy = 1.0 - 2.0 * 21.0 / height;
            c.Fill(Rect(cx, cy, bx, by), Shade(plate, 0.45), 1.0, 1.0);
        }
    }
    RgbaImage result = c.Take();
    for (size_t i = 0; i < result.rgba.size(); i += 4) {
        const uint8_t* src = ring.rgba[i + 3]  ? &ring.rgba[i]
                             : gun.rgba[i + 3] ? &gun.rgba[i]
                                               : nullptr;
        if (src) std::copy(src, src + 4, &result.rgba[i]);
    }
    if (!up) return result;
    RgbaImage turned = result;
    turned.width = height;
    turned.height = width;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy_n(&result.rgba[(static_cast<size_t>(y) * width + x) * 4], 4,
                        &turned.rgba[(static_cast<size_t>(width - 1 - x) * height + y) * 4]);
    return turned;
}

// What a hen carries besides guns, on a round badge: `kind` 0 spare clips (three shells in a
// box), 1 a larger magazine (a magazine with a plus), 2 a wider spread (three shells fanned
// out), 3 time (a clock face with a plus).
RgbaImage DrawPickup(Params& p) {
    const int kind = p.Int("kind", 0, 0, 3);
    const int size = p.Int("size", 40, 12, 400);
    const Colour badge = p.Rgb("colour", kind == 3 ? "60C0FF" : "F0C040");
    const Colour rim{40, 30, 20, 255}, shell{200, 40, 30, 255}, brass{212, 170, 60, 255};
    const Colour ink{30, 30, 36, 255}, white{250, 250, 250, 255};
    Canvas c(size, size);
    c.Fill(Ellipse(0.0, 0.0, 1.0, 1.0), rim, 1.0, 1.0);
    c.Fill(Ellipse(0.0, 0.0, 0.88, 0.88), badge, 1.0, 1.0);
    auto upright = [&](double x, double top, double bottom) {
        c.Fill(Rect(x - 0.11, top, x + 0.11, bottom - 0.12), shell, 1.0, 1.0);
        c.Fill(Rect(x - 0.13, bottom - 0.12, x + 0.13, bottom), brass, 1.0, 1.0);
    };
    auto plus = [&](double x, double y, double r) {
        c.Fill(Rect(x - r, y - r * 0.3, x + r, y + r * 0.3), ink, 1.0, 1.0);
        c.Fill(Rect(x - r * 0.3, y - r, x + r * 0.3, y + r), ink, 1.0, 1.0);
    };
    switch (kind) {
        case 0:  // three shells standing in an open box
            for (int k = -1; k <= 1; ++k) upright(k * 0.3, -0.55, 0.2);
            c.Fill(Rect(-0.55, 0.05, 0.55, 0.55), Colour{120, 80, 40, 255}, 1.0, 1.0);
            c.Fill(Rect(-0.55, 0.05, 0.55, 0.12), Colour{80, 50, 24, 255}, 1.0, 1.0);
            break;
        case 1:  // a magazine, a plus beside it
            c.Fill(Rect(-0.45, -0.6, -0.05, 0.6), ink, 1.0, 1.0);
            for (int k = 0; k < 4; ++k)
                c.Fill(Rect(-0.38, -0.5 + k * 0.27, -0.12, -0.38 + k * 0.27), brass, 1.0, 1.0);
            plus(0.38, 0.0, 0.3);
            break;
        case 2:  // three shells fanned out from one point
            for (int k = -1; k <= 1; ++k)
                c.Fill(Rect(-0.1, -0.7, 0.1, -0.05), shell, 1.0, 1.0, k * 30.0);
            c.Fill(Ellipse(0.0, 0.2, 0.25, 0.25), brass, 1.0, 1.0);
            break;
        default:  // a clock face with its hands and a plus
            c.Fill(Ellipse(-0.12, 0.05, 0.55, 0.55), ink, 1.0, 1.0);
            c.Fill(Ellipse(-0.12, 0.05, 0.45, 0.45), white, 1.0, 1.0);
            c.Fill(Rect(-0.16, -0.3, -0.08, 0.09), ink, 1.0, 1.0);
            c.Fill(Rect(-0.12, 0.01, 0.2, 0.09), ink, 1.0, 1.0);
            plus(0.55, -0.5, 0.22);
            break;
    }
    return c.Take();
}

// The game's logo for the loading screen: a hen in a crosshair on a round-ended golden plate.
RgbaImage DrawLogo(Params& p) {
    const int width = p.Int("width", 240, 40, kMaxSide);
    const int height = p.Int("height", 90, 20, kMaxSide);
    Canvas c(width, height);
    const double r = static_cast<double>(height) / width;  // the ends' radius, in x units
    const Colour rim{90, 50, 20, 255}, gold{240, 180, 60, 255}, sky{120, 190, 240, 255};
    auto plate = [&](double inset, Colour colour) {
        const double rx = r * (1.0 - inset), ry = 1.0 - inset;
        c.Fill(Rect(-1.0 + r, -ry, 1.0 - r, ry), colour, 1.0, 1.0);
        c.Fill(Ellipse(-1.0 + r, 0.0, rx, ry), colour, 1.0, 1.0);
        c.Fill(Ellipse(1.0 - r, 0.0, rx, ry), colour, 1.0, 1.0);
    };
    plate(0.0, rim);
    plate(0.08, gold);
    plate(0.2, sky);
    // Stripes of a sunset across the window.
    for (int k = 0; k < 3; ++k) {
        const double y = 0.15 + k * 0.18;
        c.Fill(Rect(-1.0 + r, y, 1.0 - r, y + 0.07), Shade(gold, 1.0 - k * 0.1), 1.0, 1.0);
    }
    RgbaImage image = c.Take();
    auto paste = [&](const RgbaImage& part, int x0, int y0) {
        for (int y = 0; y < part.height; ++y)
            for (int x = 0; x < part.width; ++x) {
                const uint8_t* src = &part.rgba[(static_cast<size_t>(y) * part.width + x) * 4];
                const int dx = x0 + x, dy = y0 + y;
                if (src[3] == 0 || dx < 0 || dy < 0 || dx >= width || dy >= height) continue;
                std::copy_n(src, 4, &image.rgba[(static_cast<size_t>(dy) * width + dx) * 4]);
            }
    };
    // Hens in a row, the middle one in the crosshair.
    const int big = height * 7 / 10, small = height / 2;
    for (int k = -1; k <= 1; ++k) {
        const int size = k == 0 ? big : small;
        ArtParams values{{"size", std::to_string(size)}, {"pose", std::to_string(k + 1)}};
        Params bird("bird", values);
        paste(DrawBird(bird), width / 2 + k * width / 4 - size / 2, (height - size) / 2);
    }
    ArtParams sight{{"size", std::to_string(big)}, {"colour", "E02020"}};
    Params cross("crosshair", sight);
    paste(DrawCrosshair(cross), width / 2 - big / 2, (height - big) / 2);
    return image;
}

// Seven-segment digit.
RgbaImage DrawDigit(Params& p) {
    static const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                          0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    int n = p.Int("n", 0, 0, 9);
    int size = p.Int("size", 24, 7, 400);
    Colour colour = p.Rgb("colour", "FFE040");
    Canvas c(size * 3 / 5, size);
    const double t = 0.13;
    // a top, b upper right, c lower right, d bottom, e lower left, f upper left, g middle
    const std::function<bool(double, double)> seg[7] = {
        Rect(-0.7, -1.0, 0.7, -1.0 + t * 1.2), Rect(0.7 - t * 2, -1.0, 0.7, 0.0),
        Rect(0.7 - t * 2, 0.0, 0.7, 1.0),      Rect(-0.7, 1.0 - t * 1.2, 0.7, 1.0),
        Rect(-0.7, 0.0, -0.7 + t * 2, 1.0),    Rect(-0.7, -1.0, -0.7 + t * 2, 0.0),
        Rect(-0.7, -t * 0.6, 0.7, t * 0.6)};
    for (int s = 0; s < 7; ++s)
        if (kSegments[n] & (1 << s)) c.Fill(seg[s], colour, 0.8, 1.05);
    return c.Take();
}

// A points value in seven-segment digits with a soft halo, for alpha-level pictures: frame
// 0..8 fades it from solid towards clear.
RgbaImage DrawPoints(Params& p) {
    const int value = p.Int("value", 20, 0, 99999);
    const int size = p.Int("size", 24, 7, 200);
    const int frame = p.Int("frame", 0, 0, 8);
    const std::string digits = std::to_string(value);
    const int digitWidth = size * 3 / 5, gap = std::max(1, size / 10), halo = 1;
    const int width = static_cast<int>(digits.size()) * (digitWidth + gap) - gap + 2 * halo;
    const int height = size + 2 * halo;
    Canvas c(width, height);
    RgbaImage image = c.Take();
    for (size_t k = 0; k < digits.size(); ++k) {
        ArtParams values{{"n", std::string(1, digits[k])}, {"size", std::to_string(size)}};
        Params one("digit", values);
        const RgbaImage d = DrawDigit(one);
        const int x0 = halo + static_cast<int>(k) * (digitWidth + gap);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                if (d.rgba[(static_cast<size_t>(y) * d.width + x) * 4 + 3] != 0)
                    image.rgba[(static_cast<size_t>(y + halo) * width + x0 + x) * 4 + 3] = 255;
    }
    const uint8_t solid = static_cast<uint8_t>(255 - frame * 24), soft = solid / 3;
    std::vector<uint8_t> alpha(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto on = [&](int px, int py) {
                return px >= 0 && py >= 0 && px < width && py < height &&
                       image.rgba[(static_cast<size_t>(py) * width + px) * 4 + 3] == 255;
            };
            const size_t i = static_cast<size_t>(y) * width + x;
            if (on(x, y))
                alpha[i] = solid;
            else if (on(x - 1, y) || on(x + 1, y) || on(x, y - 1) || on(x, y + 1))
                alpha[i] = soft;
        }
    for (size_t i = 0; i < alpha.size(); ++i) {
        image.rgba[i * 4] = image.rgba[i * 4 + 1] = 255;
        image.rgba[i * 4 + 2] = 224;
        image.rgba[i * 4 + 3] = alpha[i];
    }
    return image;
}

// A framed plate: icons, boards and plates.
RgbaImage DrawPanel(Params& p) {
    int width = p.Int("width", 32, 1, kMaxSide);
    int height = p.Int("height", 32, 1, kMaxSide);
    Colour colour = p.Rgb("colour", "8A6A40");
    Colour border = p.Rgb("border", "3A2A18");
    Canvas c(width, height);
    c.Fill(Rect(-1.0, -1.0, 1.0, 1.0), border, 1.0, 1.0);
    double bx = 1.0 - std::min(1.0, 4.0 / width), by = 1.0 - std::min(1.0, 4.0 / height);
    c.Fill(Rect(-bx, -by, bx, by), colour, 1.0, 1.0);
    // grain=N: N darker lines across a wooden plate; shine=1: a light line along its top.
    const int grain = p.Int("grain", 0, 0, 16);
    for (int k = 1; k <= grain; ++k) {
        const double y = -by + k * 2.0 * by / (grain + 1);
        c.Fill(Rect(-bx, y, bx, y + 2.0 / height), Shade(colour, 0.82), 1.0, 1.0);
    }
    if (p.Int("shine", 0, 0, 1) != 0)
        c.Fill(Rect(-bx, -by, bx, -by + 4.0 / height), Shade(colour, 1.35), 1.0, 1.0);
    return c.Take();
}

RgbaImage DrawSky(Params& p) {
    int width = p.Int("width", 256, 1, kMaxSide);
    int height = p.Int("height", 256, 1, kMaxSide);
    Colour top = p.Rgb("top", "3A7BD5");
    Colour bottom = p.Rgb("bottom", "BFE3FF");
    Canvas c(width, height);
    for (int y = 0; y < height; ++y) {
        double t = height > 1 ? static_cast<double>(y) / (height - 1) : 0.0;
        Colour row{static_cast<uint8_t>(top.r + (bottom.r - top.r) * t),
                   static_cast<uint8_t>(top.g + (bottom.g - top.g) * t),
                   static_cast<uint8_t>(top.b + (bottom.b - top.b) * t), 255};
        for (int x = 0; x < width; ++x) c.Set(x, y, row);
    }
    return c.Take();
}

// Deterministic wobble for the silhouettes: a few sines with phases from the seed.
double Wobble(double x, int seed) {
    double s = 0.0;
    for (int k = 1; k <= 3; ++k) s += std::sin(x * (0.9 + k * 1.7) + seed * 1.37 * k) / k;
    return s;
}

// Rolling hills from the bottom edge; transparent above their line.
RgbaImage DrawHills(Params& p) {
    int width = p.Int("width", 512, 1, kMaxSide);
    int height = p.Int("height", 160, 1, kMaxSide);
    int seed = p.Int("seed", 1, 0, 1000);
    Colour colour = p.Rgb("colour", "4E9A3A");
    Canvas c(width, height);
    for (int x = 0; x < width; ++x) {
        double u = static_cast<double>(x) / width * 2.0 * kPi;
        int top = static_cast<int>(height * (0.35 + 0.12 * Wobble(u, seed)));
        for (int y = std::max(0, top); y < height; ++y) {
            double depth = static_cast<double>(y - top) / height;
            c.Set(x, y, Shade(colour, 1.0 - 0.4 * depth));
        }
    }
    return c.Take();
}

// A row of round trees standing on a strip of ground.
RgbaImage DrawTrees(Params& p) {
    int width = p.Int("width", 512, 1, kMaxSide);
    int height = p.Int("height", 200, 1, kMaxSide);
    int count = p.Int("count", 4, 1, 64);
    int seed = p.Int("seed", 1, 0, 1000);
    Colour crown = p.Rgb("crown", "2F7D32");
    Colour trunk = p.Rgb("trunk", "6D4C2F");
    Canvas c(width, height);
    double ground = height * 0.88;
    for (int i = 0; i < count; ++i) {
        double cx = (i + 0.5 + 0.25 * Wobble(i * 2.1, seed)) * width / count;
        double r = std::min(width / count * 0.42, height * 0.28) *
                   (0.8 + 0.15 * Wobble(i * 3.3, seed + 7));
        double crownY = ground - r * 2.2;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                double dx = x + 0.5 - cx, dy = y + 0.5 - crownY;
                if (std::abs(dx) < r * 0.16 && y >= crownY && y < ground) c.Set(x, y, trunk);
                if (dx * dx + dy * dy < r * r) c.Set(x, y, Shade(crown, 0.85 + 0.25 * (-dy / r)));
            }
        }
    }
    for (int y = static_cast<int>(ground); y < height; ++y)
        for (int x = 0; x < width; ++x) c.Set(x, y, Colour{96, 140, 60, 255});
    return c.Take();
}

// A four-pointed sparkle with a round glow; the star fields tint and scale it. Frames 0..9
// are one twinkle: the rays turn a little and stretch out and back while the glow stays.
RgbaImage DrawSparkle(Params& p) {
    int size = p.Int("size", 16, 3, 96);
    int frame = p.Int("frame", 0, 0, 9);
    Colour colour = p.Rgb("colour", "FFFFFF");
    Canvas c(size, size);
    const double reach = 0.72 + 0.28 * std::cos(2.0 * kPi * frame / 10.0);
    const double turn = 9.0 * frame;
    c.Fill(Ellipse(0.0, 0.0, 0.3, 0.3), Shade(colour, 0.7), 1.0, 1.0);
    c.Fill(
        [reach](double u, double v) {
            return std::sqrt(std::abs(u) / reach) + std::sqrt(std::abs(v) / reach) < 1.0;
        },
        colour, 1.0, 1.0, turn);
    c.Fill(
        [reach](double u, double v) {
            return std::sqrt(std::abs(u) / (0.55 * reach)) +
                       std::sqrt(std::abs(v) / (0.55 * reach)) <
                   1.0;
        },
        Shade(colour, 0.85), 1.0, 1.0, turn + 45.0);
    c.Fill(Ellipse(0.0, 0.0, 0.12, 0.12), colour, 1.0, 1.0);
    return c.Take();
}

// A feather that rocks as it drifts down: frames 0..7 one swing, tilted from -40 to 40
// degrees and back, on a square picture so that every frame shares its centre.
RgbaImage DrawFeather(Params& p) {
    const int size = p.Int("size", 24, 6, 200);
    const int frame = p.Int("frame", 0, 0, 7);
    Colour colour = p.Rgb("colour", "F2EEE4");
    Canvas c(size, size);
    const double tilt = 40.0 * std::cos(2.0 * kPi * frame / 8.0);
    c.Fill(Ellipse(0.0, 0.0, 0.85, 0.28), Shade(colour, 0.8), 1.0, 1.0, tilt);
    c.Fill(Ellipse(0.05, -0.04, 0.72, 0.2), colour, 1.0, 1.0, tilt);
    c.Fill([](double u, double v) { return std::abs(v) < 0.035 && u > -0.95 && u < 0.8; },
           Shade(colour, 0.55), 1.0, 1.0, tilt);
    return c.Take();
}

// A gold coin that spins: frames 0..7 one turn, the face narrowing to its edge and back.
RgbaImage DrawPrize(Params& p) {
    const int size = p.Int("size", 24, 6, 200);
    const int frame = p.Int("frame", 0, 0, 7);
    Colour colour = p.Rgb("colour", "F0C428");
    Canvas c(size, size);
    const double face = std::max(0.12, std::abs(std::cos(kPi * frame / 8.0)));
    c.Fill(Ellipse(0.0, 0.0, 0.9 * face, 0.9), Shade(colour, 0.7), 1.0, 1.0);
    c.Fill(Ellipse(0.0, 0.0, 0.72 * face, 0.72), colour, 1.0, 1.0);
    c.Fill(Ellipse(-0.25 * face, -0.3, 0.18 * face, 0.18), Shade(colour, 1.3), 1.0, 1.0);
    return c.Take();
}

// A thick line from (x0, y0) to (x1, y1), half as wide as `half`.
std::function<bool(double, double)> Limb(double x0, double y0, double x1, double y1, double half) {
    return [=](double u, double v) {
        const double dx = x1 - x0, dy = y1 - y0;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((u - x0) * dx + (v - y0) * dy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double ex = u - (x0 + t * dx), ey = v - (y0 + t * dy);
        return ex * ex + ey * ey <= half * half;
    };
}

// The mascot running to the right with a gun held forward: frames 0..15 one stride (legs
// and the free arm swing, the body bobs).
RgbaImage DrawRunner(Params& p) {
    const int width = p.Int("width", 90, 8, 400);
    const int height = p.Int("height", 140, 8, 400);
    const int frame = p.Int("frame", 0, 0, 15);
    Colour shirt = p.Rgb("shirt", "3070D0");
    Colour trousers = p.Rgb("trousers", "40382C");
    const Colour skin{240, 196, 150, 255}, hair{110, 60, 20, 255}, boot{40, 24, 16, 255},
        gun{60, 60, 70, 255};
    Canvas c(width, height);
    const double phase = 2.0 * kPi * frame / 16.0;
    const double swing = 0.55 * std::sin(phase);
    const double bob = -0.05 * std::abs(std::cos(phase));
    const double sx = 0.65, sy = 1.0;
    const double hipY = 0.2 + bob, shoulderY = -0.35 + bob;
    // Far leg and arm first, darker.
    auto leg = [&](double s, Colour colour, Colour shoe) {
        const double kneeX = 0.3 * s, kneeY = hipY + 0.32;
        const double footX = kneeX + 0.18 * std::max(-s, 0.0) - 0.1 * std::max(s, 0.0) + 0.1 * s;
        const double footY = hipY + 0.7 - 0.12 * std::max(-s, 0.0);
        c.Fill(Limb(0.0, hipY, kneeX, kneeY, 0.1), colour, sx, sy);
        c.Fill(Limb(kneeX, kneeY, footX, footY, 0.09), colour, sx, sy);
        c.Fill(Ellipse(footX + 0.08, footY + 0.04, 0.14, 0.06), shoe, sx, sy);
    };
    leg(-swing, Shade(trousers, 0.7), Shade(boot, 0.8));
    c.Fill(Limb(0.0, shoulderY + 0.05, -0.3 * swing, shoulderY + 0.4, 0.07), Shade(shirt, 0.7), sx,
           sy);
    leg(swing, trousers, boot);
    c.Fill(Limb(0.0, shoulderY, 0.0, hipY, 0.2), shirt, sx, sy);
    c.Fill(Ellipse(0.02, shoulderY - 0.3, 0.2, 0.2), skin, sx, sy);
    c.Fill(
        [&](double u, double v) {
            return Ellipse(0.0, shoulderY - 0.38, 0.21, 0.14)(u, v) && v < shoulderY - 0.34;
        },
        hair, sx, sy);
    c.Fill(Ellipse(0.12, shoulderY - 0.32, 0.03, 0.03), Colour{16, 16, 16, 255}, sx, sy);
    // The gun arm held forward.
    c.Fill(Limb(0.0, shoulderY + 0.05, 0.35, shoulderY + 0.12, 0.07), shirt, sx, sy);
    c.Fill(Rect(0.3, shoulderY + 0.02, 0.62, shoulderY + 0.1), gun, sx, sy);
    c.Fill(Rect(0.33, shoulderY + 0.1, 0.4, shoulderY + 0.2), gun, sx, sy);
    return c.Take();
}

// A hen on its legs, facing left: frames 0..11 of a run (`jump=0`: legs striding, head
// nodding) or 0..7 of a jump (`jump=1`: legs tucked, wings flapping).
RgbaImage DrawHen(Params& p) {
    const int width = p.Int("width", 100, 8, 400);
    const int height = p.Int("height", 80, 8, 400);
    const int jump = p.Int("jump", 0, 0, 1);
    const int frame = p.Int("frame", 0, 0, jump ? 7 : 11);
    Colour body = p.Rgb("body", "F2EEE4");
    Colour wing = p.Rgb("wing", "C9BFA8");
    const Colour comb{214, 40, 40, 255}, beak{240, 160, 32, 255}, eye{16, 16, 16, 255};
    Canvas c(width, height);
    const double sx = 1.25, sy = 1.0;
    const double phase = 2.0 * kPi * frame / (jump ? 8.0 : 12.0);
    const double nod = jump ? 0.0 : 0.05 * std::sin(2.0 * phase);
    // Legs.
    for (int k = 0; k < 2; ++k) {
        const double s = (k == 0 ? 1.0 : -1.0) * std::sin(phase);
        const double hipX = 0.0 + 0.1 * k, hipY = 0.3;
        const double footX = jump ? hipX - 0.2 : hipX + 0.3 * s;
        const double footY = jump ? 0.55 : 0.92 - 0.08 * std::max(s, 0.0);
        c.Fill(Limb(hipX, hipY, footX, footY, 0.045), k == 0 ? beak : Shade(beak, 0.8), sx, sy);
        c.Fill(Limb(footX, footY, footX + 0.14, footY, 0.035), k == 0 ? beak : Shade(beak, 0.8), sx,
               sy);
    }
    c.Fill(Triangle(-0.55, -0.05, -1.2, -0.55, -1.1, 0.3), Shade(wing, 0.9), sx, sy);
    c.Fill(Ellipse(-0.05, 0.05, 0.72, 0.42), body, sx, sy);
    const double headX = 0.62, headY = -0.42 + nod;
    c.Fill(Ellipse(headX, headY, 0.28, 0.3), body, sx, sy);
    c.Fill(Ellipse(headX - 0.06, headY - 0.33, 0.1, 0.1), comb, sx, sy);
    c.Fill(Ellipse(headX + 0.1, headY - 0.32, 0.09, 0.09), comb, sx, sy);
    c.Fill(Triangle(headX + 0.24, headY - 0.08, headX + 0.52, headY + 0.02, headX + 0.24,
                    headY + 0.12),
           beak, sx, sy);
    c.Fill(Ellipse(headX + 0.1, headY - 0.06, 0.06, 0.06), eye, sx, sy);
    const double flap = jump ? 60.0 * std::sin(phase) - 20.0 : 10.0 * std::sin(phase);
    c.Fill(TurnedEllipse(-0.1, -0.02, 0.45, 0.18, flap), wing, sx, sy);
    // Drawn facing right, stored facing left like every bird: the game mirrors it to run right.
    RgbaImage image = c.Take();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width / 2; ++x)
            for (int k = 0; k < 4; ++k)
                std::swap(
                    image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + k],
                    image.rgba[(static_cast<size_t>(y) * image.width + (image.width - 1 - x)) * 4 +
                               k]);
    return image;
}

// An egg that hatches in the cell of the loading screen: frame 0 whole, 1..5 a crack that
// grows, 6..8 the top of the shell lifting off a chick, 9 the chick in the lower half.
RgbaImage DrawHatch(Params& p) {
    const int width = p.Int("width", 16, 4, 400);
    const int height = p.Int("height", 20, 4, 400);
    const int frame = p.Int("frame", 0, 0, 9);
    Colour shell = p.Rgb("colour", "FFF3DA");
    const Colour chick{255, 220, 40, 255}, crack{90, 70, 40, 255}, beak{240, 140, 20, 255};
    Canvas c(width, height);
    auto egg = [](double u, double v) {
        const double widen = 1.0 + 0.22 * v;
        const double x = u / (0.95 * widen);
        return x * x + v * v * 0.98 <= 0.96;
    };
    const double crackY = 0.0;
    auto lower = [&](double u, double v) {
        return v >= crackY + 0.06 * std::sin(u * 14.0) && egg(u, v);
    };
    if (frame >= 6) {
        // The chick, rising as the cap comes off, then the lower half in front of it.
        const double rise = frame == 9 ? 0.15 : 0.05 * (frame - 6);
        c.Fill(Ellipse(0.0, -0.1 - rise, 0.55, 0.45), chick, 1.0, 1.0);
        c.Fill(Ellipse(0.2, -0.2 - rise, 0.07, 0.07), Colour{16, 16, 16, 255}, 1.0, 1.0);
        c.Fill(Triangle(0.45, -0.15 - rise, 0.75, -0.05 - rise, 0.45, 0.02 - rise), beak, 1.0, 1.0);
    }
    c.Fill(lower, shell, 1.0, 1.0);
    // The cap: in place until it lifts off (frames 6..8), gone at 9.
    if (frame < 9) {
        const double lift = frame >= 6 ? 0.35 * (frame - 5) : 0.0;
        c.Fill([&](double u,
                   double v) { return !lower(u, v + lift) && egg(u, v + lift) && v + lift < 0.2; },
               shell, 1.0, 1.0);
    }
    // The shell's shaded side, as the thrown eggs have it (the cap's only while it sits).
    c.Fill([&](double u, double v) { return u > 0.4 && (frame < 6 ? egg(u, v) : lower(u, v)); },
           Shade(shell, 0.86), 1.0, 1.0);
    if (frame >= 1 && frame <= 5) {
        const double reach = 0.2 * frame;
        c.Fill(
            [reach](double u, double v) {
                return std::abs(u) <= reach && std::abs(v - 0.06 * std::sin(u * 14.0)) < 0.06;
            },
            crack, 1.0, 1.0);
    }
    return c.Take();
}

// An impact mark as blend levels in the alpha channel (write it with `b8 --levels`): frames
// 1..9 a flash that grows and fades, frame 10 the hole left in the tile. The game lays the
// picture with the hit at pixel (21, 33), so the mark is centred there and the picture is
// only as large as the mark needs; with the default radius it stays within the 1300 pixels
// a decal may blend.
RgbaImage DrawImpact(Params& p) {
    constexpr int kHitX = 21, kHitY = 33, kFlashFrames = 9;
    const int frame = p.Int("frame", 1, 1, kFlashFrames + 1);
    const int radius = p.Int("radius", 8, 3, 40);
    Canvas c(kHitX + radius + 1, kHitY + radius + 1);
    const double cx = kHitX + 0.5, cy = kHitY + 0.5;
    auto put = [&](int x, int y, double level) {
        const int l = std::clamp(static_cast<int>(std::lround(level)), 0, 31);
        if (l > 0) c.Set(x, y, Colour{255, 255, 255, static_cast<uint8_t>((l * 255 + 15) / 31)});
    };
    for (int y = 0; y < c.Height(); ++y) {
        for (int x = 0; x < c.Width(); ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double d = std::sqrt(dx * dx + dy * dy), angle = std::atan2(dy, dx);
            if (frame <= kFlashFrames) {
                // Six rays; full strength for the first four frames, then fading out.
                const int k = frame - 1;
                const double reach = radius * std::min(1.0, 0.35 + 0.65 * k / 4.0);
                const double peak = k <= 3 ? 31.0 : 31.0 * (1.0 - (k - 3) / 6.0);
                const double ray = 0.5 + 0.5 * std::pow(std::abs(std::cos(3.0 * angle)), 4.0);
                put(x, y, peak * (1.0 - d / (reach * ray)));
            } else {
                // A round hole with a ragged rim and four short cracks.
                const double rim = radius * (0.55 + 0.08 * std::sin(5.0 * angle + 1.0));
                const double crack = std::pow(std::abs(std::cos(2.0 * angle + 0.4)), 24.0);
                if (d <= rim)
                    put(x, y, 31.0 - 6.0 * d / rim);
                else if (d <= radius * 0.95 && crack > 0.5)
                    put(x, y, 18.0 * (1.0 - d / radius));
            }
        }
    }
    return c.Take();
}

// A wheel seen face on: rim, `spokes` spokes and a hub, turned by frame x step degrees (the
// frames of a spinning prop).
RgbaImage DrawWheel(Params& p) {
    int size = p.Int("size", 48, 8, 400);
    int spokes = p.Int("spokes", 4, 1, 12);
    int frame = p.Int("frame", 0, 0, 99);
    int step = p.Int("step", 10, 0, 360);
    Colour colour = p.Rgb("colour", "8A5A30");
    Colour hub = p.Rgb("hub", "E0C040");
    Canvas c(size, size);
    const double turn = static_cast<double>(frame) * step;
    c.Fill(
        [](double u, double v) {
            double r = std::sqrt(u * u + v * v);
            return r > 0.82 && r <= 0.98;
        },
        colour, 1.0, 1.0);
    for (int k = 0; k < spokes; ++k) {
        const double a = turn + 360.0 * k / spokes;
        c.Fill([](double u, double v) { return std::abs(v) < 0.09 && u >= 0.0 && u <= 0.86; },
               k == 0 ? Shade(colour, 1.4) : colour, 1.0, 1.0, a);
    }
    c.Fill(Ellipse(0.0, 0.0, 0.2, 0.2), hub, 1.0, 1.0);
    return c.Take();
}

// A pendulum: a rod from the pivot at the picture's centre and a bob, at frame / frames of a
// full turn (frame 0 hangs straight down).
RgbaImage DrawPendulum(Params& p) {
    int size = p.Int("size", 64, 8, 400);
    int frames = p.Int("frames", 16, 1, 100);
    int frame = p.Int("frame", 0, 0, 99);
    Colour colour = p.Rgb("colour", "505860");
    Colour bob = p.Rgb("bob", "C08030");
    Canvas c(size, size);
    const double turn = 360.0 * frame / frames;
    c.Fill([](double u, double v) { return std::abs(u) < 0.08 && v >= 0.0 && v <= 0.7; }, colour,
           1.0, 1.0, turn);
    c.Fill([](double u, double v) { return u * u + (v - 0.74) * (v - 0.74) <= 0.22 * 0.22; }, bob,
           1.0, 1.0, turn);
    c.Fill(Ellipse(0.0, 0.0, 0.16, 0.16), colour, 1.0, 1.0);
    return c.Take();
}

// A clay pot; `broken` 0..4 knocks that many pieces out of its rim, down to the shards.
RgbaImage DrawPot(Params& p) {
    int size = p.Int("size", 40, 8, 400);
    int broken = p.Int("broken", 0, 0, 4);
    Colour colour = p.Rgb("colour", "B8643A");
    Canvas c(size, size);
    const double top = -0.6 + 0.32 * broken;
    auto body = [top](double u, double v) {
        if (v < top) return false;
        double widen = 0.55 + 0.35 * std::cos((v - 0.2) * 1.6);
        return std::abs(u) <= widen && v <= 0.95;
    };
    c.Fill(body, Shade(colour, 0.75), 1.0, 1.0);
    c.Fill([&](double u, double v) { return body(u / 0.85, v) && u < 0.2; }, colour, 1.0, 1.0);
    for (int k = 0; k < broken && k < 3; ++k) {
        const double x = -0.5 + 0.5 * k;
        c.Fill(Triangle(x - 0.15, top - 0.01, x + 0.15, top - 0.01, x, top + 0.25),
               Colour{0, 0, 0, 0}, 1.0, 1.0);
    }
    return c.Take();
}

// The props of the sample levels. Each is drawn with a dark rim and a few shades of its
// colour, as the hens and the pots are, so nothing in a scene reads as a flat box.

// Wooden boards side by side with their grain, held by two battens: doors, crates, sheds.
// brace=1 adds a diagonal batten, knob=1 a door knob.
RgbaImage DrawPlanks(Params& p) {
    const int width = p.Int("width", 40, 2, kMaxSide);
    const int height = p.Int("height", 64, 2, kMaxSide);
    const int boards = p.Int("boards", 3, 1, 16);
    const int brace = p.Int("brace", 0, 0, 1);
    const int knob = p.Int("knob", 0, 0, 1);
    const Colour wood = p.Rgb("colour", "8A5A30");
    Canvas c(width, height);
    const double px = 2.0 / width, py = 2.0 / height;
    c.Fill(Rect(-1.0, -1.0, 1.0, 1.0), Shade(wood, 0.45), 1.0, 1.0);
    const double x0 = -1.0 + px, x1 = 1.0 - px, y0 = -1.0 + py, y1 = 1.0 - py;
    const double board = (x1 - x0) / boards;
    for (int k = 0; k < boards; ++k) {
        const double left = x0 + k * board, right = left + board - (k + 1 < boards ? px : 0.0);
        c.Fill(Rect(left, y0, right, y1), Shade(wood, 0.9 + 0.1 * (k % 3)), 1.0, 1.0);
        const double mid = (left + right) / 2.0, reach = (right - left) / 2.0;
        c.Fill(
            [=](double u, double v) {
                const double line = mid + reach * 0.45 * std::sin(v * 5.0 + k * 1.7);
                return std::abs(u - line) < px * 0.5 && u > left && u < right;
            },
            Shade(wood, 0.72), 1.0, 1.0);
        c.Fill(Rect(left, y0, left + px, y1), Shade(wood, 1.2), 1.0, 1.0);
    }
    const double batten = std::max(0.12, 2.5 * py);
    for (double y : {-0.62, 0.5}) {
        c.Fill(Rect(x0, y, x1, y + batten), Shade(wood, 0.7), 1.0, 1.0);
        c.Fill(Rect(x0, y, x1, y + py), Shade(wood, 0.95), 1.0, 1.0);
        for (int k = 0; k < boards; ++k) {
            const double nail = x0 + (k + 0.5) * board;
            c.Fill(Ellipse(nail, y + batten / 2.0, px, py), Colour{40, 36, 32, 255}, 1.0, 1.0);
        }
    }
    if (brace)
        c.Fill(
            [=](double u, double v) {
                const double line = -0.62 + batten + (u - x0) / (x1 - x0) * (0.5 - batten + 0.62);
                return std::abs(v - line) < batten * 0.55 && v > -0.62 && v < 0.5;
            },
            Shade(wood, 0.78), 1.0, 1.0);
    if (knob) {
        c.Fill(Ellipse(0.62, 0.0, 0.14, 0.14 * width / height), Colour{120, 90, 20, 255}, 1.0, 1.0);
        c.Fill(Ellipse(0.58, -0.02, 0.07, 0.07 * width / height), Colour{240, 200, 80, 255}, 1.0,
               1.0);
    }
    return c.Take();
}

// A soft shadow on the ground: a dark oval with a darker core.
RgbaImage DrawShadow(Params& p) {
    const int width = p.Int("width", 40, 2, kMaxSide);
    const int height = p.Int("height", 16, 2, kMaxSide);
    const Colour colour = p.Rgb("colour", "2A3A30");
    Canvas c(width, height);
    c.Fill(Ellipse(0.0, 0.0, 1.0, 1.0), Shade(colour, 1.3), 1.0, 1.0);
    c.Fill(Ellipse(0.0, 0.0, 0.75, 0.6), colour, 1.0, 1.0);
    c.Fill(Ellipse(0.0, 0.0, 0.4, 0.3), Shade(colour, 0.7), 1.0, 1.0);
    return c.Take();
}

// A lever switch on a screwed plate; the knob is the switch's colour, up when on=1.
RgbaImage DrawSwitch(Params& p) {
    const int width = p.Int("width", 16, 4, kMaxSide);
    const int height = p.Int("height", 28, 4, kMaxSide);
    const int on = p.Int("on", 0, 0, 1);
    const Colour knob = p.Rgb("colour", "C03030");
    const Colour plate{150, 150, 160, 255}, dark{40, 40, 48, 255};
    Canvas c(width, height);
    c.Fill(Rect(-1.0, -0.3, 1.0, 1.0), dark, 1.0, 1.0);
    c.Fill(Rect(-0.8, -0.22, 0.8, 0.92), plate, 1.0, 1.0);
    c.Fill(Rect(-0.8, -0.22, 0.8, -0.14), Shade(plate, 1.3), 1.0, 1.0);
    for (double y : {-0.05, 0.8}) c.Fill(Ellipse(0.0, y, 0.18, 0.05), dark, 1.0, 1.0);
    const double tip = on ? -0.78 : 0.7;
    c.Fill(
        [=](double u, double v) {
            return std::abs(u) < 0.16 && v > std::min(tip, 0.35) && v < std::max(tip, 0.35);
        },
        Colour{90, 90, 96, 255}, 1.0, 1.0);
    c.Fill(Ellipse(0.0, tip, 0.55, 0.18), Shade(knob, 0.6), 1.0, 1.0);
    c.Fill(Ellipse(-0.08, tip - 0.03, 0.4, 0.12), knob, 1.0, 1.0);
    c.Fill(Ellipse(-0.2, tip - 0.06, 0.14, 0.05), Shade(knob, 1.5), 1.0, 1.0);
    c.Fill(Ellipse(0.0, 0.35, 0.3, 0.08), dark, 1.0, 1.0);
    return c.Take();
}

// A cut gem: a rim, a table on top and facets in three shades of its colour.
RgbaImage DrawGem(Params& p) {
    const int width = p.Int("width", 28, 4, kMaxSide);
    const int height = p.Int("height", 20, 4, kMaxSide);
    const Colour colour = p.Rgb("colour", "D03030");
    Canvas c(width, height);
    auto outline = [](double grow) {
        return [grow](double u, double v) {
            if (v < -0.45 - grow || v > 1.0) return false;
            if (v < 0.0) return std::abs(u) <= 0.6 + grow + (v + 0.45) / 0.45 * 0.4;
            return std::abs(u) <= (1.0 + grow) * (1.0 - v);
        };
    };
    c.Fill(outline(0.0), Shade(colour, 0.45), 1.0, 1.0);
    c.Fill([&](double u, double v) { return outline(-0.12)(u, v) && v >= -0.3; },
           Shade(colour, 0.8), 1.0, 1.0);
    c.Fill(Triangle(-0.75, 0.0, 0.75, 0.0, 0.0, 0.85), colour, 1.0, 1.0);
    c.Fill(Triangle(-0.75, 0.0, 0.0, 0.0, 0.0, 0.85), Shade(colour, 1.25), 1.0, 1.0);
    c.Fill(Rect(-0.4, -0.3, 0.4, 0.0), Shade(colour, 1.45), 1.0, 1.0);
    c.Fill(Ellipse(-0.2, -0.15, 0.12, 0.1), Colour{255, 255, 255, 255}, 1.0, 1.0);
    return c.Take();
}

// A glass bottle with a cork, a label and a shine down its side.
RgbaImage DrawBottle(Params& p) {
    const int width = p.Int("width", 12, 4, kMaxSide);
    const int height = p.Int("height", 30, 8, kMaxSide);
    const Colour glass = p.Rgb("colour", "30A050");
    Canvas c(width, height);
    const Colour cork{160, 110, 60, 255};
    auto body = [](double grow) {
        return [grow](double u, double v) {
            if (v < -0.45) return std::abs(u) <= 0.35 + grow && v >= -0.85;
            if (v < -0.2) return std::abs(u) <= 0.35 + grow + (v + 0.45) * 2.4;
            return std::abs(u) <= 0.95 + grow && v <= 1.0;
        };
    };
    c.Fill(body(0.0), Shade(glass, 0.5), 1.0, 1.0);
    c.Fill([&](double u, double v) { return body(-0.2)(u, v) && v < 0.94 && v > -0.8; }, glass, 1.0,
           1.0);
    c.Fill(Rect(-0.3, -1.0, 0.3, -0.78), cork, 1.0, 1.0);
    c.Fill(Rect(-0.75, 0.2, 0.75, 0.6), Colour{240, 230, 200, 255}, 1.0, 1.0);
    c.Fill(Rect(-0.75, 0.36, 0.75, 0.44), Shade(glass, 0.6), 1.0, 1.0);
    c.Fill(Rect(-0.55, -0.1, -0.3, 0.15), Shade(glass, 1.6), 1.0, 1.0);
    c.Fill(Rect(-0.55, 0.65, -0.3, 0.88), Shade(glass, 1.6), 1.0, 1.0);
    return c.Take();
}

// A little house: walls of `colour`, a roof, a door and a window, lit yellow when lit=1.
RgbaImage DrawHouse(Params& p) {
    const int width = p.Int("width", 48, 8, kMaxSide);
    const int height = p.Int("height", 40, 8, kMaxSide);
    const int lit = p.Int("lit", 0, 0, 1);
    const Colour wall = p.Rgb("colour", "C0A070");
    const Colour roof = p.Rgb("roof", "A03828");
    Canvas c(width, height);
    const double py = 2.0 / height, px = 2.0 / width;
    c.Fill(Rect(-0.8, -0.15, 0.8, 1.0), Shade(wall, 0.45), 1.0, 1.0);
    c.Fill(Rect(-0.8 + px, -0.15, 0.8 - px, 1.0 - py), wall, 1.0, 1.0);
    for (int k = 1; k < 4; ++k) {
        const double y = -0.15 + k * 0.29;
        c.Fill(Rect(-0.8 + px, y, 0.8 - px, y + py), Shade(wall, 0.85), 1.0, 1.0);
    }
    c.Fill(Triangle(-1.0, -0.1, 1.0, -0.1, 0.0, -1.0), Shade(roof, 0.55), 1.0, 1.0);
    c.Fill(Triangle(-0.86, -0.15, 0.86, -0.15, 0.0, -0.9), roof, 1.0, 1.0);
    c.Fill(Triangle(-0.86, -0.15, 0.0, -0.15, 0.0, -0.9), Shade(roof, 1.2), 1.0, 1.0);
    c.Fill(Rect(-0.6, 0.3, -0.15, 1.0 - py), Shade(wall, 0.45), 1.0, 1.0);
    c.Fill(Rect(-0.52, 0.38, -0.23, 1.0 - py), Colour{110, 70, 40, 255}, 1.0, 1.0);
    const Colour pane = lit ? Colour{255, 230, 110, 255} : Colour{50, 60, 80, 255};
    c.Fill(Rect(0.1, 0.12, 0.62, 0.58), Shade(wall, 0.4), 1.0, 1.0);
    c.Fill(Rect(0.1 + px, 0.12 + py, 0.62 - px, 0.58 - py), pane, 1.0, 1.0);
    c.Fill(Rect(0.34, 0.12, 0.38, 0.58), Shade(wall, 0.4), 1.0, 1.0);
    c.Fill(Rect(0.1, 0.33, 0.62, 0.37), Shade(wall, 0.4), 1.0, 1.0);
    return c.Take();
}

// A metal pipe standing up, round-shaded, with flanges; flow=1 or 2 lets water run out of
// its mouth at the bottom (a thin or a full stream).
RgbaImage DrawPipe(Params& p) {
    const int width = p.Int("width", 20, 4, kMaxSide);
    const int height = p.Int("height", 90, 8, kMaxSide);
    const int flow = p.Int("flow", 0, 0, 2);
    const Colour metal = p.Rgb("colour", "8A8A90");
    Canvas c(width, height);
    const double mouth = flow ? 0.55 : 1.0;
    c.Fill([](double u, double) { return std::abs(u) <= 0.6; }, Shade(metal, 0.5), 1.0, 1.0);
    for (int k = 0; k < 5; ++k) {
        const double a = -0.5 + k * 0.2;
        c.Fill(Rect(a, -1.0, a + 0.2, mouth),
               Shade(metal, 0.75 + 0.5 * std::sin((k + 0.5) / 5.0 * kPi)), 1.0, 1.0);
    }
    c.Fill(Rect(-1.0, -1.0, 1.0, -0.92), Shade(metal, 0.6), 1.0, 1.0);
    c.Fill(Rect(-1.0, mouth - 0.06, 1.0, mouth), Shade(metal, 0.6), 1.0, 1.0);
    c.Fill(Rect(-1.0, -0.2, 1.0, -0.14), Shade(metal, 0.7), 1.0, 1.0);
    if (mouth < 1.0) c.Fill(Rect(-1.0, mouth, 1.0, 1.0), Colour{0, 0, 0, 0}, 1.0, 1.0);
    if (flow) {
        const Colour water{120, 190, 250, 255};
        const double half = flow == 1 ? 0.18 : 0.4;
        c.Fill(Rect(-half, mouth, half, 1.0), water, 1.0, 1.0);
        c.Fill(Rect(-half * 0.4, mouth, 0.0, 1.0), Colour{220, 240, 255, 255}, 1.0, 1.0);
    }
    return c.Take();
}

// A nest of straw: a bowl woven of light and dark stalks.
RgbaImage DrawNest(Params& p) {
    const int width = p.Int("width", 40, 4, kMaxSide);
    const int height = p.Int("height", 16, 4, kMaxSide);
    const Colour straw = p.Rgb("colour", "C09030");
    Canvas c(width, height);
    auto bowl = [](double u, double v) {
        return v >= -0.4 && u * u + (v + 0.4) * (v + 0.4) / 1.96 <= 1.0;
    };
    c.Fill(bowl, Shade(straw, 0.5), 1.0, 1.0);
    c.Fill([&](double u, double v) { return bowl(u / 0.94, (v + 0.06) / 0.9); }, straw, 1.0, 1.0);
    for (int k = 0; k < 7; ++k) {
        const double turn = -30.0 + k * 10.0;
        const double y = -0.2 + (k % 3) * 0.35;
        c.Fill([=](double u, double v) { return std::abs(v - y) < 0.09 && std::abs(u) < 0.85; },
               Shade(straw, k % 2 ? 1.3 : 0.75), 1.0, 1.0, turn);
    }
    return c.Take();
}

// A tower of stone blocks under a pointed roof, with a bell in its window.
RgbaImage DrawTower(Params& p) {
    const int width = p.Int("width", 40, 8, kMaxSide);
    const int height = p.Int("height", 110, 16, kMaxSide);
    const Colour stone = p.Rgb("colour", "A09080");
    const Colour roof = p.Rgb("roof", "70404A");
    Canvas c(width, height);
    const double px = 2.0 / width, py = 2.0 / height;
    const double eaves = -0.45;
    c.Fill(Rect(-0.8, eaves, 0.8, 1.0), Shade(stone, 0.45), 1.0, 1.0);
    const double row = 0.14;
    for (int r = 0; eaves + r * row < 1.0; ++r) {
        const double y = eaves + r * row;
        const double shift = r % 2 ? 0.3 : 0.0;
        for (double x = -0.8 - shift; x < 0.8; x += 0.6) {
            const double l = std::max(-0.8 + px, x + px), rr = std::min(0.8 - px, x + 0.6 - px);
            if (rr > l)
                c.Fill(Rect(l, y + py, rr, y + row - py),
                       Shade(stone, 0.9 + 0.15 * std::sin(r * 2.3 + x * 5.0)), 1.0, 1.0);
        }
    }
    c.Fill(Ellipse(0.0, -0.2, 0.4, 0.15), Shade(stone, 0.3), 1.0, 1.0);
    c.Fill(Rect(-0.4, -0.2, 0.4, 0.05), Shade(stone, 0.3), 1.0, 1.0);
    c.Fill(Ellipse(0.0, -0.08, 0.22, 0.1), Colour{220, 170, 40, 255}, 1.0, 1.0);
    c.Fill(Rect(-0.22, -0.08, 0.22, 0.0), Colour{220, 170, 40, 255}, 1.0, 1.0);
    c.Fill(Triangle(-1.0, eaves, 1.0, eaves, 0.0, -1.0), Shade(roof, 0.5), 1.0, 1.0);
    c.Fill(Triangle(-0.88, eaves - 0.01, 0.88, eaves - 0.01, 0.0, -0.97), roof, 1.0, 1.0);
    c.Fill(Triangle(-0.88, eaves - 0.01, 0.0, eaves - 0.01, 0.0, -0.97), Shade(roof, 1.25), 1.0,
           1.0);
    return c.Take();
}

// A round wooden post with a knob on top and bands round it; colour is its paint.
RgbaImage DrawPost(Params& p) {
    const int width = p.Int("width", 16, 4, kMaxSide);
    const int height = p.Int("height", 90, 8, kMaxSide);
    const Colour paint = p.Rgb("colour", "8A6A3A");
    Canvas c(width, height);
    const double knob = 2.0 * width / height * 0.5;
    c.Fill(Rect(-0.7, -1.0 + knob * 1.6, 0.7, 1.0), Shade(paint, 0.45), 1.0, 1.0);
    for (int k = 0; k < 4; ++k) {
        const double a = -0.6 + k * 0.3;
        c.Fill(Rect(a, -1.0 + knob * 1.6, a + 0.3, 0.98),
               Shade(paint, 0.75 + 0.5 * std::sin((k + 0.5) / 4.0 * kPi)), 1.0, 1.0);
    }
    for (double y : {-0.3, 0.4})
        c.Fill(Rect(-0.75, y, 0.75, y + 0.05), Shade(paint, 0.5), 1.0, 1.0);
    c.Fill(Ellipse(0.0, -1.0 + knob, 0.95, knob), Shade(paint, 0.45), 1.0, 1.0);
    c.Fill(Ellipse(0.0, -1.0 + knob, 0.8, knob * 0.82), paint, 1.0, 1.0);
    c.Fill(Ellipse(-0.3, -1.0 + knob * 0.75, 0.28, knob * 0.3), Shade(paint, 1.5), 1.0, 1.0);
    return c.Take();
}

// A brick chimney with a cap; glow colours the smoke hole (lit from inside), mortar the joints.
RgbaImage DrawChimney(Params& p) {
    const int width = p.Int("width", 60, 8, kMaxSide);
    const int height = p.Int("height", 70, 8, kMaxSide);
    const Colour brick = p.Rgb("colour", "9A3A2A");
    const Colour mortar = p.Rgb("mortar", "5A4A40");
    const Colour glow = p.Rgb("glow", "201818");
    Canvas c(width, height);
    const double py = 2.0 / height, px = 2.0 / width;
    c.Fill(Rect(-0.8, -0.7, 0.8, 1.0), mortar, 1.0, 1.0);
    const double row = 0.16;
    for (int r = 0; - 0.7 + r * row < 1.0; ++r) {
        const double y = -0.7 + r * row;
        for (double x = -0.8 - (r % 2 ? 0.2 : 0.0); x < 0.8; x += 0.4) {
            const double l = std::max(-0.8 + px, x + px), rr = std::min(0.8 - px, x + 0.4 - px);
            if (rr > l)
                c.Fill(Rect(l, y + py, rr, y + row - py),
                       Shade(brick, 0.85 + 0.2 * std::sin(r * 1.9 + x * 7.0)), 1.0, 1.0);
        }
    }
    c.Fill(Rect(-1.0, -0.92, 1.0, -0.66), Shade(brick, 0.5), 1.0, 1.0);
    c.Fill(Rect(-1.0 + px, -0.92 + py, 1.0 - px, -0.66 - py), Shade(brick, 0.75), 1.0, 1.0);
    c.Fill(Rect(-1.0 + px, -0.92 + py, 1.0 - px, -0.86), Shade(brick, 1.1), 1.0, 1.0);
    c.Fill(Ellipse(0.0, -0.92, 0.6, 0.08), glow, 1.0, 1.0);
    c.Fill(Rect(-0.6, -1.0, 0.6, -0.92), Colour{0, 0, 0, 0}, 1.0, 1.0);
    c.Fill(Ellipse(0.0, -0.92, 0.45, 0.05), Shade(glow, 1.4), 1.0, 1.0);
    return c.Take();
}

// A wrapped present: a box of `colour`, a ribbon of `ribbon` across it and a bow on top.
RgbaImage DrawGift(Params& p) {
    const int width = p.Int("width", 28, 6, kMaxSide);
    const int height = p.Int("height", 28, 6, kMaxSide);
    const Colour paper = p.Rgb("colour", "30B040");
    const Colour ribbon = p.Rgb("ribbon", "E02020");
    Canvas c(width, height);
    c.Fill(Rect(-0.9, -0.45, 0.9, 1.0), Shade(paper, 0.5), 1.0, 1.0);
    c.Fill(Rect(-0.82, -0.38, 0.82, 0.92), paper, 1.0, 1.0);
    c.Fill(Rect(-0.82, -0.38, 0.82, -0.2), Shade(paper, 1.25), 1.0, 1.0);
    c.Fill(Rect(0.4, -0.2, 0.82, 0.92), Shade(paper, 0.8), 1.0, 1.0);
    c.Fill(Rect(-0.14, -0.45, 0.14, 1.0), ribbon, 1.0, 1.0);
    c.Fill(Rect(-0.9, 0.15, 0.9, 0.35), ribbon, 1.0, 1.0);
    c.Fill(TurnedEllipse(-0.3, -0.62, 0.32, 0.16, -25.0), Shade(ribbon, 0.8), 1.0, 1.0);
    c.Fill(TurnedEllipse(0.3, -0.62, 0.32, 0.16, 25.0), Shade(ribbon, 0.8), 1.0, 1.0);
    c.Fill(Ellipse(0.0, -0.52, 0.14, 0.12), Shade(ribbon, 1.3), 1.0, 1.0);
    return c.Take();
}

// A road sign turning on its pivot (its pictures narrow as it turns): a plate with a rim and an
// arrow on its face; back=1 shows its back, braced instead.
RgbaImage DrawSign(Params& p) {
    const int width = p.Int("width", 40, 2, kMaxSide);
    const int height = p.Int("height", 24, 2, kMaxSide);
    const int back = p.Int("back", 0, 0, 1);
    const Colour face = p.Rgb("colour", "E0E0E0");
    const Colour rim = p.Rgb("border", "204080");
    Canvas c(width, height);
    const double px = 2.0 / width, py = 2.0 / height;
    c.Fill(Rect(-1.0, -1.0, 1.0, 1.0), rim, 1.0, 1.0);
    c.Fill(Rect(-1.0 + 2 * px, -1.0 + 2 * py, 1.0 - 2 * px, 1.0 - 2 * py), face, 1.0, 1.0);
    for (double x : {-1.0, 1.0 - px})
        for (double y : {-1.0, 1.0 - py})
            c.Fill(Rect(x, y, x + px, y + py), Colour{0, 0, 0, 0}, 1.0, 1.0);
    if (back) {
        c.Fill(Rect(-0.8, -0.12, 0.8, 0.12), Shade(face, 0.7), 1.0, 1.0);
        c.Fill(Rect(-0.12, -0.8, 0.12, 0.8), Shade(face, 0.7), 1.0, 1.0);
    } else {
        c.Fill(Rect(-0.65, -0.18, 0.2, 0.18), rim, 1.0, 1.0);
        c.Fill(Triangle(0.15, -0.6, 0.15, 0.6, 0.7, 0.0), rim, 1.0, 1.0);
    }
    c.Fill(Rect(-1.0 + 2 * px, -1.0 + 2 * py, 1.0 - 2 * px, -0.7), Shade(face, 1.15), 1.0, 1.0);
    return c.Take();
}

// The bullet row's pictures: frame 0 a round standing on its base, frames 1..15 its spent
// cartridge tumbling down and away. Weapons 0..3: pistol round, shotgun shell, sub-machine gun
// round, minigun belt round.
RgbaImage DrawBullet(Params& p) {
    int weapon = p.Int("weapon", 0, 0, 3);
    int frame = p.Int("frame", 0, 0, 15);
    int width = p.Int("width", 14, 4, 200);
    int height = p.Int("height", 36, 8, 400);
    struct Look {
        Colour casing, tip;
        double half;  // half width of the casing, in units of the picture's half width
        double top;   // where the casing ends (-1 top .. 1 bottom)
    };
    static const Look kLooks[4] = {
        {{212, 170, 60, 255}, {150, 90, 50, 255}, 0.55, -0.2},
        {{200, 40, 30, 255}, {212, 170, 60, 255}, 0.8, -0.9},
        {{220, 180, 70, 255}, {120, 120, 130, 255}, 0.45, 0.0},
        {{200, 160, 50, 255}, {110, 110, 120, 255}, 0.5, -0.45},
    };
    const Look& l = kLooks[weapon];
    Canvas c(width, height);
    // The weapon panel stands the row 4 pixels below the screen's bottom edge: the bullet is
    // drawn in the rows above its picture's last 4, which stay empty (y from -1 to 1 there).
    const double foot = 1.0 - 2.0 * 4 / height;
    const auto y = [foot](double v) { return -1.0 + (v + 1.0) * (foot + 1.0) / 2.0; };
    if (frame == 0) {
        if (weapon == 1) {
            c.Fill(Rect(-l.half, y(l.top), l.half, y(0.65)), l.casing, 1.0, 1.0);
            c.Fill(Rect(-l.half, y(0.65), l.half, y(1.0)), l.tip, 1.0, 1.0);
        } else {
            c.Fill(Rect(-l.half, y(l.top), l.half, y(1.0)), l.casing, 1.0, 1.0);
            const double tipRadius = (l.top + 1.0) * 0.5 * (foot + 1.0) / 2.0 + 0.05;
            c.Fill(Ellipse(0.0, y(l.top), l.half, tipRadius), l.tip, 1.0, 1.0);
            c.Fill(Rect(-l.half, y(l.top), l.half, y(l.top + 0.08)), Shade(l.casing, 0.7), 1.0,
                   1.0);
        }
        c.Fill(Rect(-l.half - 0.1, y(0.88), l.half + 0.1, y(1.0)), Shade(l.casing, 0.6), 1.0, 1.0);
        return c.Take();
    }
    // The empty casing turns a quarter every few frames and drops to the screen's bottom edge.
    const double drop = frame / 15.0 * 0.9;
    const double turn = frame * 37.0;
    const double cx = 0.0, cy = y(0.3 + drop * 0.7);
    const double len = (1.0 - l.top) * 0.35 * (foot + 1.0) / 2.0;
    c.Fill(TurnedEllipse(cx, cy, len, l.half * 0.4, turn), Shade(l.casing, 1.0 - frame / 40.0), 1.0,
           1.0);
    return c.Take();
}

// The laser's and the flamer's gauge: a glass tube whose charge falls with `used` (0 full,
// 15 empty).
RgbaImage DrawGauge(Params& p) {
    int used = p.Int("used", 0, 0, 15);
    int width = p.Int("width", 18, 6, 200);
    int height = p.Int("height", 64, 16, 400);
    Colour charge = p.Rgb("colour", "40E0FF");
    Canvas c(width, height);
    c.Fill(Rect(-1.0, -1.0, 1.0, 1.0), Colour{40, 40, 48, 255}, 1.0, 1.0);
    c.Fill(Rect(-0.7, -0.94, 0.7, 0.94), Colour{90, 96, 110, 255}, 1.0, 1.0);
    const double level = 0.94 - (15 - used) / 15.0 * 1.88;
    if (used < 15) c.Fill(Rect(-0.7, level, 0.7, 0.94), charge, 1.0, 1.0);
    c.Fill(Rect(-0.5, -0.9, -0.25, 0.9), Colour{230, 240, 255, 255}, 1.0, 1.0);
    return c.Take();
}

// The classic clock: an alarm clock whose hand points at `hand` (0..11, twelve o'clock
// first); `ring` 1 is the warning style, the bells shaking and the face red.
RgbaImage DrawClock(Params& p) {
    int hand = p.Int("hand", 0, 0, 11);
    int ring = p.Int("ring", 0, 0, 1);
    int size = p.Int("size", 56, 16, 400);
    Canvas c(size, size);
    const double shake = ring ? ((hand % 2) ? 0.08 : -0.08) : 0.0;
    const Colour rim = ring ? Colour{220, 30, 30, 255} : Colour{200, 60, 40, 255};
    const Colour face = ring ? Colour{255, 220, 200, 255} : Colour{250, 246, 232, 255};
    c.Fill(Ellipse(-0.55 + shake, -0.72, 0.3, 0.22), Colour{230, 190, 40, 255}, 1.0, 1.0);
    c.Fill(Ellipse(0.55 + shake, -0.72, 0.3, 0.22), Colour{230, 190, 40, 255}, 1.0, 1.0);
    c.Fill(Rect(-0.6, 0.8, -0.4, 1.0), rim, 1.0, 1.0);
    c.Fill(Rect(0.4, 0.8, 0.6, 1.0), rim, 1.0, 1.0);
    c.Fill(Ellipse(shake, 0.08, 0.82, 0.82), rim, 1.0, 1.0);
    c.Fill(Ellipse(shake, 0.08, 0.66, 0.66), face, 1.0, 1.0);
    const double a = hand * 30.0 * kPi / 180.0;
    const double hx = std::sin(a), hy = -std::cos(a);
    c.Fill(
        [=](double u, double v) {
            const double du = u - shake, dv = v - 0.08;
            const double t = du * hx + dv * hy;
            const double off = std::abs(du * hy - dv * hx);
            return t >= -0.05 && t <= 0.55 && off <= 0.07;
        },
        Colour{20, 20, 20, 255}, 1.0, 1.0);
    c.Fill(Ellipse(shake, 0.08, 0.09, 0.09), Colour{20, 20, 20, 255}, 1.0, 1.0);
    if (ring) {
        c.Fill(Rect(-0.98, -0.5, -0.9, -0.1), Colour{255, 255, 255, 255}, 1.0, 1.0);
        c.Fill(Rect(0.9, -0.5, 0.98, -0.1), Colour{255, 255, 255, 255}, 1.0, 1.0);
    }
    return c.Take();
}

// The bonus meter: a thermometer filled to `level` of 9.
RgbaImage DrawThermometer(Params& p) {
    int level = p.Int("level", 0, 0, 9);
    int width = p.Int("width", 22, 8, 200);
    int height = p.Int("height", 120, 24, 400);
    Canvas c(width, height);
    const Colour glass{60, 60, 70, 255}, inside{235, 235, 240, 255}, red{220, 30, 30, 255};
    const double bulb = 1.0 - static_cast<double>(width) / height;
    c.Fill(Rect(-0.5, -1.0, 0.5, bulb), glass, 1.0, 1.0);
    c.Fill(Ellipse(0.0, bulb, 1.0, static_cast<double>(width) / height), glass, 1.0, 1.0);
    c.Fill(Rect(-0.3, -0.96, 0.3, bulb), inside, 1.0, 1.0);
    c.Fill(Ellipse(0.0, bulb, 0.8, static_cast<double>(width) / height * 0.8), red, 1.0, 1.0);
    const double top = bulb - (bulb + 0.96) * level / 9.0;
    c.Fill(Rect(-0.3, top, 0.3, bulb), red, 1.0, 1.0);
    for (int k = 1; k < 9; ++k) {
        const double y = bulb - (bulb + 0.96) * k / 9.0;
        c.Fill(Rect(0.3, y - 0.01, 0.5, y + 0.01), Colour{20, 20, 20, 255}, 1.0, 1.0);
    }
    return c.Take();
}

// The full meter boils over: puffs that rise and grow over eight frames.
RgbaImage DrawSteam(Params& p) {
    int frame = p.Int("frame", 0, 0, 7);
    int width = p.Int("width", 34, 8, 200);
    int height = p.Int("height", 46, 8, 400);
    Canvas c(width, height);
    for (int k = 0; k < 3; ++k) {
        const double t = ((frame + k * 3) % 8) / 8.0;
        const double x = std::sin((frame + k * 2) * 1.3) * 0.35;
        const double y = 0.85 - t * 1.6;
        const double r = 0.18 + t * 0.3;
        const uint8_t grey = static_cast<uint8_t>(235 - t * 80);
        c.Fill(Ellipse(x, y, r, r * width / height), Colour{grey, grey, grey, 255}, 1.0, 1.0);
    }
    return c.Take();
}

// A paper lantern hanging in the air: a ribbed oval of `colour` between a dark cap and foot,
// with a tassel; lit=1 glows from inside.
RgbaImage DrawLantern(Params& p) {
    const int size = p.Int("size", 22, 8, 400);
    const int lit = p.Int("lit", 0, 0, 1);
    const Colour paper = p.Rgb("colour", "C05030");
    Canvas c(size, size);
    const Colour dark{50, 36, 24, 255};
    const Colour body = lit ? Shade(paper, 1.3) : paper;
    c.Fill(Rect(-0.05, -1.0, 0.05, -0.75), dark, 1.0, 1.0);
    c.Fill(Ellipse(0.0, -0.02, 0.82, 0.66), Shade(body, 0.55), 1.0, 1.0);
    c.Fill(Ellipse(0.0, -0.02, 0.74, 0.58), body, 1.0, 1.0);
    if (lit) c.Fill(Ellipse(0.0, 0.0, 0.42, 0.36), Colour{255, 236, 150, 255}, 1.0, 1.0);
    for (double x : {-0.4, 0.0, 0.4})
        c.Fill(
            [x](double u, double v) {
                return std::abs(u - x * std::sqrt(std::max(0.0, 1.0 - v * v * 2.2))) < 0.05 &&
                       std::abs(v) < 0.58;
            },
            Shade(body, 0.7), 1.0, 1.0);
    c.Fill(Rect(-0.4, -0.78, 0.4, -0.6), dark, 1.0, 1.0);
    c.Fill(Rect(-0.4, 0.56, 0.4, 0.72), dark, 1.0, 1.0);
    c.Fill(Rect(-0.06, 0.72, 0.06, 1.0), Shade(paper, 0.8), 1.0, 1.0);
    c.Fill(Ellipse(-0.32, -0.28, 0.12, 0.14), Shade(body, 1.4), 1.0, 1.0);
    return c.Take();
}

// A neutral picture for the boss key: a spreadsheet filling a window, its title bar, a menu
// strip, a grid of cells, some holding figures (dark dashes) and a header row and column.
RgbaImage DrawSheet(Params& p) {
    const int width = p.Int("width", 640, 64, kMaxSide);
    const int height = p.Int("height", 480, 48, kMaxSide);
    const int seed = p.Int("seed", 1, 0, 1000);
    Canvas c(width, height);
    const Colour frame{200, 204, 208, 255}, title{40, 80, 150, 255}, grid{190, 196, 204, 255};
    const Colour paper{255, 255, 255, 255}, header{226, 230, 236, 255}, ink{40, 44, 52, 255};
    const int bar = 22, menu = 20, cellW = 72, cellH = 18, headW = 36;
    const int top = bar + menu + 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Colour colour = frame;
            if (y < bar) {
                colour = Shade(title, 1.0 + 0.3 * (1.0 - static_cast<double>(y) / bar));
            } else if (y >= top && y < height - 4 && x >= 4 && x < width - 4) {
                const int gx = x - 4 - headW, gy = y - top - cellH;
                const bool head = gx < 0 || gy < 0;
                colour = head ? header : paper;
                if ((gx >= 0 && gx % cellW == 0) || (gy >= 0 && gy % cellH == 0) || gx == -1 ||
                    gy == -1)
                    colour = grid;
                const int col = gx / cellW, row = gy / cellH;
                const int dx = gx % cellW, dy = gy % cellH;
                const int n = std::min(
                    cellW - 14,
                    6 + static_cast<int>(std::abs(Wobble(col * 1.9 + row * 0.7, seed)) * 30));
                if (!head && dy >= 6 && dy <= 10 && dx >= cellW - 8 - n && dx <= cellW - 8 &&
                    (col + row * 3 + seed) % 4 != 0)
                    colour = ink;
            } else if (y >= bar + 4 && y < bar + menu - 2) {
                const int word = (x - 8) / 48;
                if (x >= 8 && (x - 8) % 48 < 30 && word < 6 && y >= bar + 9 && y < bar + 13)
                    colour = ink;
            }
            c.Set(x, y, colour);
        }
    return c.Take();
}

using ShapeFn = RgbaImage (*)(Params&);

struct ShapeEntry {
    const char* name;
    ShapeFn draw;
};

const ShapeEntry kShapes[] = {
    {"bird", DrawBird},
    {"egg", DrawEgg},
    {"crosshair", DrawCrosshair},
    {"gun", DrawGun},
    {"weapon", DrawWeapon},
    {"pickup", DrawPickup},
    {"logo", DrawLogo},
    {"digit", DrawDigit},
    {"points", DrawPoints},
    {"panel", DrawPanel},
    {"sky", DrawSky},
    {"hills", DrawHills},
    {"trees", DrawTrees},
    {"sparkle", DrawSparkle},
    {"impact", DrawImpact},
    {"splat", DrawSplat},
    {"wheel", DrawWheel},
    {"pendulum", DrawPendulum},
    {"pot", DrawPot},
    {"runner", DrawRunner},
    {"hen", DrawHen},
    {"hatch", DrawHatch},
    {"bullet", DrawBullet},
    {"gauge", DrawGauge},
    {"clock", DrawClock},
    {"thermometer", DrawThermometer},
    {"steam", DrawSteam},
    {"feather", DrawFeather},
    {"prize", DrawPrize},
    {"planks", DrawPlanks},
    {"shadow", DrawShadow},
    {"switch", DrawSwitch},
    {"gem", DrawGem},
    {"bottle", DrawBottle},
    {"house", DrawHouse},
    {"pipe", DrawPipe},
    {"nest", DrawNest},
    {"tower", DrawTower},
    {"post", DrawPost},
    {"chimney", DrawChimney},
    {"gift", DrawGift},
    {"sign", DrawSign},
    {"sheet", DrawSheet},
    {"lantern", DrawLantern},
};

}  // namespace

ArtParams ParseArtParams(const std::vector<std::string>& words) {
    ArtParams params;
    for (const std::string& word : words) {
        size_t eq = word.find('=');
        if (eq == std::string::npos || eq == 0)
            throw std::runtime_error("not a key=value word: " + word);
        params[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return params;
}

const std::vector<std::string>& ArtShapes() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const ShapeEntry& s : kShapes) out.push_back(s.name);
        return out;
    }();
    return names;
}

RgbaImage DrawArt(const std::string& shape, const ArtParams& params) {
    for (const ShapeEntry& s : kShapes) {
        if (shape != s.name) continue;
        Params p(shape, params);
        RgbaImage image = s.draw(p);
        p.CheckAllUsed();
        return image;
    }
    throw std::runtime_error("unknown drawing: " + shape);
}

int ArtCommand(int argc, char** argv) {
    if (argc < 2) {
        std::string names;
        for (const std::string& s : ArtShapes()) names += " " + s;
        std::fprintf(stderr, "usage: qftool art <shape> <out.png> [key=value]...\nshapes:%s\n",
                     names.c_str());
        return 2;
    }
    try {
        WritePng(argv[1],
                 DrawArt(argv[0], ParseArtParams(std::vector<std::string>(argv + 2, argv + argc))));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qftool art: %s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace qftool
