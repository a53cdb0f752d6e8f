// hostprog/colour_map.cpp — nearest-colour search over the terminal palettes, weighted for the eye.
#include "hostprog/colour_map.h"

namespace hostprog {

namespace {

struct Rgb {
    int r, g, b;
};

// xterm's default palette; the first eight are the basic colours.
const Rgb kPalette16[16] = {
    {0, 0, 0},       {205, 0, 0},     {0, 205, 0},     {205, 205, 0},   {0, 0, 238},     {205, 0, 205},
    {0, 205, 205},   {229, 229, 229}, {127, 127, 127}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
    {92, 92, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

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

int FromPalette(const Rgb& c, int count) {
    int best = 0;
    for (int i = 1; i < count; ++i)
        if (Distance(c, kPalette16[i]) < Distance(c, kPalette16[best])) best = i;
    return best;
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
    if (colours >= 16) return FromPalette(c, 16);
    if (colours >= 8) return FromPalette(c, 8);
    return -1;
}

}  // namespace hostprog
