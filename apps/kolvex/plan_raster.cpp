// SPDX-License-Identifier: MIT
#include "plan_raster.h"

#include <algorithm>
#include <cmath>

namespace kolvex {
namespace {

// Draws outlines one device pixel thick by writing into an image's memory. The constructor takes
// the buffer, its stride and the clip as inclusive device pixels; the drawing methods round
// logical coordinates with pixel() and write through run() or plot(), which keep to the clip. The
// buffer address is taken once, so the image must outlive the pen and must not be reassigned or
// detached meanwhile.
constexpr int DashOn = 4, DashPeriod = 6;

// The nearest pixel (halves upward), without a library call: this runs several times per shape.
int pixel(double v, double ratio)
{
    // The clamp keeps the cast within the range of int, outside which it is undefined. The cast
    // cuts toward zero, so negative values need the correction: -2.7 becomes -2.2, is cut to -2
    // and ends as -3.
    const double t = std::clamp(v * ratio, -1e9, 1e9) + 0.5;
    const int i = static_cast<int>(t);
    return i - (t < i ? 1 : 0);
}

} // namespace

PixelPen::PixelPen(QImage& image, QRgb colour, const QRectF& clip, double ratio, bool dashed)
    : bits_(reinterpret_cast<QRgb*>(image.bits())), stride_(image.bytesPerLine() / 4), colour_(colour), ratio_(ratio),
      dashed_(dashed)
{
    // The far edges lose one pixel because the bounds are inclusive: an image 600 wide gives 0 to
    // 599.
    const QRectF area = clip.isEmpty() ? QRectF(0, 0, image.width() / ratio, image.height() / ratio) : clip;
    left_ = std::max(0, pixel(area.left(), ratio));
    top_ = std::max(0, pixel(area.top(), ratio));
    right_ = std::min(image.width() - 1, pixel(area.right(), ratio) - 1);
    bottom_ = std::min(image.height() - 1, pixel(area.bottom(), ratio) - 1);
}

void PixelPen::plot(int x, int y)
{
    if (x >= left_ && x <= right_ && y >= top_ && y <= bottom_)
        bits_[y * stride_ + x] = colour_;
}

void PixelPen::run(int x0, int y0, int x1, int y1)
{
    const bool across = y0 == y1;
    const int fixed = across ? y0 : x0;
    if (across ? (fixed < top_ || fixed > bottom_) : (fixed < left_ || fixed > right_))
        return;
    const int start = across ? std::min(x0, x1) : std::min(y0, y1);
    const int from = std::max(start, across ? left_ : top_);
    const int to = std::min(across ? std::max(x0, x1) : std::max(y0, y1), across ? right_ : bottom_);
    QRgb* at = across ? bits_ + fixed * stride_ + from : bits_ + from * stride_ + fixed;
    const qsizetype step = across ? 1 : stride_;
    if (!dashed_) {
        for (int i = from; i <= to; ++i, at += step)
            *at = colour_;
        return;
    }
    // The phase counts from the unclipped start, so clipping does not shift the dashes: a run from
    // 10 clipped to 15 begins at phase 5, a gap, and pixel 16 starts the next dash.
    for (int i = from, phase = (from - start + dash_) % DashPeriod; i <= to; ++i, at += step) {
        if (phase < DashOn)
            *at = colour_;
        phase = phase + 1 == DashPeriod ? 0 : phase + 1;
    }
}

void PixelPen::rect(const QRectF& r)
{
    const int x0 = pixel(r.left(), ratio_), y0 = pixel(r.top(), ratio_);
    const int x1 = pixel(r.right(), ratio_), y1 = pixel(r.bottom(), ratio_);
    if (x1 < left_ || x0 > right_ || y1 < top_ || y0 > bottom_)
        return;
    run(x0, y0, x1, y0);
    run(x0, y1, x1, y1);
    run(x0, y0, x0, y1);
    run(x1, y0, x1, y1);
}

// The midpoint circle: one pixel per step along each octant.
void PixelPen::circle(const QRectF& bounds)
{
    const QPointF c = bounds.center();
    const int cx = pixel(c.x(), ratio_), cy = pixel(c.y(), ratio_);
    const int r = pixel(bounds.width() / 2, ratio_);
    if (cx + r < left_ || cx - r > right_ || cy + r < top_ || cy - r > bottom_)
        return;
    // The sign of error tells whether x stays or steps inward. Radius 3 gives (3,0), (3,1) and
    // (2,2), each mirrored eight ways; radius 0 gives the centre pixel alone.
    int x = r, y = 0, error = 1 - r;
    while (x >= y) {
        for (const auto& [dx, dy] : {std::pair{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}})
            plot(cx + dx, cy + dy);
        ++y;
        if (error < 0) {
            error += 2 * y + 1;
        } else {
            --x;
            error += 2 * (y - x) + 1;
        }
    }
}

void PixelPen::point(QPointF p) { plot(pixel(p.x(), ratio_), pixel(p.y(), ratio_)); }

bool PixelPen::line(const QLineF& l)
{
    const int x0 = pixel(l.x1(), ratio_), y0 = pixel(l.y1(), ratio_);
    const int x1 = pixel(l.x2(), ratio_), y1 = pixel(l.y2(), ratio_);
    // A line whose ends round to the same pixel passes this test and is drawn as that one pixel.
    if (x0 != x1 && y0 != y1)
        return false;
    run(x0, y0, x1, y1);
    return true;
}

} // namespace kolvex
