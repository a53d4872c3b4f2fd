/*
 * Shows a form model as one Qt widget: it paints the form, turns keys, mouse and wheel into calls
 * on the model, and turns the control's events into signals. Model changes arrive through the
 * connections made at construction, become dirty rectangles, and are flushed once per turn of the
 * event loop. Painting records where an element was drawn, and later changes use that record to
 * repaint its old place, even while the element is being destroyed. Host calls run through hostOp,
 * which reports a failure as a signal, while event handlers run through guarded, which logs it.
 */
#include "control/displaycontext.h"
#include "qt/quvdiagwidget.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QtDebug>
#include <exception>

#include "control/displayform.h"
#include "control/displaylistener.h"
#include "elements/quvdiagnode.h"
#include "form/form.h"
#include "form/grid.h"
#include "form/keycodes.h"
#include "form/properties.h"
#include "form/scrollbar.h"
#include "form/tree.h"
#include "qt/elementpainter.h"
#include "qt/formrenderer.h"
#include "qt/iconcache.h"
#include "qt/keycodes.h"
#include "qt/qtuiloop.h"
#include "qt/rendercontext.h"
#include "qt/viewstate.h"
#include "support/failure.h"

// Resources of a static library are registered by hand, outside any namespace.
static void initQuvDiagResources() { Q_INIT_RESOURCE(icons); }

