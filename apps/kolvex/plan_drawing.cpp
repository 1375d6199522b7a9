// SPDX-License-Identifier: MIT
#include "plan_drawing.h"

#include "common/qt_text.h"
#include "klz/plan_grid.h"
#include "text/field_text.h"

#include <algorithm>
#include <cmath>

namespace kolvex {
namespace {

using kv::klz::ObjectPlan;
using kv::klz::PlanEntry;
using kv::klz::PlanFigure;
using kv::klz::PlanOutline;
using kv::klz::PlanStatus;
using kv::klz::PlanView;
using kv::klz::PrimitiveKind;

// Turns a plan, a layout and an optional highlighted record into a list of layers holding lines,
// rectangles, ellipses, points and texts in canvas pixels; no painter is involved. The order of
// the list is the order of painting: view backgrounds, grids, shapes by kind with the highlighted
// record above them, then frames, titles, scale bar and legend. Shapes go through addFigure, the
// highlighted one included, which drops or clips what lies outside the view. Hit testing uses the
// same viewport as the drawing, so a pointer position is matched against what is on screen.
constexpr std::array<PlanView, 2> Views = {PlanView::Top, PlanView::Side};

const QColor ViewColour(255, 255, 255);
const QColor FrameColour(150, 150, 150);
const QColor GridColour(228, 228, 228);
const QColor AxisColour(120, 120, 120);
const QColor TextColour(60, 60, 60);

constexpr double GridPixels = 60;     // at least this far apart
constexpr double ScaleBarPixels = 90; // about this long
constexpr double MarkHalf = 4;        // half the arms of a plane's mark
constexpr double CentreHalf = 3;      // half the arms of a rotated box's centre
constexpr double LargestEllipse = 2e4; // radius in pixels above which a circle is drawn as its visible arc
constexpr int ArcPoints = 256;
constexpr std::size_t MaxGridLines = 400;
constexpr double LabelCorner = 30;

// Both arms reach half to either side: with half 4 at (100, 50) they run from 96 to 104 and from
// 46 to 54. A mark that cannot touch the area adds nothing.
void addCross(PlanLayer& layer, QPointF at, double half, const kv::klz::PlanRect& area)
{
    if (!kv::klz::planMarkVisible(fromQt(at), half, area))
        return;
    layer.lines.emplace_back(at.x() - half, at.y(), at.x() + half, at.y());
    layer.lines.emplace_back(at.x(), at.y() - half, at.x(), at.y() + half);
}

// The part of a very large circle's outline that can cross the view, as a polyline.
void addArc(PlanLayer& layer, QPointF centre, double radius, const kv::klz::PlanRect& area)
{
    // No arc means that the outline does not cross the view, for instance when the view lies
    // wholly inside the circle.
    const std::optional<kv::klz::PlanArc> arc = kv::klz::planVisibleArc(fromQt(centre), radius, area);
    if (!arc)
        return;
    QPolygonF points;
    points.reserve(ArcPoints + 1);
    // The loop includes ArcPoints itself, so 256 segments take 257 points and the polyline reaches
    // both ends of the arc.
    for (int i = 0; i <= ArcPoints; ++i) {
        const double angle = arc->from + arc->span * i / ArcPoints;
        points.append(QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle)));
    }
    layer.polylines.push_back(std::move(points));
}

