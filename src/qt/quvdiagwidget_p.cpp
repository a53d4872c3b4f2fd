/*
 * Turns changes in the model into repaints and into signals for the host. Form, grid and tree
 * notifications are reduced to pixel rectangles, collected in one dirty region and handed to the
 * widget by a queued flush, which first brings the tree's line editor in line with the model. The
 * map of seen elements keeps where each was last recorded and in which container, so old places
 * can be cleared and removed elements forgotten without touching them. On the other path the judge
 * functions compare the display with the values last told and emit the differences, while the poll
 * feed drives the first-out marks and their text.
 */
#include "qt/quvdiagwidget_p.h"

#include <QDateTime>
#include <QLineEdit>
#include <QMetaObject>
#include <algorithm>
#include <vector>

#include "control/displayform.h"
#include "control/displaylistener.h"
#include "control/viewtype.h"
#include "elements/quvdiagnode.h"
#include "form/form.h"
#include "form/grid.h"
#include "form/properties.h"
#include "form/tree.h"
#include "history/firstoutobserver.h"
#include "history/pollfeed.h"
#include "qt/elementpainter.h"
#include "qt/formrenderer.h"
#include "qt/iconcache.h"
#include "qt/painters/firstoutpainter.h"
#include "qt/qtuiloop.h"
#include "qt/rendercontext.h"
#include "qt/viewstate.h"

