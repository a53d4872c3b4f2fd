/*
 * Fills the table from kind name to painter and supplies the fallbacks for a painter that
 * overrides nothing: its extent is the box, and only left-button presses and double clicks reach
 * the form.
 */
#include "qt/elementpainter.h"

#include "form/form.h"

namespace quv::qt {

QRect ElementPainter::extent(const form::Element&, const Placement& at, const RenderContext&) const { return at.box; }

bool ElementPainter::press(form::Form& f, form::Element& e, const PointerEvent& ev, const Placement&, const RenderContext&) const
{
    if (ev.leftButton) f.userClick(e);
    return false;
}

void ElementPainter::doubleClick(form::Form& f, form::Element& e, const PointerEvent& ev, const Placement&, const RenderContext&) const
{
    if (ev.leftButton) f.userDoubleClick(e);
}

PainterRegistry::PainterRegistry()
{
    for (const char* panel : {"UserControl", "PictureBox", "Frame"}) add(panel, makePanelPainter());
    add("Label", makeLabelPainter());
    add("Shape", makeShapePainter());
    add("Line", makeLinePainter());
    add("Picture", makePicturePainter());
    add("TextBox", makeTextBoxPainter());
    add("Grid", makeGridPainter());
    add("Tree", makeTreePainter());
    add("HScrollBar", makeScrollBarPainter());
    add("VScrollBar", makeScrollBarPainter());
}

// The map's std::less<> compares the string_view directly, without a temporary string. The
// registry keeps ownership, so the pointer holds until add replaces that kind or the registry
// goes.
const ElementPainter* PainterRegistry::find(std::string_view kind) const
{
    const auto it = painters_.find(kind);
    return it == painters_.end() ? nullptr : it->second.get();
}

}  // namespace quv::qt
