// Switching between the large and the compact layout: tear the drawn circuit down, build anew.
#include "control/displaycontext.h"
#include "graph/circuitlayout.h"
#include "viewport/viewport.h"

namespace quv::viewport {

void Viewport::Zoom() { rebuild(false); }

void Viewport::UnZoom() { rebuild(true); }

void Viewport::rebuild(bool compact)
{
    control::DisplayForm& f = ctx_.form;
    const int16_t before = markedNumber();
    f.picture1.setVisible(false);
    f.Label1.setVisible(true);
    // Members 1 .. count - 1; a gap in the numbering fails (340) and the placeholder stays.
    const auto unloadAll = [](auto& array) {
        const int32_t count = array.Count();
        for (int32_t i = 1; i <= count - 1; ++i) array.Unload(static_cast<int16_t>(i));
    };
    unloadAll(f.QuvDiagNode);
    unloadAll(f.LineH);
    unloadAll(f.LineV);
    // Both layouts start from an unscrolled canvas. The large layout puts the bars back to their
    // start values, so a canvas left scrolled would leave its first columns out of reach.
    f.picture1.setTop(0);
    f.picture1.setLeft(0);
    if (!compact) f.homeStrips();
    f.shpDummy.setVisible(false);
    if (compact) layout_.SetCircuitCompact();
    else layout_.SetCircuit();
    f.picture1.setVisible(true);
    f.Label1.setVisible(false);
    // The layout marked node 1.
    tellIfMoved(before);
}

}  // namespace quv::viewport
