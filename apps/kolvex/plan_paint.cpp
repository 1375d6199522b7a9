// SPDX-License-Identifier: MIT
#include "plan_paint.h"

#include "plan_drawing.h"
#include "plan_raster.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kolvex {
namespace {

// The rectangle a text takes with its alignment against its anchor point.
QRectF textRect(const PlanText& text, const QFontMetricsF& metrics)
{
    const QSizeF size(metrics.horizontalAdvance(text.text) + 1, metrics.height());
    double x = text.at.x(), y = text.at.y();
    if (text.align & Qt::AlignHCenter)
        x -= size.width() / 2;
    else if (text.align & Qt::AlignRight)
        x -= size.width();
    if (text.align & Qt::AlignVCenter)
        y -= size.height() / 2;
    else if (text.align & Qt::AlignBottom)
        y -= size.height();
    return {QPointF(x, y), size};
}

QString number(double value) { return QString::number(value, 'f', 2); }

QString colourText(const QColor& colour) { return colour.name(QColor::HexRgb); }

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

} // namespace

QImage renderPlan(const std::vector<PlanLayer>& layers, QSizeF size, double ratio, const QFont& font)
{
    QImage image((size * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(planBackgroundColour());
    QPainter painter(&image);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (const PlanLayer& layer : layers) {
        const QPen pen(layer.colour, layer.width, layer.dashed ? Qt::DashLine : Qt::SolidLine, Qt::SquareCap,
                       Qt::MiterJoin);
        painter.save();
        if (!layer.clip.isEmpty())
            painter.setClipRect(layer.clip);
        painter.setPen(pen);
        // Opaque one-pixel outlines go straight into the pixels; the rest through the painter.
        std::vector<QLineF> slanted;
        if (layer.width == 1 && !layer.filled && layer.colour.alpha() == 255) {
            PixelPen pixels(image, layer.colour.rgb(), layer.clip, ratio, layer.dashed);
            for (const QRectF& r : layer.rects)
                pixels.rect(r);
            for (const QRectF& e : layer.ellipses)
                pixels.circle(e);
            for (const QPointF& p : layer.points)
                pixels.point(p);
            for (const QLineF& l : layer.lines)
                if (!pixels.line(l))
                    slanted.push_back(l);
        } else {
            if (layer.filled) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(layer.colour);
            }
            painter.drawRects(layer.rects.data(), static_cast<int>(layer.rects.size()));
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            for (const QRectF& e : layer.ellipses)
                painter.drawEllipse(e);
            painter.drawPoints(layer.points.data(), static_cast<int>(layer.points.size()));
            slanted = layer.lines;
        }
        painter.drawLines(slanted.data(), static_cast<int>(slanted.size()));
        for (const QPolygonF& polyline : layer.polylines)
            painter.drawPolyline(polyline);
        for (const PlanText& text : layer.texts)
            painter.drawText(textRect(text, metrics), Qt::AlignLeft | Qt::AlignVCenter, text.text);
        painter.restore();
    }
    painter.end();
    return image;
}

QByteArray planSvg(const std::vector<PlanLayer>& layers, QSizeF size)
{
    QString svg;
    const QString width = number(size.width()), height = number(size.height());
    svg += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" "
                          "font-family=\"sans-serif\" font-size=\"11\">\n")
               .arg(width, height);
    svg += QStringLiteral("<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"%3\"/>\n")
               .arg(width, height, colourText(planBackgroundColour()));
    int clipId = 0;
    for (const PlanLayer& layer : layers) {
        QString attributes;
        if (!layer.clip.isEmpty()) {
            ++clipId;
            svg += QStringLiteral("<clipPath id=\"c%1\"><rect x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\"/></clipPath>\n")
                       .arg(clipId)
                       .arg(number(layer.clip.x()), number(layer.clip.y()), number(layer.clip.width()),
                            number(layer.clip.height()));
            attributes += QStringLiteral(" clip-path=\"url(#c%1)\"").arg(clipId);
        }
        const QString colour = colourText(layer.colour);
        const QString opacity = layer.colour.alpha() < 255 ? QStringLiteral(" opacity=\"%1\"").arg(layer.colour.alphaF())
                                                           : QString();
        svg += QStringLiteral("<g%1%2>\n").arg(attributes, opacity);
        const QString stroke = QStringLiteral(" fill=\"none\" stroke=\"%1\" stroke-width=\"%2\"%3")
                                   .arg(colour, number(layer.width),
                                        layer.dashed ? QStringLiteral(" stroke-dasharray=\"4 2\"") : QString());
        const QString rectPaint = layer.filled ? QStringLiteral(" fill=\"%1\"").arg(colour) : stroke;
        for (const QRectF& r : layer.rects)
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"%5/>\n")
                       .arg(number(r.x()), number(r.y()), number(r.width()), number(r.height()), rectPaint);
        for (const QRectF& e : layer.ellipses)
            svg += QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\"%5/>\n")
                       .arg(number(e.center().x()), number(e.center().y()), number(e.width() / 2),
                            number(e.height() / 2), stroke);
        for (const QLineF& l : layer.lines)
            svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\"%5/>\n")
                       .arg(number(l.x1()), number(l.y1()), number(l.x2()), number(l.y2()), stroke);
        for (const QPolygonF& polyline : layer.polylines) {
            QStringList points;
            for (const QPointF& p : polyline)
                points << number(p.x()) + u',' + number(p.y());
            svg += QStringLiteral("<polyline points=\"%1\"%2/>\n").arg(points.join(u' '), stroke);
        }
        for (const QPointF& p : layer.points)
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"1\" height=\"1\" fill=\"%3\"/>\n")
                       .arg(number(p.x()), number(p.y()), colour);
        for (const PlanText& text : layer.texts) {
            const QString anchor = text.align & Qt::AlignHCenter ? QStringLiteral("middle")
                                   : text.align & Qt::AlignRight ? QStringLiteral("end")
                                                                 : QStringLiteral("start");
            const QString baseline = text.align & Qt::AlignVCenter ? QStringLiteral("middle")
                                     : text.align & Qt::AlignTop   ? QStringLiteral("hanging")
                                                                   : QStringLiteral("text-after-edge");
            svg += QStringLiteral("<text x=\"%1\" y=\"%2\" fill=\"%3\" text-anchor=\"%4\" dominant-baseline=\"%5\">%6</text>\n")
                       .arg(number(text.at.x()), number(text.at.y()), colour, anchor, baseline, escaped(text.text));
        }
        svg += QStringLiteral("</g>\n");
    }
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

} // namespace kolvex