// One figure into the layer of its outline and the layer of its marks, culled to the view and
// clipped near it, so that no pixel coordinate handed to a painter is far outside the canvas.
// A band's two lines run across the whole view: many bands share their pixel columns, and each
// column is drawn once (columns holds one flag per canvas column).
void addFigure(PlanLayer& outline, PlanLayer& marks, const PlanFigure& f, PlanView view, const PlanLayout& layout,
               double markHalf, std::vector<bool>& columns)
{
    const kv::klz::PlanViewport& viewport = layout.viewport();
    const kv::klz::PlanRect area = viewport.viewRect(view);
    // The figure's bounds in pixels; the cases below choose the primitive by their size.
    const kv::klz::PlanPixelBox p = kv::klz::planPixelBox(f, view, viewport);
    switch (f.outline) {
    case PlanOutline::None: break;
    case PlanOutline::Rectangle: {
        if (kv::klz::planCulled(p, area))
            break;
        // Both sides must be small for a rectangle to shrink to a point. A box of 0.5 by 40 pixels
        // stays a rectangle and shows as a line.
        if (p.width() < 1.5 && p.height() < 1.5) {
            outline.points.emplace_back(std::round(p.left), std::round(p.top));
            break;
        }
        const kv::klz::PlanPixelBox c = kv::klz::planClipped(p, area);
        outline.rects.emplace_back(QPointF(c.left, c.top), QPointF(c.right, c.bottom));
        break;
    }
    case PlanOutline::Circle: {
        if (kv::klz::planCulled(p, area))
            break;
        const double radius = p.width() / 2;
        const QPointF centre((p.left + p.right) / 2, (p.top + p.bottom) / 2);
        // The limit of 0.75 is half of the rectangle's 1.5. A radius of 0.6 gives a point, one up
        // to 20000 an ellipse, and a larger one the arc.
        if (radius < 0.75)
            outline.points.emplace_back(std::round(centre.x()), std::round(centre.y()));
        else if (radius <= LargestEllipse)
            outline.ellipses.emplace_back(p.left, p.top, p.width(), p.height());
        else
            addArc(outline, centre, radius, area);
        break;
    }
    case PlanOutline::Band:
        for (double x : {p.left, p.right}) {
            // Written as a negated range test so that a NaN, which fails both comparisons, is
            // skipped too. It also keeps the index below from being negative.
            if (!(x >= area.left - kv::klz::PlanSlack && x <= area.right() + kv::klz::PlanSlack))
                continue;
            const auto column = static_cast<std::size_t>(std::lround(x - area.left + kv::klz::PlanSlack));
            // An empty columns vector switches the check off, and both lines are then drawn; the
            // highlighted record is passed that way.
            if (column < columns.size() && columns[column])
                continue;
            if (column < columns.size())
                columns[column] = true;
            outline.lines.emplace_back(std::round(x), area.top, std::round(x), area.bottom());
        }
        break;
    }
    // Stands after the switch, so a figure whose outline is None or was culled can still show its
    // mark. addCross does its own visibility test.
    if (f.hasCentre)
        addCross(marks, toQt(viewport.toPixel(view, f.centre.u, f.centre.v)), markHalf, area);
}

double markHalfOf(PrimitiveKind kind) { return kind == PrimitiveKind::Plane ? MarkHalf : CentreHalf; }

// The default clip is a null rectangle, kept by the layers that are not confined to one view, such
// as frames, titles and the legend.
PlanLayer layer(const QColor& colour, const QRectF& clip = {}, double width = 1, bool dashed = false)
{
    PlanLayer out;
    out.colour = colour;
    out.width = width;
    out.dashed = dashed;
    out.clip = clip;
    return out;
}

// Going through single precision drops the tail of a computed multiple: 3 * 0.1 is
// 0.30000000000000004 as a double, but becomes the single nearest to 0.3.
QString numberText(double value, char16_t separator)
{
    return QString::fromStdU16String(kv::singleToText(static_cast<float>(value), separator));
}

// Lines of the round-number grid across one view, their numbers along its left and bottom
// edges, and the axes where they cross the view.
void addGrid(std::vector<PlanLayer>& out, PlanView view, const PlanLayout& layout, char16_t separator)
{
    const QRectF area = layout.viewRect(view);
    const double step = kv::klz::roundStep(GridPixels / layout.scale());
    PlanLayer grid = layer(GridColour, area);
    PlanLayer axes = layer(AxisColour, area);
    PlanLayer numbers = layer(TextColour, area);
    // Pixel y grows downwards and world v upwards, so the bottom left corner holds the low ends of
    // both ranges.
    const kv::klz::PlanPoint low = layout.toWorld(view, area.bottomLeft());
    const kv::klz::PlanPoint high = layout.toWorld(view, area.topRight());
    const auto lines = [&](double from, double to, bool alongU) {
        // First and last multiples of the step inside the range: from -7 to 12 with step 5 gives
        // -1 and 2, that is lines at -5, 0, 5 and 10.
        const double first = std::ceil(from / step), last = std::floor(to / step);
        if (!(last >= first) || last - first > MaxGridLines)
            return; // a step too fine for the numbers' precision there
        for (double k = first; k <= last; ++k) {
            // Multiplied afresh for each line, so rounding errors do not add up as they would with
            // repeated addition. The line at k = 0 goes to the axes layer instead of the grid.
            const double value = k * step;
            // The 0 only fills the other coordinate; the line and its number take just the one
            // that varies.
            const QPointF at = alongU ? layout.toPixel(view, value, 0) : layout.toPixel(view, 0, value);
            const QLineF line = alongU ? QLineF(at.x(), area.top(), at.x(), area.bottom())
                                       : QLineF(area.left(), at.y(), area.right(), at.y());
            (k == 0 ? axes : grid).lines.push_back(line);
            // Numbers keep clear of the corner where the two edges' numbers would meet.
            if (alongU ? at.x() < area.left() + LabelCorner : at.y() > area.bottom() - LabelCorner / 2)
                continue;
            numbers.texts.push_back(alongU ? PlanText{QPointF(at.x() + 2, area.bottom() - 2), numberText(value, separator),
                                                      Qt::AlignLeft | Qt::AlignBottom}
                                           : PlanText{QPointF(area.left() + 2, at.y() - 1), numberText(value, separator),
                                                      Qt::AlignLeft | Qt::AlignBottom});
        }
    };
    lines(low.u, high.u, true);
    lines(low.v, high.v, false);
    // Axes cover the grid lines they cross, and the numbers lie above both.
    out.push_back(std::move(grid));
    out.push_back(std::move(axes));
    out.push_back(std::move(numbers));
}

