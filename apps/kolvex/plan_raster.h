// SPDX-License-Identifier: MIT
#pragma once
// One-pixel outlines written straight into a 32-bit image: rectangles (solid or dashed), circles,
// points and horizontal or vertical lines, clipped to a rectangle. A plan holds up to a hundred
// thousand shapes per view; a painter's general path costs microseconds for each, these cost
// little more than their pixels.
#include <QImage>
#include <QLineF>
#include <QRectF>

namespace kolvex {

class PixelPen {
public:
    // Coordinates are logical pixels; ratio is the image's device pixels per logical pixel.
    PixelPen(QImage& image, QRgb colour, const QRectF& clip, double ratio, bool dashed);

    void rect(const QRectF& r);
    void circle(const QRectF& bounds);
    void point(QPointF p);
    // Draws the line when it is horizontal or vertical; false (and nothing drawn) otherwise.
    bool line(const QLineF& l);

private:
    void plot(int x, int y);
    void run(int x0, int y0, int x1, int y1); // a horizontal or vertical run, ends included

    QRgb* bits_;
    qsizetype stride_; // pixels per line
    QRgb colour_;
    int left_, top_, right_, bottom_; // clip, device pixels, inclusive
    double ratio_;
    bool dashed_;
    int dash_ = 0;
};

} // namespace kolvex
