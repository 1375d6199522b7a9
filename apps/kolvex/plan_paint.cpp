// SPDX-License-Identifier: MIT
#include "plan_paint.h"

#include "plan_drawing.h"
#include "plan_raster.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kolvex {
namespace {

// The rectangle a text takes with its alignment against its anchor point.
QRectF textRect(const PlanText& text, const QFontMetricsF& metrics)
{
    // The box is the text's advance plus one spare pixel wide and one font line high, so an
    // advance of 40 gives a box 41 wide.
    const QSizeF size(metrics.horizontalAdvance(text.text) + 1, metrics.height());
    // With neither a centre nor a far-edge flag the anchor is the box's left or top edge. For a
    // box of 41 by 14 anchored at (100, 50), right and bottom alignment move its corner to (59,
    // 36), which puts the anchor at the bottom right.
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

// The #rrggbb form drops the alpha, which is why planSvg writes it apart, as the group's opacity.
QString colourText(const QColor& colour) { return colour.name(QColor::HexRgb); }

} // namespace

// Layers are painted in list order, so a later one covers an earlier one. Within a layer the order
// is rectangles, ellipses, points, lines, polylines, texts, whichever of the two ways draws them.
QImage renderPlan(const std::vector<PlanLayer>& layers, QSizeF size, double ratio, const QFont& font)
{
    // Allocated in device pixels: 400 by 300 at ratio 1.5 becomes 600 by 450. Setting the ratio
    // afterwards lets the painter take logical coordinates. The format must keep 32 bits per
    // pixel, because PixelPen addresses the buffer as QRgb values.
    QImage image((size * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(planBackgroundColour());
    QPainter painter(&image);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (const PlanLayer& layer : layers) {
        const QPen pen(layer.colour, layer.width, layer.dashed ? Qt::DashLine : Qt::SolidLine, Qt::SquareCap,
                       Qt::MiterJoin);
        // Paired with restore() at the end of the loop, so that one layer's clip, pen and brush do
        // not carry over to the next.
        painter.save();
        if (!layer.clip.isEmpty())
            painter.setClipRect(layer.clip);
        painter.setPen(pen);
        // Opaque one-pixel outlines go straight into the pixels; the rest through the painter.
        std::vector<QLineF> slanted;
        // PixelPen overwrites pixels without blending and knows neither fills nor wider strokes,
        // so a translucent, filled or thicker layer has to take the other branch.
        if (layer.width == 1 && !layer.filled && layer.colour.alpha() == 255) {
            // PixelPen and the painter write to the same buffer in turn. The image must not be
            // shared with a copy here: bits() would then detach it, and the pen would write to
            // other memory than the painter.
            PixelPen pixels(image, layer.colour.rgb(), layer.clip, ratio, layer.dashed);
            for (const QRectF& r : layer.rects)
                pixels.rect(r);
            for (const QRectF& e : layer.ellipses)
                pixels.circle(e);
            for (const QPointF& p : layer.points)
                pixels.point(p);
            // line() refuses a slanted line without drawing any of it, so it is kept for the
            // painter below.
            for (const QLineF& l : layer.lines)
                if (!pixels.line(l))
                    slanted.push_back(l);
        } else {
            // Only rectangles are filled, and without an outline; the pen and the empty brush are
            // then put back so that the layer's ellipses stay outlines.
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
            // No line has been drawn in this branch yet, so the shared drawLines call below gets
            // all of them.
            slanted = layer.lines;
        }
        painter.drawLines(slanted.data(), static_cast<int>(slanted.size()));
        for (const QPolygonF& polyline : layer.polylines)
            painter.drawPolyline(polyline);
        for (const PlanText& text : layer.texts)
            painter.drawText(textRect(text, metrics), Qt::AlignLeft | Qt::AlignVCenter, text.text);
        painter.restore();
    }
    // Painting has to end before the image is handed to the caller, as the painter would otherwise
    // still be active on it during the return.
    painter.end();
    return image;
}

QByteArray planSvg(const std::vector<PlanLayer>& layers, QSizeF size, const QString& title)
{
    QByteArray svg;
    QXmlStreamWriter xml(&svg);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(0);
    xml.writeStartDocument();
    const QString width = number(size.width()), height = number(size.height());
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    xml.writeAttribute(QStringLiteral("width"), width);
    xml.writeAttribute(QStringLiteral("height"), height);
    // The viewBox repeats the width and height, so one user unit is one logical pixel and the
    // layers' coordinates go in unchanged.
    xml.writeAttribute(QStringLiteral("viewBox"), QStringLiteral("0 0 %1 %2").arg(width, height));
    xml.writeAttribute(QStringLiteral("font-family"), QStringLiteral("sans-serif"));
    xml.writeAttribute(QStringLiteral("font-size"), QStringLiteral("11"));
    if (!title.isEmpty())
        xml.writeTextElement(QStringLiteral("title"), title);

    // Leaves the element open for attributes: the writer adds an attribute to the element begun
    // last, so a caller must write fill or stroke straight after this and before any other
    // element.
    const auto rect = [&xml](const QRectF& r) {
        xml.writeEmptyElement(QStringLiteral("rect"));
        xml.writeAttribute(QStringLiteral("x"), number(r.x()));
        xml.writeAttribute(QStringLiteral("y"), number(r.y()));
        xml.writeAttribute(QStringLiteral("width"), number(r.width()));
        xml.writeAttribute(QStringLiteral("height"), number(r.height()));
    };
    // Comes first so that it lies under every layer, as the fill does in renderPlan.
    rect(QRectF(QPointF(0, 0), size));
    xml.writeAttribute(QStringLiteral("fill"), colourText(planBackgroundColour()));

    // Only layers with a clip take a number, giving c1, c2 and so on. The ids must be unique in
    // the document, since each group finds its clipPath by url(#id).
    int clipId = 0;
    for (const PlanLayer& layer : layers) {
        QString clip;
        if (!layer.clip.isEmpty()) {
            clip = QStringLiteral("c%1").arg(++clipId);
            xml.writeStartElement(QStringLiteral("clipPath"));
            xml.writeAttribute(QStringLiteral("id"), clip);
            rect(layer.clip);
            xml.writeEndElement();
        }
        xml.writeStartElement(QStringLiteral("g"));
        if (!clip.isEmpty())
            xml.writeAttribute(QStringLiteral("clip-path"), QStringLiteral("url(#%1)").arg(clip));
        // An alpha of 51 out of 255 is written as 0.2; opaque layers need no attribute.
        if (layer.colour.alpha() < 255)
            xml.writeAttribute(QStringLiteral("opacity"), QString::number(layer.colour.alphaF()));
        const QString colour = colourText(layer.colour);
        // SVG fills shapes with black by default, so an outline must say "none". The dashes of 4
        // on and 2 off match those of PixelPen.
        const auto stroke = [&] {
            xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
            xml.writeAttribute(QStringLiteral("stroke"), colour);
            xml.writeAttribute(QStringLiteral("stroke-width"), number(layer.width));
            if (layer.dashed)
                xml.writeAttribute(QStringLiteral("stroke-dasharray"), QStringLiteral("4 2"));
        };
        for (const QRectF& r : layer.rects) {
            rect(r);
            if (layer.filled)
                xml.writeAttribute(QStringLiteral("fill"), colour);
            else
                stroke();
        }
        for (const QRectF& e : layer.ellipses) {
            xml.writeEmptyElement(QStringLiteral("ellipse"));
            xml.writeAttribute(QStringLiteral("cx"), number(e.center().x()));
            xml.writeAttribute(QStringLiteral("cy"), number(e.center().y()));
            xml.writeAttribute(QStringLiteral("rx"), number(e.width() / 2));
            xml.writeAttribute(QStringLiteral("ry"), number(e.height() / 2));
            stroke();
        }
        for (const QLineF& l : layer.lines) {
            xml.writeEmptyElement(QStringLiteral("line"));
            xml.writeAttribute(QStringLiteral("x1"), number(l.x1()));
            xml.writeAttribute(QStringLiteral("y1"), number(l.y1()));
            xml.writeAttribute(QStringLiteral("x2"), number(l.x2()));
            xml.writeAttribute(QStringLiteral("y2"), number(l.y2()));
            stroke();
        }
        for (const QPolygonF& polyline : layer.polylines) {
            QStringList points;
            for (const QPointF& p : polyline)
                points << number(p.x()) + u',' + number(p.y());
            xml.writeEmptyElement(QStringLiteral("polyline"));
            xml.writeAttribute(QStringLiteral("points"), points.join(u' '));
            stroke();
        }
        // SVG has no point element, so a point becomes a filled square of one unit.
        for (const QPointF& p : layer.points) {
            rect(QRectF(p, QSizeF(1, 1)));
            xml.writeAttribute(QStringLiteral("fill"), colour);
        }
        for (const PlanText& text : layer.texts) {
            xml.writeStartElement(QStringLiteral("text"));
            xml.writeAttribute(QStringLiteral("x"), number(text.at.x()));
            xml.writeAttribute(QStringLiteral("y"), number(text.at.y()));
            xml.writeAttribute(QStringLiteral("fill"), colour);
            // The anchor goes out as it is and the viewer aligns the text by its own font metrics,
            // where renderPlan works out a box first. Centre is tested before right, as in
            // textRect.
            xml.writeAttribute(QStringLiteral("text-anchor"), text.align & Qt::AlignHCenter ? QStringLiteral("middle")
                                                              : text.align & Qt::AlignRight ? QStringLiteral("end")
                                                                                            : QStringLiteral("start"));
            xml.writeAttribute(QStringLiteral("dominant-baseline"),
                               text.align & Qt::AlignVCenter ? QStringLiteral("middle")
                               : text.align & Qt::AlignTop   ? QStringLiteral("hanging")
                                                             : QStringLiteral("text-after-edge"));
            // writeCharacters escapes markup characters, so a text holding < or & keeps the
            // document well formed.
            xml.writeCharacters(text.text);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return svg;
}

} // namespace kolvex