// Takes a round world length of roughly ScaleBarPixels at the current scale and draws it to scale,
// with its number above.
void addScaleBar(std::vector<PlanLayer>& out, const PlanLayout& layout, char16_t separator)
{
    const QRectF area = layout.viewRect(PlanView::Top);
    const double length = kv::klz::roundStep(ScaleBarPixels / layout.scale());
    const double pixels = length * layout.scale();
    // The 24 leaves 12 pixels at either side. A bar that does not fit is left out, since a
    // shortened one would no longer match its number.
    if (!(pixels < area.width() - 24))
        return;
    PlanLayer bar = layer(Qt::black, area, 2);
    // In a view ending at x 400 and y 300, a bar of 100 pixels runs from 288 to 388 at y 284.
    const double right = area.right() - 12, left = right - pixels, y = area.bottom() - 16;
    bar.lines.emplace_back(left, y, right, y);
    bar.lines.emplace_back(left, y - 4, left, y + 4);
    bar.lines.emplace_back(right, y - 4, right, y + 4);
    bar.texts.push_back({QPointF((left + right) / 2, y - 5), numberText(length, separator),
                         Qt::AlignHCenter | Qt::AlignBottom});
    out.push_back(std::move(bar));
}

// The legend's rows under the side view, outside both views: only the kinds the plan has.
void addLegend(std::vector<PlanLayer>& out, const PlanLayout& layout)
{
    using kv::klz::PlanViewport;
    // The entries and their places come from the viewport, so setLegend must have been called for
    // the current plan before drawing.
    for (const kv::klz::PlanLegendEntry& entry : layout.viewport().legend()) {
        const QPointF at = toQt(entry.at);
        // Same colour and dashes as the kind's outlines. The name gets a layer of its own because
        // a layer has a single colour.
        PlanLayer row = layer(planKindColour(entry.kind), {}, 2, entry.kind == PrimitiveKind::RotatedBox);
        row.lines.emplace_back(at, at + QPointF(PlanViewport::LegendSample, 0));
        PlanLayer name = layer(TextColour);
        name.texts.push_back({at + QPointF(PlanViewport::LegendSample + PlanViewport::LegendTextGap, 0),
                              kvapp::toQString(kindCaption(entry.kind)), Qt::AlignLeft | Qt::AlignVCenter});
        out.push_back(std::move(row));
        out.push_back(std::move(name));
    }
}

} // namespace

QColor planKindColour(PrimitiveKind kind)
{
    const auto rgb = kv::klz::planKindRgb(kind);
    return {rgb[0], rgb[1], rgb[2]};
}

QColor planHighlightColour() { return {235, 0, 0}; }
QColor planBackgroundColour() { return {236, 236, 236}; }

