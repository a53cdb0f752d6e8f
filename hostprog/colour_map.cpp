// hostprog/colour_map.cpp — page colours on the terminal: the 256-colour cube by distance, basic colours by hue.
#include "hostprog/colour_map.h"

#include <algorithm>

namespace hostprog {

namespace {

struct Rgb {
    int r, g, b;
};

const int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// Green counts most and blue least, roughly as the eye weighs them.
int Distance(const Rgb& a, const Rgb& b) {
    int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

int NearestLevel(int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if ((v - kCubeLevels[i]) * (v - kCubeLevels[i]) < (v - kCubeLevels[best]) * (v - kCubeLevels[best])) best = i;
    return best;
}

// The basic colours are too few for nearest-distance matching: pale red and khaki would both come out
// white. Keep the hue instead: a channel is on when it stands clearly above the middle of the colour's
// range; greys map to the grey entries; with 16 colours, strong colours take the bright variant.
int FromBasic(const Rgb& c, bool sixteen) {
    int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    if (hi < 48) return 0;
    if (hi - lo < 32) {
        if (!sixteen) return 7;
        return hi < 160 ? 8 : hi < 230 ? 7 : 15;
    }
    int threshold = (hi + lo) / 2 + (hi - lo) / 8;  // below hi, so the strongest channel is always on
    int index = (c.r > threshold ? 1 : 0) | (c.g > threshold ? 2 : 0) | (c.b > threshold ? 4 : 0);
    return sixteen && hi >= 192 ? index + 8 : index;
}

// The nearest cube entry and the nearest grey, whichever is closer.
int From256(const Rgb& c) {
    int ri = NearestLevel(c.r), gi = NearestLevel(c.g), bi = NearestLevel(c.b);
    Rgb cube{kCubeLevels[ri], kCubeLevels[gi], kCubeLevels[bi]};
    int grey = ((c.r + c.g + c.b) / 3 - 8 + 5) / 10;  // ramp 232..255 is 8, 18, ..., 238
    if (grey < 0) grey = 0;
    if (grey > 23) grey = 23;
    int gv = 8 + 10 * grey;
    Rgb greyRgb{gv, gv, gv};
    if (Distance(c, greyRgb) < Distance(c, cube)) return 232 + grey;
    return 16 + 36 * ri + 6 * gi + bi;
}

}  // namespace

int NearestTerminalColour(COLORREF colour, int colours) {
    Rgb c{static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
          static_cast<int>((colour >> 16) & 0xFF)};
    if (colours >= 256) return From256(c);
    if (colours >= 8) return FromBasic(c, colours >= 16);
    return -1;
}

}  // namespace hostprog