namespace quv::qt {

// The control's events, raised synchronously, as the widget's signals.
class QuvDiagWidget::Host : public control::DisplayListener {
public:
    explicit Host(QuvDiagWidget& w) : w_(w) {}
    void ConfView() override { Q_EMIT w_.ConfView(); }
    void StateView() override { Q_EMIT w_.StateView(); }
    void ErrView() override { Q_EMIT w_.ErrView(); }
    void QuvDiagError() override { Q_EMIT w_.QuvDiagError(); }
    void CloseView(int16_t& ViewType) override { Q_EMIT w_.CloseView(ViewType); }
    void PollOutcomeChanged(const PollOutcome& o) override
    {
        // The host hears the outcome first and a change of liveness second, because judgeLive runs
        // only after this signal's direct slots have returned.
        Q_EMIT w_.pollOutcomeChanged(static_cast<int>(o.outcome), QString::fromStdString(o.reason));
        w_.judgeLive();
    }

private:
    QuvDiagWidget& w_;
};

// Delegates with default services, so both ways of construction share one set-up.
QuvDiagWidget::QuvDiagWidget(QWidget* parent) : QuvDiagWidget(shell::DisplayServices{}, parent) {}

// Members are initialised in the order the class declares them, not the order written here. loop_
// must therefore be declared before display_, and painters_ before renderer_, since each is
// dereferenced to build the other.
QuvDiagWidget::QuvDiagWidget(shell::DisplayServices services, QWidget* parent)
    : QWidget(parent),
      loop_(std::make_unique<QtUiLoop>()),
      display_(std::make_unique<shell::QuvDiagDisplay>(*loop_, std::move(services))),
      host_(std::make_unique<Host>(*this)),
      painters_(std::make_unique<PainterRegistry>()),
      renderer_(std::make_unique<FormRenderer>(*painters_)),
      icons_(std::make_unique<IconCache>()),
      views_(std::make_unique<ViewState>())
{
    initQuvDiagResources();
    installFontSubstitutes();
    display_->setListener(host_.get());
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before a paint, so paintEvent must fill the exposed
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The size follows from the design size and the zoom alone, so a layout may not stretch the
    // widget. setZoom is what resizes it later.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
    connectForm();

    // Heard after the display's own poll, whose outcome it judges.
    display_->form().Timer1.tick.connect([this] {
        judgeLive();
        repaintChangedGlyphs();
    });
    liveCheck_ = new QTimer(this);
    // Liveness can change merely because time passes, without a tick or a poll outcome to announce
    // it. This separate check notices that within about a quarter of a second while the event loop
    // runs.
    liveCheck_->setInterval(250);
    connect(liveCheck_, &QTimer::timeout, this, &QuvDiagWidget::judgeLive);
    liveCheck_->start();
    // Sets live_ and its reason before the first tick or check.
    judgeLive();
}

// Compares the display's present state with the last one announced and emits only on a difference,
// so calling it often costs no extra signals.
void QuvDiagWidget::judgeLive()
{
    guarded("judgeLive", [&] {
        const shell::LiveState s = display_->liveState();
        const QString reason = s.live ? QString() : QString::fromStdString(shell::notLiveReasonText(s));
        // The reason counts as well as the flag: going from one not-live reason to another is
        // announced although live_ stays false.
        if (s.live == live_ && reason == notLiveReason_) return;
        // Both fields are stored before the signal, so a slot that leads back into judgeLive finds
        // nothing new and the recursion ends.
        live_ = s.live;
        notLiveReason_ = reason;
        Q_EMIT liveChanged(live_, notLiveReason_);
    });
}

QuvDiagWidget::~QuvDiagWidget()
{
    // The editor's filter is this widget, which must not be asked once it is going: the filter
    // goes first, so that the editor's own destruction (its focus leaving) reaches nothing here.
    if (QLineEdit* editor = editor_.data()) {
        editor->removeEventFilter(this);
        // Cleared before the delete, so that code testing editor_ during the editor's destruction
        // finds none.
        editor_ = nullptr;
        delete editor;
    }
    // The control goes first, while everything its last notifications reach is still here.
    display_->setListener(nullptr);
    // reset() stores null before it deletes the display. The form handlers that test display_
    // therefore do nothing while the form is torn down, and do not call model() on a display that
    // is going.
    display_.reset();
}

// Needs a live display_; handlers that can run during destruction test it first.
form::Form& QuvDiagWidget::model() const { return display_->form(); }

// Subscribes to the form once, at construction. The handlers test display_ because the form can
// still notify while it is being destroyed.
void QuvDiagWidget::connectForm()
{
    form::Form& f = model();
    f.elementChanged.connect([this](const form::Element& e, std::string_view property) {
        if (display_) elementChanged(e, property);
    });
    f.focusChanged.connect([this](form::Element* e) {
        if (!display_) return;
        // The old focus is repainted from its recorded rectangle, so the element itself is not
        // asked. elementGoing clears lastFocus_ when that element is unloaded.
        const auto old = seen_.find(lastFocus_);
        if (old != seen_.end()) invalidate(old->second.rect);
        if (e) invalidate(renderer_->bounds(*e, context()));
        lastFocus_ = e;
    });
    f.elementRemoving.connect([this](const form::Element& e) {
        if (display_) elementGoing(e);
    });
    // Grids and trees are placed at design time and stay: their item notifications are heard
    // for the life of the form.
    const auto walk = [this](auto&& self, form::Element& e) -> void {
        // The kind string decides the cast, so an element reporting "Grid" or "Tree" must really
        // be of that class.
        if (e.kind() == "Grid") connectGrid(static_cast<form::Grid&>(e));
        else if (e.kind() == "Tree") connectTree(static_cast<form::Tree&>(e));
        for (form::Element* c : e.children()) self(self, *c);
    };
    // A lambda cannot name itself, so it is handed to itself as the first argument in order to
    // recurse.
    walk(walk, f.root());
}

void QuvDiagWidget::connectGrid(form::Grid& g)
{
    // Repaints just the changed cell. elementChanged leaves the per-cell properties to this
    // handler, so without it new cell text or colours would not show.
    g.cellChanged.connect([this, &g](int32_t r, int32_t c) {
        if (!display_ || !g.isShown()) return;
        const RenderContext ctx = context();
        invalidate(gridCellRect(g, r, c, renderer_->placement(g, ctx), ctx));
    });
    g.structureChanged.connect([this, &g] {
        if (display_) invalidate(renderer_->bounds(g, context()));
    });
}

void QuvDiagWidget::connectTree(form::Tree& t)
{
    // Captured by value in the handlers below, as this local is gone once connectTree returns.
    const auto whole = [this, &t] {
        if (display_) invalidate(renderer_->bounds(t, context()));
    };
    // The index is ignored: a new entry can push down the rows after it, so one row's rectangle
    // would not be enough.
    t.entryAdded.connect([whole](int32_t) { whole(); });
    t.entriesReset.connect(whole);
    t.entryChanged.connect([this, &t, whole](int32_t i) {
        if (!display_ || !t.isShown()) return;
        // An entry with children may have opened or closed: the rows below it move.
        if (t.firstChild(i) != 0) {
            whole();
            return;
        }
        const RenderContext ctx = context();
        invalidate(treeEntryRect(t, i, renderer_->placement(t, ctx), ctx));
    });
}

// Built afresh where it is needed, so that it carries the current zoom, palette, style and focus.
// One kept across a handler may hold an outdated focus.
RenderContext QuvDiagWidget::context() const
{
    RenderContext ctx(zoom_, palette(), style(), *icons_, *views_);
    ctx.focused = model().focused();
    ctx.glyphs = glyphs_;
    return ctx;
}

void QuvDiagWidget::elementChanged(const form::Element& e, std::string_view property)
{
    const std::string_view kind = e.kind();
    if (kind == "Timer") return;
    if (kind == "Grid" && (property == form::prop::TextMatrix || property == form::prop::CellBackColor || property == form::prop::CellForeColor)) {
        return;  // cellChanged names the one cell
    }
    if (kind == "Tree") {
        if (property == form::prop::Nodes) return;  // entryAdded, entryChanged or entriesReset follow
        if (property == form::prop::Editing) {
            // The notification hands out a const element, but ending or cancelling the edit later
            // needs a mutable tree.
            auto& tree = const_cast<form::Tree&>(static_cast<const form::Tree&>(e));
            // Only the start of an edit is noted here. Its end is found by syncEditor, which sees
            // editing() back at 0 and clears editingTree_.
            if (tree.editing() != 0) editingTree_ = &tree;
        }
    }
    const QRect now = renderer_->bounds(e, context());
    // An element not seen before gets an empty rectangle here, which invalidate ignores.
    Seen& before = seen_[&e];
    // Old and new place are both repainted. A label moved from x 0 to x 50 would otherwise leave
    // its old picture behind at 0.
    invalidate(before.rect);
    invalidate(now);
    // The container is kept with the rectangle because elementGoing needs the nesting when the
    // elements can no longer be asked.
    before = {now, e.parent()};
    // A tile's glyph and brackets lie over its parts: a change of any part repaints the tile.
    if (glyphs_)
        for (const form::Element* x = e.parent(); x; x = x->parent())
            if (dynamic_cast<const elements::QuvDiagNode*>(x)) invalidate(renderer_->bounds(*x, context()));
}

// Compares iIsError with the value recorded at the last paint and repaints the nodes that differ.
// Nodes not painted since the glyphs were switched on are skipped; paintEvent records the value
// when it draws them.
void QuvDiagWidget::repaintChangedGlyphs()
{
    if (!glyphs_) return;
    guarded("QuvDiagWidget.repaintChangedGlyphs", [&] {
        const RenderContext ctx = context();
        for (elements::QuvDiagNode& n : display_->form().QuvDiagNode) {
            const auto it = glyphShown_.find(&n);
            if (it != glyphShown_.end() && it->second != n.iIsError) invalidate(renderer_->bounds(n, ctx));
        }
    });
}

void QuvDiagWidget::elementGoing(const form::Element& e)
{
    // mousePressEvent compares this count before and after a press to learn whether its target may
    // be gone.
    ++unloads_;
    // e may be announced from its base destructor: only its identity is used. What lay inside
    // it is found through the containers recorded when it was painted, never through e.
    const auto inside = [this, &e](const form::Element* x) {
        // Climbs the recorded containers: for a label in a frame in e, the steps are label, frame,
        // e, and the answer is true. The limit of 64 ends the climb even if stale records should
        // form a loop.
        for (int depth = 0; x && depth < 64; ++depth) {
            if (x == &e) return true;
            const auto it = seen_.find(x);
            if (it == seen_.end()) return false;
            x = it->second.container;
        }
        return false;
    };
    std::vector<const form::Element*> gone;
    // Collected first and erased afterwards: erasing a frame at once would break the chain of a
    // label inside it that has not been judged yet.
    for (const auto& [x, where] : seen_)
        if (inside(x)) gone.push_back(x);
    for (const form::Element* x : gone) {
        invalidate(seen_[x].rect);
        seen_.erase(x);
    }
    // e may have no record if it was not painted, yet its view state and the pointers to it must
    // still be dropped.
    if (std::find(gone.begin(), gone.end(), &e) == gone.end()) gone.push_back(&e);
    for (const form::Element* x : gone) {
        views_->forget(x);
        glyphShown_.erase(x);
        // These raw pointers do not own their element, so they must be cleared here or the next
        // mouse move, flush or focus change would use a dead one.
        if (grabbed_ == x) grabbed_ = nullptr;
        if (editingTree_ == x) editingTree_ = nullptr;
        if (lastFocus_ == x) lastFocus_ = nullptr;
    }
}

// Collects rectangles instead of updating at once. Three changes in one turn add three rectangles
// but queue a single flush.
void QuvDiagWidget::invalidate(const QRect& r)
{
    if (r.isEmpty()) return;
    dirty_ += r;
    if (flushQueued_) return;
    flushQueued_ = true;
    // One repaint of everything that changed during this turn of the event loop.
    QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
}

void QuvDiagWidget::flush()
{
    // Cleared first, so that a later change can queue a new flush. What syncEditor itself makes
    // dirty still goes out with the update below.
    flushQueued_ = false;
    // Runs before the test for an empty region, because the editor may need moving or closing even
    // when nothing is left to repaint.
    guarded("QuvDiagWidget.syncEditor", [&] { syncEditor(); });
    if (dirty_.isEmpty()) return;
    update(dirty_);
    dirty_ = QRegion();
}

QRect QuvDiagWidget::elementRect(const form::Element& e) const { return renderer_->bounds(e, context()); }

// Runs f and returns whether it finished. An exception is logged and swallowed, because it must
// not pass through Qt's event dispatch; as the function is noexcept, one that escaped would end
// the program.
template <class F>
bool QuvDiagWidget::guarded(const char* where, F&& f) noexcept
{
    try {
        f();
        return true;
    } catch (const Failure& x) {
        qWarning().noquote() << "QuvDiag:" << where << "failed:" << x.number() << QString::fromStdString(x.description());
    } catch (const std::exception& x) {
        qWarning().noquote() << "QuvDiag:" << where << "failed:" << x.what();
    } catch (...) {
        qWarning().noquote() << "QuvDiag:" << where << "failed";
    }
    return false;
}

// Returns f's result, or the fallback after emitting operationFailed. R is deduced from the
// fallback as well, so operations without a result pass 0 and return 0 from their lambda. A host
// that must tell a fallback from a real result of the same value listens to the signal.
template <class R, class F>
R QuvDiagWidget::hostOp(const char* name, R fallback, F&& f) noexcept
{
    // Stays 0 unless a Failure supplies its own number.
    int number = 0;
    QString description;
    try {
        return f();
    } catch (const Failure& x) {
        number = x.number();
        description = QString::fromStdString(x.description());
    } catch (const std::exception& x) {
        description = QString::fromUtf8(x.what());
    } catch (...) {
        description = QStringLiteral("unknown failure");
    }
    // Reported outside the handler, so that a host's slot that throws does not meet ours.
    try {
        Q_EMIT operationFailed(QString::fromLatin1(name), number, description);
    } catch (...) {
        qWarning().noquote() << "QuvDiag: a handler of operationFailed failed";
    }
    return fallback;
}

// --- Host operations -------------------------------------------------------------------------

void QuvDiagWidget::InitQuv(bool SimData)
{
    hostOp("InitQuv", 0, [&] { display_->InitQuv(SimData); return 0; });
    // A first start changes no outcome class (none before, none yet), but it starts the clock.
    judgeLive();
}

int QuvDiagWidget::ResetQuv(int ResetData)
{
    return hostOp("ResetQuv", 0, [&] {
        auto resetData = static_cast<int16_t>(ResetData);
        return static_cast<int>(display_->ResetQuv(resetData));
    });
}

QString QuvDiagWidget::QuvGetDBString(const QString& KeyStr)
{
    return hostOp("QuvGetDBString", QString(), [&] { return QString::fromStdString(display_->QuvGetDBString(KeyStr.toStdString())); });
}

bool QuvDiagWidget::SetCircuit() { return hostOp("SetCircuit", false, [&] { return display_->SetCircuit(); }); }

bool QuvDiagWidget::SetNodeConfig(int NodeNr)
{
    // The number is narrowed to 16 bits, so it has to lie between -32768 and 32767 to arrive
    // unchanged.
    return hostOp("SetNodeConfig", false, [&] { return display_->SetNodeConfig(static_cast<int16_t>(NodeNr)); });
}

void QuvDiagWidget::SetNext() { hostOp("SetNext", 0, [&] { display_->SetNext(); return 0; }); }
void QuvDiagWidget::SetPrevious() { hostOp("SetPrevious", 0, [&] { display_->SetPrevious(); return 0; }); }
void QuvDiagWidget::SetTop() { hostOp("SetTop", 0, [&] { display_->SetTop(); return 0; }); }
void QuvDiagWidget::SetBottom() { hostOp("SetBottom", 0, [&] { display_->SetBottom(); return 0; }); }
void QuvDiagWidget::Zoom() { hostOp("Zoom", 0, [&] { display_->Zoom(); return 0; }); }
void QuvDiagWidget::UnZoom() { hostOp("UnZoom", 0, [&] { display_->UnZoom(); return 0; }); }
void QuvDiagWidget::ShowConf() { hostOp("ShowConf", 0, [&] { display_->ShowConf(); return 0; }); }

QString QuvDiagWidget::ShowConf(const QString& SelectGrid)
{
    // On failure the host gets its own text back. On success it gets s as it stands after the
    // call, including what the control may have written into it.
    return hostOp("ShowConf", SelectGrid, [&] {
        std::string s = SelectGrid.toStdString();
        display_->ShowConf(s);
        return QString::fromStdString(s);
    });
}

void QuvDiagWidget::ShowState() { hostOp("ShowState", 0, [&] { display_->ShowState(); return 0; }); }
void QuvDiagWidget::ShowErr() { hostOp("ShowErr", 0, [&] { display_->ShowErr(); return 0; }); }
void QuvDiagWidget::SaveConf() { hostOp("SaveConf", 0, [&] { display_->SaveConf(); return 0; }); }

void QuvDiagWidget::ChangeNode(int iChange)
{
    hostOp("ChangeNode", 0, [&] {
        auto change = static_cast<int16_t>(iChange);
        display_->ChangeNode(change);
        return 0;
    });
}

bool QuvDiagWidget::EditNode() { return hostOp("EditNode", false, [&] { return display_->EditNode(); }); }
void QuvDiagWidget::CloseView() { hostOp("CloseView", 0, [&] { display_->CloseView(); return 0; }); }

void QuvDiagWidget::setiViewType(int v)
{
    hostOp("iViewType", 0, [&] { display_->setiViewType(static_cast<int16_t>(v)); return 0; });
}

// --- Size and zoom ----------------------------------------------------------------------------

void QuvDiagWidget::setZoom(double z)
{
    // Written as a negation so that NaN is refused along with zero and negative values, since a
    // comparison with NaN is false.
    if (!(z > 0) || z == zoom_) return;
    zoom_ = z;
    // The recorded rectangles are in pixels of the old zoom. The full repaint below fills the
    // record again.
    seen_.clear();
    updateGeometry();
    resize(sizeHint());
    update();
    // The editor is a child widget with its own pixel geometry, so the repaint alone would leave
    // it at its old place.
    guarded("QuvDiagWidget.setZoom", [&] { syncEditor(); });
    Q_EMIT zoomChanged(z);
}

void QuvDiagWidget::setGlyphs(bool on)
{
    if (on == glyphs_) return;
    glyphs_ = on;
    // Values recorded before a switch are stale; the repaint records new ones if glyphs are on.
    glyphShown_.clear();
    update();
    Q_EMIT glyphsChanged(on);
}

QSize QuvDiagWidget::sizeHint() const
{
    const RenderContext ctx = context();
    return QSize(ctx.px(control::DisplayForm::designWidth), ctx.px(control::DisplayForm::designHeight));
}

// --- Painting ---------------------------------------------------------------------------------

void QuvDiagWidget::paintEvent(QPaintEvent* e)
{
    guarded("QuvDiagWidget.paintEvent", [&] {
        QPainter p(this);
        p.fillRect(e->rect(), palette().window());
        const RenderContext ctx = context();
        renderer_->paint(p, model(), ctx, e->rect(), [this](const form::Element& el, const QRect& r) {
            // Records what is really on screen. Later changes, focus moves and unloads find the
            // area to repaint from this.
            seen_[&el] = {r, el.parent()};
            if (glyphs_)
                if (const auto* n = dynamic_cast<const elements::QuvDiagNode*>(&el)) glyphShown_[&el] = n->iIsError;
        });
    });
}

void QuvDiagWidget::changeEvent(QEvent* e)
{
    // System colours and the style's look come from the palette and style: repaint it all.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange) update();
    QWidget::changeEvent(e);
}

// --- Input ------------------------------------------------------------------------------------

void QuvDiagWidget::keyPressEvent(QKeyEvent* e)
{
    const int16_t code = keyCodeOf(*e);
    // A code of 0 means the key has no counterpart in the model, so Qt's default handling gets it.
    if (code == 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    // The model's one entry point: the control's preview, the focused widget's handlers, then
    // the grid's and the tree's own keys.
    guarded("QuvDiagWidget.keyPressEvent", [&] { model().pressKey(code, shiftOf(*e)); });
}

bool QuvDiagWidget::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab arrive here: they are keys of the model, which holds the tab order.
    guarded("QuvDiagWidget.focusNextPrevChild", [&] { model().pressKey(form::key::Tab, next ? 0 : form::key::ShiftMask); });
    // True tells Qt that the focus has been dealt with, so it does not move on to another widget,
    // even if the model's handler failed.
    return true;
}

QString QuvDiagWidget::toolTipAt(const QPoint& pos)
{
    QString text;
    guarded("QuvDiagWidget.toolTipAt", [&] {
        const RenderContext ctx = context();
        if (const form::Element* target = renderer_->hit(model(), pos, ctx))
            text = renderer_->painterOf(*target)->toolTip(*target, pos, renderer_->placement(*target, ctx), ctx);
    });
    // Empty when nothing is hit or the lookup failed, which event() takes as a reason to hide the
    // tip.
    return text;
}

bool QuvDiagWidget::event(QEvent* e)
{
    if (e->type() != QEvent::ToolTip) return QWidget::event(e);
    auto* help = static_cast<QHelpEvent*>(e);
    const QString text = toolTipAt(help->pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
        e->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
}

void QuvDiagWidget::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    // Comes before the press is handled: taking the focus from an open in-place editor commits its
    // text through eventFilter, so the model sees the finished edit first.
    setFocus(Qt::MouseFocusReason);
    guarded("QuvDiagWidget.mousePressEvent", [&] {
        const RenderContext ctx = context();
        form::Element* target = renderer_->hit(model(), e->position().toPoint(), ctx);
        if (!target) return;
        const ElementPainter* painter = renderer_->painterOf(*target);
        const Placement at = renderer_->placement(*target, ctx);
        const uint64_t unloads = unloads_;
        // A handler the press ran may have unloaded elements; then hold on to none.
        if (painter->press(model(), *target, {e->position().toPoint(), e->button() == Qt::LeftButton}, at, ctx) &&
            unloads == unloads_) {
            grabbed_ = target;
            // Asks for a new context, as the press may have moved the focus since ctx was built.
            invalidate(renderer_->bounds(*target, context()));
        }
    });
}

void QuvDiagWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (!grabbed_) return;
    guarded("QuvDiagWidget.mouseMoveEvent", [&] {
        const RenderContext ctx = context();
        renderer_->painterOf(*grabbed_)->move(model(), *grabbed_, {e->position().toPoint(), true}, renderer_->placement(*grabbed_, ctx), ctx);
        // Tested again because a handler run by the move may have unloaded the element, and
        // elementGoing then clears grabbed_.
        if (grabbed_) invalidate(renderer_->bounds(*grabbed_, ctx));
    });
}

void QuvDiagWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (!grabbed_) return;
    form::Element* target = grabbed_;
    // The grab ends before the handler runs, so events the handler lets through do not drag the
    // element any further.
    grabbed_ = nullptr;
    guarded("QuvDiagWidget.mouseReleaseEvent", [&] {
        const RenderContext ctx = context();
        const QRect before = renderer_->bounds(*target, ctx);
        // Done before the release, whose handler may unload the target; after that call the target
        // is not touched again.
        invalidate(before);
        renderer_->painterOf(*target)->release(model(), *target, {e->position().toPoint(), true}, renderer_->placement(*target, ctx), ctx);
    });
}

// Qt sends this in place of the second press, so it finds the target anew and grabs nothing.
void QuvDiagWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    guarded("QuvDiagWidget.mouseDoubleClickEvent", [&] {
        const RenderContext ctx = context();
        form::Element* target = renderer_->hit(model(), e->position().toPoint(), ctx);
        if (!target) return;
        renderer_->painterOf(*target)->doubleClick(model(), *target, {e->position().toPoint(), e->button() == Qt::LeftButton},
                                                   renderer_->placement(*target, ctx), ctx);
    });
}

void QuvDiagWidget::wheelEvent(QWheelEvent* e)
{
    e->accept();
    guarded("QuvDiagWidget.wheelEvent", [&] {
        const RenderContext ctx = context();
        form::Element* target = renderer_->hit(model(), e->position().toPoint(), ctx);
        const bool horizontal = (e->modifiers() & Qt::ShiftModifier) || std::abs(e->angleDelta().x()) > std::abs(e->angleDelta().y());
        // Shift with an ordinary wheel may give x 0 and y 120: the turn counts as horizontal, but
        // its amount is taken from y.
        const int delta = horizontal && e->angleDelta().x() != 0 ? e->angleDelta().x() : e->angleDelta().y();
        // Qt reports 120 for one notch of a common wheel. 240 gives 2 steps; a fine movement of 30
        // divides to 0 and is raised to 1, and -30 becomes -1, so small movements are not lost.
        const int steps = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : delta < 0 ? -1 : 0);
        if (steps == 0) return;
        // Goes outwards from the element under the pointer until one uses the turn, so an inner
        // element comes before its containers.
        for (form::Element* x = target; x; x = x->parent()) {
            if (renderer_->painterOf(*x)->wheel(model(), *x, steps, renderer_->placement(*x, ctx), ctx)) {
                invalidate(renderer_->bounds(*x, ctx));
                return;
            }
            // Over a container, the wheel turns the container's own scroll bar.
            for (form::Element* c : x->children()) {
                const std::string_view kind = c->kind();
                if (kind == (horizontal ? "HScrollBar" : "VScrollBar") && c->isShown()) {
                    renderer_->painterOf(*c)->wheel(model(), *c, steps, renderer_->placement(*c, ctx), ctx);
                    // The first shown bar of the right direction ends the search, whether or not
                    // it could move, so outer containers do not scroll in its place.
                    return;
                }
            }
        }
    });
}