namespace quv::qt {

// Raised synchronously: a handler runs before the control continues.
class QuvDiagWidget::Private::Listener : public control::DisplayListener {
public:
    // Nothing but the references is taken here, because the listener is created while the Private
    // it refers to is still being constructed.
    Listener(QuvDiagWidget& w, QuvDiagWidget::Private& d) : w_(w), d_(d) {}
    void ConfView() override { Q_EMIT w_.ConfView(); }
    void StateView() override { Q_EMIT w_.StateView(); }
    void ErrView() override { Q_EMIT w_.ErrView(); }
    void QuvDiagError() override { Q_EMIT w_.QuvDiagError(); }
    void CloseView(int16_t& ViewType) override { Q_EMIT w_.CloseView(ViewType); }
    void PollOutcomeChanged(const PollOutcome& o) override
    {
        // The outcome goes out before the live state is judged, so a host hears the cause ahead of
        // any liveChanged that follows from it.
        Q_EMIT w_.pollOutcomeChanged(static_cast<int>(o.outcome), QString::fromStdString(o.reason));
        d_.judgeLive();
    }

private:
    QuvDiagWidget& w_;
    QuvDiagWidget::Private& d_;
};

// Members are initialised in the order the class declares them, whatever this list says: loop must
// be declared before display, and painters before renderer, because the later ones are built from
// the earlier.
QuvDiagWidget::Private::Private(QuvDiagWidget* owner, shell::DisplayServices services)
    : q(owner),
      loop(std::make_unique<QtUiLoop>()),
      display(std::make_unique<shell::QuvDiagDisplay>(*loop, std::move(services))),
      listener(std::make_unique<Listener>(*owner, *this)),
      painters(std::make_unique<PainterRegistry>()),
      renderer(std::make_unique<FormRenderer>(*painters)),
      icons(std::make_unique<IconCache>()),
      views(std::make_unique<ViewState>())
{
    feed = std::make_unique<history::PollFeed>(*display);
    firstOut = std::make_unique<history::FirstOutObserver>();
    // First, so that the host's observers of the same feed see the set of the read they hear.
    feed->subscribe(*firstOut);
    // The argument is ignored; firstOutChanged fetches the nodes from the observer itself.
    firstOut->changed.connect([this](const history::FirstOut&) { firstOutChanged(); });
}

// Defined here because the unique_ptr to Listener needs the complete class to delete it, and
// Listener is complete in this source alone.
QuvDiagWidget::Private::~Private() = default;

form::Form& QuvDiagWidget::Private::model() const { return display->form(); }

RenderContext QuvDiagWidget::Private::context() const
{
    // The context is a snapshot for one use, built anew by its callers. It points at firstOutNodes
    // instead of copying it, so it must not outlive this object.
    RenderContext ctx(zoom, q->palette(), q->style(), *icons, *views);
    ctx.focused = model().focused();
    ctx.glyphs = glyphs;
    // Both the host's choice and the judged state are needed: a stale picture with staleLook off
    // keeps its normal tiles.
    ctx.staleTiles = staleLook && stale;
    ctx.firstOut = &firstOutNodes;
    if (display->iViewType() == control::kViewState) ctx.firstOutLine = firstOutLine;
    return ctx;
}

// --- What the host is told --------------------------------------------------------------------

void QuvDiagWidget::Private::judgeLive()
{
    guarded("judgeLive", [&] {
        const shell::LiveState s = display->liveState();
        // A display never started shows no picture of its cell, so nothing of it is stale.
        const bool nowStale = !s.live && s.reason != shell::LiveReason::NotStarted;
        if (nowStale != stale) {
            // Tracked even while staleLook is off, so that context() has the right value as soon
            // as the look is switched on. Before the first start, live is false but stale stays
            // false too.
            stale = nowStale;
            if (staleLook) repaintTiles();
        }
        const QString reason = s.live ? QString() : QString::fromStdString(shell::notLiveReasonText(s));
        // A new reason is told even when live stays false. While the picture is live the reason is
        // empty, so repeated judging emits nothing.
        if (s.live == live && reason == notLiveReason) return;
        // Stored before the signal: a handler that reads the properties finds the new values, and
        // one that causes another judging meets no difference.
        live = s.live;
        notLiveReason = reason;
        Q_EMIT q->liveChanged(live, notLiveReason);
    });
}

void QuvDiagWidget::Private::judgeProperties()
{
    // Skipping loses nothing, because told keeps the last announced values for the next
    // comparison. If iViewType runs 1, -1, 2 within an operation, the judging after it tells 2
    // once; if it runs 1, -1, 1, nothing is told.
    if (operations > 0 || !display) return;
    const shell::QuvDiagDisplay& c = *display;
    // Each value is stored before its signal, so that a handler that reads or sets properties
    // meets a widget that is up to date and no change is told twice.
    const auto tell = [](auto& was, auto now, auto signal) {
        if (was == now) return;
        was = now;
        signal(now);
    };
    tell(told.GraphState, c.GraphState(), [&](bool v) { Q_EMIT q->GraphStateChanged(v); });
    tell(told.bIsRun, c.bIsRun(), [&](bool v) { Q_EMIT q->bIsRunChanged(v); });
    tell(told.bErrProt, c.bErrProt(), [&](bool v) { Q_EMIT q->bErrProtChanged(v); });
    tell(told.iRowNr, int{c.iRowNr()}, [&](int v) { Q_EMIT q->iRowNrChanged(v); });
    tell(told.iColNr, int{c.iColNr()}, [&](int v) { Q_EMIT q->iColNrChanged(v); });
    tell(told.iVScale, int{c.iVScale()}, [&](int v) { Q_EMIT q->iVScaleChanged(v); });
    tell(told.iHScale, int{c.iHScale()}, [&](int v) { Q_EMIT q->iHScaleChanged(v); });
    tell(told.iViewType, int{c.iViewType()}, [&](int v) {
        // The first-out line belongs to the state view.
        repaintFirstOutLine();
        Q_EMIT q->iViewTypeChanged(v);
    });
}

// --- The first-out ----------------------------------------------------------------------------

QString QuvDiagWidget::Private::firstOutText() const
{
    // The nodes come from the member, not from the observer, so firstOutNodes must be up to date
    // before this is called.
    if (firstOutNodes.empty()) return {};
    QStringList numbers;
    for (const int16_t n : firstOutNodes) numbers << QString::number(n);
    const std::string list = numbers.join(QStringLiteral(", ")).toStdString();
    const auto at = firstOut->firstOut().fixedAt();
    // In local time. Without a fixed time the string stays empty, and the part about the time is
    // left out.
    const std::string time =
        at ? QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(at->time_since_epoch()).count())
                 .toString(QStringLiteral("HH:mm:ss"))
                 .toStdString()
           : std::string();
    try {
        // Nodes 3 and 7 fixed at 14:05:09 ask for "QuvDiagFirstOutNodes|3, 7" and then
        // "QuvDiagFirstOutAt|14:05:09". If either lookup throws, the whole line falls back to
        // "First out: 3, 7 at 14:05:09", so the two languages are not mixed.
        std::string text = display->QuvGetDBString((firstOutNodes.size() == 1 ? "QuvDiagFirstOutNode|" : "QuvDiagFirstOutNodes|") + list);
        if (!time.empty()) text += " " + display->QuvGetDBString("QuvDiagFirstOutAt|" + time);
        return QString::fromStdString(text);
    } catch (...) {
        // Without texts the line still names the nodes.
        return QString::fromStdString("First out: " + list + (time.empty() ? "" : " at " + time));
    }
}

