// Scrolling the canvas in whole columns and rows, and bringing the marked node into view.
#include <cmath>
#include <cstdlib>

#include "control/displaycontext.h"
#include "graph/circuitlayout.h"
#include "support/basic.h"
#include "viewport/viewport.h"

namespace quv::viewport {

// The bar's value snaps to a multiple of its small change (up when moving right, down when
// moving left); the canvas moves by as many columns as the snapped value moved by small
// changes, also when the remembered value is then clamped to the bar's range.
void Viewport::HScroll1_Change()
{
    control::DisplayForm& f = ctx_.form;
    form::ScrollBar& bar = f.HScroll1;
    if (!bar.Visible()) return;
    const int16_t v = bar.Value();
    const int16_t s = bar.SmallChange();
    int16_t L = layout_.hScrollPos;
    if (v == L) return;

    int16_t q = CInt(std::floor(static_cast<double>(v) / s));
    if (v > L && q * s < v) q = CInt(q + 1.0);
    const int16_t t = CInt(static_cast<double>(q) * s);
    const int16_t d = CInt(static_cast<double>(t) - L);
    const int16_t n = CInt(std::abs(std::floor(static_cast<double>(d) / s)));
    L = t;
    if (L > bar.Max()) L = bar.Max();
    if (L < bar.Min()) L = bar.Min();

    const double pitch = f.picture1.Width() / ctx_.iColNr;
    const int16_t shift = CInt(d > 0 ? -pitch * n : pitch * n);
    f.picture1.setLeft(f.picture1.Left() + shift);
    // The strips lie on the canvas but stay in place on screen.
    if (f.picRobot.Visible()) f.picRobot.setLeft(f.picRobot.Left() - shift);
    if (f.picNodeNr.Visible()) f.picNodeNr.setLeft(f.picNodeNr.Left() - shift);
    layout_.hScrollPos = L;
    // The change this raises finds the value remembered and does nothing.
    bar.setValue(L);
}

// Three resting places, Min, the middle and Max; every change moves the canvas by one row.
void Viewport::VScroll1_Change()
{
    control::DisplayForm& f = ctx_.form;
    form::ScrollBar& bar = f.VScroll1;
    if (!bar.Visible()) return;
    int16_t v = bar.Value();
    const int16_t L = layout_.vScrollPos;
    if (v == L) return;

    const int16_t M = bar.Max();
    const int16_t m = bar.Min();
    const double mid = M / 2.0 + 1;
    if (v > L) {
        if (m < v && v < mid) v = CInt(mid);
        if (mid < v && v <= M) v = M;
    } else {
        if (v >= m && v > mid) v = CInt(mid);
        if (v < M / 2.0) v = m;
    }
    const int16_t d = CInt(static_cast<double>(v) - L);
    layout_.vScrollPos = v;

    const double pitch = f.picture1.Height() / ctx_.iRowNr;
    const int16_t shift = CInt(d > 0 ? -pitch : pitch);
    f.picture1.setTop(f.picture1.Top() + shift);
    bar.setValue(v);
    if (f.picRobot.Visible()) f.picRobot.setTop(f.picRobot.Top() - shift);
    if (f.picNodeNr.Visible()) f.picNodeNr.setTop(f.picNodeNr.Top() - shift);
}

int16_t Viewport::GetHScrollStep()
{
    control::DisplayForm& f = ctx_.form;
    elements::QuvDiagNode& e = marked();
    int16_t step = 0;
    // Right of two thirds of the visible width; left of the visible area wins.
    if (f.picture1.Left() + e.Left() + e.Width() > 2 * (f.picContainer.Width() / 3)) step = kScrollStep;
    if (f.picture1.Left() + e.Left() < 0) step = -kScrollStep;
    return step;
}

int16_t Viewport::GetVScrollStep()
{
    control::DisplayForm& f = ctx_.form;
    elements::QuvDiagNode& e = marked();
    int16_t step = 0;
    // Below the visible height; above the visible area wins.
    if (f.picture1.Top() + e.Top() + e.Height() > f.picContainer.Height()) step = kScrollStep;
    if (f.picture1.Top() + e.Top() < 0) step = -kScrollStep;
    return step;
}

bool Viewport::barsHidden() const { return !ctx_.form.HScroll1.Visible() && !ctx_.form.VScroll1.Visible(); }

void Viewport::scrollH()
{
    form::ScrollBar& bar = ctx_.form.HScroll1;
    bar.setValue(CInt(static_cast<double>(bar.Value()) + GetHScrollStep()));
}

void Viewport::scrollV()
{
    form::ScrollBar& bar = ctx_.form.VScroll1;
    bar.setValue(CInt(static_cast<double>(bar.Value()) + GetVScrollStep()));
}

void Viewport::scrollIntoView()
{
    // With both bars hidden there is nothing to scroll: nudging their values would only walk
    // them towards the end of their range, where the next nudge fails.
    if (barsHidden()) return;
    scrollH();
    scrollV();
}

}  // namespace quv::viewport