// --- The in-place editor of a tree entry ----------------------------------------------------

void QuvDiagWidget::syncEditor()
{
    form::Tree* tree = editingTree_;
    // A tree hidden in mid-edit loses its editor but stays in editingTree_, so the editor can
    // return once the tree is shown again.
    const bool editing = tree && tree->editing() != 0 && tree->isShown();
    if (!editing) {
        if (editor_) {
            // The keyboard comes back here before the editor hides: a focused widget that
            // hides passes the focus on with focusNextPrevChild, which is the model's Tab and
            // would move the model's focus off the tree.
            editor_->removeEventFilter(this);
            if (editor_->hasFocus()) setFocus(Qt::OtherFocusReason);
            editor_->hide();
            // Deleted later rather than now, because this may be running inside the editor's own
            // event or signal.
            editor_->deleteLater();
            editor_ = nullptr;
        }
        if (tree && tree->editing() == 0) editingTree_ = nullptr;
        return;
    }
    const RenderContext ctx = context();
    const QRect r = treeLabelRect(*tree, tree->editing(), renderer_->placement(*tree, ctx), ctx);
    if (!editor_) {
        editor_ = new QLineEdit(this);
        editor_->installEventFilter(this);
        connect(editor_, &QLineEdit::returnPressed, this, [this] { commitEditor(); });
        // An edited entry is not 0 at this point, so 0 makes the block below load the font and
        // text into the new editor.
        editorEntry_ = 0;
    }
    // A handler may have ended one edit and begun another: the editor takes the new text.
    if (editorEntry_ != tree->editing()) {
        editorEntry_ = tree->editing();
        editor_->setFont(ctx.font(QString::fromStdString(tree->FontName()), tree->FontSize(), tree->FontBold()));
        editor_->setText(QString::fromStdString(tree->entry(editorEntry_).Text));
        editor_->selectAll();
    }
    // Leaves room for the editor's frame: a label of 80 by 16 at (10, 20) gets an editor of 82 by
    // 20 at (9, 18).
    editor_->setGeometry(r.adjusted(-1, -2, 1, 2));
    editor_->setVisible(!r.isEmpty());
    if (!editor_->hasFocus() && editor_->isVisible()) editor_->setFocus(Qt::OtherFocusReason);
}