void QuvDiagWidget::Private::firstOutChanged()
{
    guarded("QuvDiagWidget.firstOutChanged", [&] {
        std::vector<int16_t> now = firstOut->nodes();
        const RenderContext ctx = context();
        auto& tiles = display->form().QuvDiagNode;
        // The old and the new set are both repainted, since marks go as well as come: from {3, 7}
        // to {7, 9} the tiles 3, 7 and 9 are drawn again. A node without a loaded tile is passed
        // over.
        for (const std::vector<int16_t>* nodes : {&firstOutNodes, &now})
            for (const int16_t n : *nodes)
                if (tiles.Exists(n)) invalidate(renderer->bounds(tiles(n), ctx));
        // The order matters: firstOutText reads firstOutNodes, and the repaint of the line takes
        // the new text through context(). The host is told last, when everything is in place.
        firstOutNodes = std::move(now);
        firstOutLine = firstOutText();
        repaintFirstOutLine();
        QList<int> nodes;
        for (const int16_t n : firstOutNodes) nodes << n;
        Q_EMIT q->firstOutChanged(nodes);
    });
}

void QuvDiagWidget::Private::repaintFirstOutLine()
{
    guarded("QuvDiagWidget.repaintFirstOutLine", [&] {
        const auto& panel = display->form().Picture2;
        if (!panel.isShown()) return;
        const RenderContext ctx = context();
        // Cut to the panel's bounds, so that a line reaching beyond it does not repaint its
        // neighbours.
        invalidate(firstOutLineRect(panel, renderer->placement(panel, ctx), ctx) & renderer->bounds(panel, ctx));
    });
}

// --- Repainting -------------------------------------------------------------------------------

void QuvDiagWidget::Private::connectForm()
{
    form::Form& f = model();
    // The handlers reach the form through display (context() does too), so each does nothing once
    // display is null.
    f.elementChanged.connect([this](const form::Element& e, std::string_view property) {
        if (display) elementChanged(e, property);
    });
    f.focusChanged.connect([this](form::Element* e) {
        if (!display) return;
        // lastFocus serves as a key here and is not dereferenced; the rectangle to clear comes
        // from the record.
        const auto old = seen.find(lastFocus);
        if (old != seen.end()) invalidate(old->second.rect);
        if (e) invalidate(renderer->bounds(*e, context()));
        lastFocus = e;
    });
    f.elementRemoving.connect([this](const form::Element& e) {
        if (display) elementGoing(e);
    });
    // Grids and trees are placed at design time and stay: their item notifications are heard
    // for the life of the form.
    const auto walk = [this](auto&& self, form::Element& e) -> void {
        // The cast trusts kind(): an element that answers "Grid" or "Tree" must really be of that
        // class.
        if (e.kind() == "Grid") connectGrid(static_cast<form::Grid&>(e));
        else if (e.kind() == "Tree") connectTree(static_cast<form::Tree&>(e));
        for (form::Element* c : e.children()) self(self, *c);
    };
    walk(walk, f.root());
}

void QuvDiagWidget::Private::connectGrid(form::Grid& g)
{
    g.cellChanged.connect([this, &g](int32_t r, int32_t c) {
        if (!display || !g.isShown()) return;
        const RenderContext ctx = context();
        invalidate(gridCellRect(g, r, c, renderer->placement(g, ctx), ctx));
    });
    // A change of structure can move any cell, so the whole grid is repainted instead of single
    // cells.
    g.structureChanged.connect([this, &g] {
        if (display) invalidate(renderer->bounds(g, context()));
    });
}