// Without a plan the result still has the empty views, grids, titles and scale bar. The layers are
// meant to be painted from first to last.
std::vector<PlanLayer> drawPlan(const ObjectPlan* plan, const PlanLayout& layout,
                                std::optional<PlanRecordRef> highlight, char16_t decimalSeparator, const QString& title)
{
    std::vector<PlanLayer> out;
    PlanLayer views = layer(ViewColour);
    views.filled = true;
    PlanLayer frames = layer(FrameColour);
    PlanLayer titles = layer(TextColour);
    if (!title.isEmpty())
        titles.texts.push_back({toQt(layout.viewport().titleAt()), title, Qt::AlignLeft | Qt::AlignBottom});
    for (PlanView view : Views) {
        const QRectF area = layout.viewRect(view);
        views.rects.push_back(area);
        frames.rects.push_back(area);
        titles.texts.push_back({QPointF(area.left(), area.top() - 3),
                                view == PlanView::Top ? QStringLiteral("Сверху: X вправо, Z вверх")
                                                      : QStringLiteral("Сбоку: X вправо, Y вверх"),
                                Qt::AlignLeft | Qt::AlignBottom});
    }
    // Goes in first because it is filled and would hide what was painted before it. Frames and
    // titles wait until the shapes are in, so that shapes do not cover them.
    out.push_back(std::move(views));
    for (PlanView view : Views)
        addGrid(out, view, layout, decimalSeparator);

    // Stays null without a plan or a highlight; the tests of lit below rely on that.
    const PlanEntry* lit = plan && highlight ? plan->find(highlight->kind, highlight->item) : nullptr;
    if (plan) {
        // Per view and kind: its outlines and its marks, filled in one pass over the entries.
        std::array<std::array<PlanLayer, 6>, 2> outlines, marks;
        std::array<std::array<std::vector<bool>, 6>, 2> columns;
        std::array<std::size_t, 6> counts{};
        // Counted ahead so that the lists can be reserved at their full size.
        for (const PlanEntry& entry : plan->entries)
            ++counts[kv::klz::kindIndex(entry.kind)];
        for (PlanView view : Views) {
            const auto v = static_cast<std::size_t>(view);
            const QRectF area = layout.viewRect(view);
            for (PrimitiveKind kind : kv::klz::PlanDrawOrder) {
                const std::size_t k = kv::klz::kindIndex(kind);
                outlines[v][k] = layer(planKindColour(kind), area, 1, kind == PrimitiveKind::RotatedBox);
                marks[v][k] = layer(planKindColour(kind), area);
                // The highest index is the rounded width plus twice the slack. If that sum is
                // 410.6, the size is 412 and the highest index 411, which just fits; the added 2
                // covers the cut and the rounding.
                columns[v][k].assign(static_cast<std::size_t>(area.width() + 2 * kv::klz::PlanSlack) + 2, false);
                // Room for every shape of the kind, so that no list grows while the pass runs.
                const bool round = kind == PrimitiveKind::Sphere || (kind == PrimitiveKind::Cylinder && view == PlanView::Top);
                (round ? outlines[v][k].ellipses : outlines[v][k].rects).reserve(counts[k]);
                // A shape of whatever size may shrink to a point when zoomed far out, so points
                // get the full count as well.
                outlines[v][k].points.reserve(counts[k]);
                // Two lines per cross.
                if (kind == PrimitiveKind::RotatedBox || kind == PrimitiveKind::Plane)
                    marks[v][k].lines.reserve(2 * counts[k]);
            }
        }
        for (const PlanEntry& entry : plan->entries) {
            // Entries that cannot be drawn are skipped. The highlighted one, recognised by its
            // address, is held back as well, so that its ordinary outline does not show beneath
            // the red one.
            if (entry.shape.status != PlanStatus::Drawn || &entry == lit)
                continue;
            const std::size_t k = kv::klz::kindIndex(entry.kind);
            for (PlanView view : Views) {
                const auto v = static_cast<std::size_t>(view);
                addFigure(outlines[v][k], marks[v][k], entry.shape.in(view), view, layout, markHalfOf(entry.kind),
                          columns[v][k]);
            }
        }
        // Within a view a kind's marks follow its outlines, and the highlighted record comes after
        // the last kind, so that no other shape covers it. The layers are moved out, which leaves
        // the arrays spent.
        for (PlanView view : Views) {
            const auto v = static_cast<std::size_t>(view);
            for (PrimitiveKind kind : kv::klz::PlanDrawOrder) {
                out.push_back(std::move(outlines[v][kv::klz::kindIndex(kind)]));
                out.push_back(std::move(marks[v][kv::klz::kindIndex(kind)]));
            }
            if (lit && lit->shape.status == PlanStatus::Drawn) {
                const QRectF area = layout.viewRect(view);
                PlanLayer outline = layer(planHighlightColour(), area, 2, lit->shape.dashed);
                PlanLayer litMarks = layer(planHighlightColour(), area, 2);
                std::vector<bool> litColumns;
                // The arms are 2 pixels longer than usual: 6 instead of 4 for a plane, 5 instead
                // of 3 for the rest. The empty litColumns turns the column check off.
                addFigure(outline, litMarks, lit->shape.in(view), view, layout, markHalfOf(lit->kind) + 2,
                          litColumns);
                out.push_back(std::move(outline));
                out.push_back(std::move(litMarks));
            }
        }
    }
    out.push_back(std::move(frames));
    out.push_back(std::move(titles));
    addScaleBar(out, layout, decimalSeparator);
    addLegend(out, layout);
    return out;
}

// Works on the layout that drew the picture; with another size, scale or centre the hit would not
// match the shapes on screen.
std::optional<PlanRecordRef> planShapeAt(const ObjectPlan& plan, const PlanLayout& layout, QPointF pixel)
{
    return kv::klz::planShapeAt(plan, layout.viewport(), fromQt(pixel));
}

} // namespace kolvex