void QuvDiagWidget::commitEditor()
{
    form::Tree* tree = editingTree_;
    // With no edit open this does nothing, so a loss of focus after the edit has ended does not
    // end it twice.
    if (!tree || tree->editing() == 0 || !editor_) return;
    // Copied out first, since handlers run by EndLabelEdit may lead to the editor being closed.
    const std::string text = editor_->text().toStdString();
    guarded("trvConfQuv.EndLabelEdit", [&] { tree->EndLabelEdit(text); });
    // Guarded separately, so the editor is brought into line with the tree even when ending the
    // edit failed.
    guarded("QuvDiagWidget.syncEditor", [&] { syncEditor(); });
}

bool QuvDiagWidget::eventFilter(QObject* watched, QEvent* e)
{
    if (editor_ && watched == editor_) {
        // The key that ends an edit ends there: the line editor leaves Enter to its parent,
        // which would hand it to the tree as a key of its own (and begin the edit again).
        if (e->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return ||
                                              static_cast<QKeyEvent*>(e)->key() == Qt::Key_Enter)) {
            commitEditor();
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            form::Tree* tree = editingTree_;
            guarded("trvConfQuv.CancelLabelEdit", [&] {
                if (tree) tree->CancelLabelEdit();
                syncEditor();
            });
            // Consumed here, so that Escape does not go on to the form as a key of its own.
            return true;
        }
        // Leaving the editor takes the text, as the platform's tree does.
        if (e->type() == QEvent::FocusOut) commitEditor();
    }
    // A loss of focus is passed on after the commit, so the line editor still does its own
    // handling of it.
    return QWidget::eventFilter(watched, e);
}

}  // namespace quv::qt