void QuvDiagWidget::Private::connectTree(form::Tree& t)
{
    // Copied into each connection, so it outlives this call; it holds the tree by address.
    const auto whole = [this, &t] {
        if (display) invalidate(renderer->bounds(t, context()));
    };
    t.entryAdded.connect([whole](int32_t) { whole(); });
    t.entriesReset.connect(whole);
    t.entryChanged.connect([this, &t, whole](int32_t i) {
        if (!display || !t.isShown()) return;
        // An entry with children may have opened or closed: the rows below it move.
        if (t.firstChild(i) != 0) {
            whole();
            return;
        }
        const RenderContext ctx = context();
        invalidate(treeEntryRect(t, i, renderer->placement(t, ctx), ctx));
    });
}

void QuvDiagWidget::Private::elementChanged(const form::Element& e, std::string_view property)
{
    const std::string_view kind = e.kind();
    if (kind == "Timer") return;
    if (kind == "Grid" && (property == form::prop::TextMatrix || property == form::prop::CellBackColor || property == form::prop::CellForeColor)) {
        return;  // cellChanged names the one cell
    }
    if (kind == "Tree") {
        if (property == form::prop::Nodes) return;  // entryAdded, entryChanged or entriesReset follow
        if (property == form::prop::Editing) {
            // The notification hands out a const element, but commitEditor must call EndLabelEdit
            // on the tree. The end of an edit does not clear editingTree here: syncEditor still
            // has to close the editor and clears it then.
            auto& tree = const_cast<form::Tree&>(static_cast<const form::Tree&>(e));
            if (tree.editing() != 0) editingTree = &tree;
        }
    }
    const QRect now = renderer->reach(e, context());
    // The old and the new place are both repainted, so an element that moved leaves no trace
    // behind. For an element met for the first time the old rectangle is empty, which invalidate
    // ignores.
    Seen& before = seen[&e];
    invalidate(before.rect);
    invalidate(now);
    before = {now, e.parent()};
    // A tile's glyph and brackets lie over its parts: a change of any part repaints the tile.
    if (glyphs)
        for (const form::Element* x = e.parent(); x; x = x->parent())
            if (dynamic_cast<const elements::QuvDiagNode*>(x)) invalidate(renderer->bounds(*x, context()));
}

void QuvDiagWidget::Private::repaintChangedGlyphs()
{
    if (!glyphs) return;
    guarded("QuvDiagWidget.repaintChangedGlyphs", [&] {
        const RenderContext ctx = context();
        for (elements::QuvDiagNode& n : display->form().QuvDiagNode) {
            // A tile is repainted when its iIsError differs from the value recorded in glyphShown;
            // a tile without a record is left alone.
            const auto it = glyphShown.find(&n);
            if (it != glyphShown.end() && it->second != n.iIsError) invalidate(renderer->bounds(n, ctx));
        }
    });
}

void QuvDiagWidget::Private::repaintTiles()
{
    guarded("QuvDiagWidget.repaintTiles", [&] {
        const RenderContext ctx = context();
        for (elements::QuvDiagNode& n : display->form().QuvDiagNode) invalidate(renderer->bounds(n, ctx));
    });
}

void QuvDiagWidget::Private::elementGoing(const form::Element& e)
{
    ++unloads;
    // e may be announced from its base destructor: only its identity is used. What lay inside
    // it is found through the containers recorded when it was painted, never through e.
    const auto inside = [this, &e](const form::Element* x) {
        // The recorded containers are bare addresses, compared and looked up but not followed. The
        // limit ends the walk even if the records formed a circle.
        for (int depth = 0; x && depth < 64; ++depth) {
            if (x == &e) return true;
            const auto it = seen.find(x);
            if (it == seen.end()) return false;
            x = it->second.container;
        }
        return false;
    };
    // Collected first and erased afterwards, because inside() climbs through these same records.
    // With a panel holding a tile holding a lamp, erasing the tile first would cut the lamp's way
    // up to the panel, and its record would stay behind.
    std::vector<const form::Element*> gone;
    for (const auto& [x, where] : seen)
        if (inside(x)) gone.push_back(x);
    for (const form::Element* x : gone) {
        invalidate(seen[x].rect);
        seen.erase(x);
    }
    // An element that was never recorded can still be the grabbed, edited or focused one, so it
    // joins the list for the clearing below.
    if (std::find(gone.begin(), gone.end(), &e) == gone.end()) gone.push_back(&e);
    for (const form::Element* x : gone) {
        views->forget(x);
        glyphShown.erase(x);
        if (grabbed == x) grabbed = nullptr;
        if (editingTree == x) editingTree = nullptr;
        if (lastFocus == x) lastFocus = nullptr;
    }
}

void QuvDiagWidget::Private::invalidate(const QRect& r)
{
    if (r.isEmpty()) return;
    dirty += r;
    if (flushQueued) return;
    // With q as its context, Qt drops the queued call if the widget is destroyed first.
    flushQueued = true;
    // One repaint of everything that changed during this turn of the event loop.
    QMetaObject::invokeMethod(q, [this] { flush(); }, Qt::QueuedConnection);
}

void QuvDiagWidget::Private::flush()
{
    // Cleared before the work, so that an invalidate during syncEditor queues another flush.
    flushQueued = false;
    guarded("QuvDiagWidget.syncEditor", [&] { syncEditor(); });
    if (dirty.isEmpty()) return;
    q->update(dirty);
    dirty = QRegion();
}

// --- The in-place editor of a tree entry ------------------------------------------------------

void QuvDiagWidget::Private::syncEditor()
{
    // Can be called repeatedly: it compares the model's edit with the editor and changes what
    // differs. The editor exists while the tree is shown and has an entry being edited.
    form::Tree* tree = editingTree;
    const bool editing = tree && tree->editing() != 0 && tree->isShown();
    if (!editing) {
        if (editor) {
            // The keyboard comes back here before the editor hides: a focused widget that
            // hides passes the focus on with focusNextPrevChild, which is the model's Tab and
            // would move the model's focus off the tree.
            editor->removeEventFilter(q);
            if (editor->hasFocus()) q->setFocus(Qt::OtherFocusReason);
            editor->hide();
            // Not deleted at once, because commitEditor runs inside the editor's own returnPressed
            // signal and leads here. The pointer is dropped immediately, so the next edit creates
            // a fresh editor.
            editor->deleteLater();
            editor = nullptr;
        }
        // A tree that was merely hidden in mid-edit stays remembered, and its editor can be opened
        // again once it is shown.
        if (tree && tree->editing() == 0) editingTree = nullptr;
        return;
    }
    const RenderContext ctx = context();
    const QRect r = treeLabelRect(*tree, tree->editing(), renderer->placement(*tree, ctx), ctx);
    if (!editor) {
        editor = new QLineEdit(q);
        editor->installEventFilter(q);
        QObject::connect(editor, &QLineEdit::returnPressed, q, [this] { commitEditor(); });
        // Zero differs from the entry being edited, so the block below fills the new editor.
        editorEntry = 0;
    }
    // A handler may have ended one edit and begun another: the editor takes the new text.
    if (editorEntry != tree->editing()) {
        // Runs when the entry changes, not on every sync; otherwise a repaint while the user types
        // would overwrite the typed text.
        editorEntry = tree->editing();
        editor->setFont(ctx.font(QString::fromStdString(tree->FontName()), tree->FontSize(), tree->FontBold()));
        editor->setText(QString::fromStdString(tree->entry(editorEntry).Text));
        editor->selectAll();
    }
    // Slightly larger than the label, to leave room for the frame: a 100 x 16 label at (20, 40)
    // gets an editor of 102 x 20 at (19, 38).
    editor->setGeometry(r.adjusted(-1, -2, 1, 2));
    editor->setVisible(!r.isEmpty());
    if (!editor->hasFocus() && editor->isVisible()) editor->setFocus(Qt::OtherFocusReason);
}

void QuvDiagWidget::Private::commitEditor()
{
    form::Tree* tree = editingTree;
    // The edit may have ended in the model before Return arrives; then there is nothing to commit.
    if (!tree || tree->editing() == 0 || !editor) return;
    const std::string text = editor->text().toStdString();
    guarded("trvConfQuv.EndLabelEdit", [&] { tree->EndLabelEdit(text); });
    // Closes the editor now instead of waiting for the next flush. It has its own guard, so the
    // editor follows the model even when EndLabelEdit failed.
    guarded("QuvDiagWidget.syncEditor", [&] { syncEditor(); });
}

}  // namespace quv::qt
