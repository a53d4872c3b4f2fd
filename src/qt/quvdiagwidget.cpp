/*
 * Joins the display control and its form model to Qt as a widget: it draws the model, hands it the
 * input and offers the control's properties and operations to a host. Host calls that reach the
 * display run in hostOp, which turns a failure into the operationFailed signal. Mouse and wheel
 * events are turned by the renderer into the element under the pointer and passed to that
 * element's painter, while keys go straight to the model. Both ways end in judgeProperties, since
 * either may change a host property. Whether the picture is live is judged at each tick of the
 * control's poll timer, and by a timer of the widget's own when ticks stay away.
 */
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
#include <cstdlib>

#include "control/displayform.h"
#include "elements/quvdiagnode.h"
#include "form/form.h"
#include "form/keycodes.h"
#include "form/tree.h"
#include "history/firstoutobserver.h"
#include "history/pollfeed.h"
#include "qt/defaultlanguage.h"
#include "qt/elementpainter.h"
#include "qt/formrenderer.h"
#include "qt/keycodes.h"
#include "qt/quvdiagwidget_p.h"
#include "qt/qtuiloop.h"
#include "qt/rendercontext.h"

// Resources of a static library are registered by hand, outside any namespace.
static void initQuvDiagResources() { Q_INIT_RESOURCE(icons); }

namespace quv::qt {

// Runs f as one host operation and returns its result, or fallback when it throws. As it is
// noexcept, a failure reaches the host only as operationFailed, with the operation's name, a
// number and a description. The number stays 0 for anything but a Failure, which alone carries
// one. An operation without a result has its lambda return 0 to fit R.
template <class R, class F>
R QuvDiagWidget::Private::hostOp(const char* name, R fallback, F&& f) noexcept
{
    int number = 0;
    QString description;
    bool failed = false;
    R result = fallback;
    {
        // Lives in a block of its own, so the operation is over before its failure is reported and
        // the properties are judged.
        const Operation running(*this);
        try {
            result = f();
        } catch (const Failure& x) {
            failed = true;
            number = x.number();
            description = QString::fromStdString(x.description());
        } catch (const std::exception& x) {
            failed = true;
            description = QString::fromUtf8(x.what());
        } catch (...) {
            failed = true;
            description = QStringLiteral("unknown failure");
        }
    }
    // Reported outside the handler, so that a host's slot that throws does not meet ours.
    if (failed) {
        // An exception leaving a noexcept function ends the program, so one thrown by a host's
        // slot is caught and logged here.
        try {
            Q_EMIT q->operationFailed(QString::fromLatin1(name), number, description);
        } catch (...) {
            qWarning().noquote() << "QuvDiag: a handler of operationFailed failed";
        }
    }
    // Also after a failure: f may have changed properties before it threw.
    guarded("QuvDiagWidget.judgeProperties", [&] { judgeProperties(); });
    return result;
}

QuvDiagWidget::QuvDiagWidget(QWidget* parent) : QuvDiagWidget(shell::DisplayServices{}, parent) {}

QuvDiagWidget::QuvDiagWidget(shell::DisplayServices services, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Private>(this, std::move(services)))
{
    initQuvDiagResources();
    installFontSubstitutes();
    d->display->setListener(d->listener.get());
    setFocusPolicy(Qt::StrongFocus);
    // Qt then no longer clears the background before a paint, so paintEvent has to cover the whole
    // exposed rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A layout may not stretch the widget: its size is the size hint, which setZoom applies again
    // after a change.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
    d->connectForm();
    // What the properties are before anyone changed them is nothing to tell.
    const shell::QuvDiagDisplay& c = *d->display;
    // Filled by position, so the order here has to match the order of told's fields.
    d->told = {c.GraphState(), c.bIsRun(), c.bErrProt(), c.iRowNr(), c.iColNr(), c.iVScale(), c.iHScale(), c.iViewType()};

    // Heard after the display's own poll, whose outcome it judges. Between polls the check below
    // judges, 250 ms after the last judgement: while the poll ticks every 200 ms it never needs
    // to, so an idle display wakes for its polls only.
    d->display->form().Timer1.tick.connect([this] {
        d->judgeLive();
        d->guarded("QuvDiagWidget.judgeProperties", [&] { d->judgeProperties(); });
        d->repaintChangedGlyphs();
        d->liveCheck->start();
    });
    // The tick handler above restarts this timer, so it has to exist before the event loop
    // delivers a first tick.
    d->liveCheck = new QTimer(this);
    d->liveCheck->setInterval(250);
    connect(d->liveCheck, &QTimer::timeout, this, [this] {
        d->judgeLive();
        d->guarded("QuvDiagWidget.judgeProperties", [&] { d->judgeProperties(); });
    });
    d->liveCheck->start();
    // Gives isLive and notLiveReason an answer before the first tick or check.
    d->judgeLive();
}

QuvDiagWidget::~QuvDiagWidget()
{
    // The editor's filter is this widget, which must not be asked once it is going: the filter
    // goes first, so that the editor's own destruction (its focus leaving) reaches nothing here.
    if (QLineEdit* editor = d->editor.data()) {
        editor->removeEventFilter(this);
        // Cleared before the delete, so that whatever the deletion sets off finds no editor to
        // commit or move.
        d->editor = nullptr;
        delete editor;
    }
    // The control goes first, while everything its last notifications reach is still here; the
    // feed that follows it goes before it.
    d->display->setListener(nullptr);
    d->feed.reset();
    d->display.reset();
}

// The references from these four belong to the widget and end with it; its destructor takes down
// the feed and the display itself.
shell::QuvDiagDisplay& QuvDiagWidget::display() noexcept { return *d->display; }
QtUiLoop& QuvDiagWidget::uiLoop() noexcept { return *d->loop; }
history::PollFeed& QuvDiagWidget::pollFeed() noexcept { return *d->feed; }
history::FirstOutObserver& QuvDiagWidget::firstOutObserver() noexcept { return *d->firstOut; }

// Hands out a copy widened to int, so a list the host keeps does not follow later changes.
QList<int> QuvDiagWidget::firstOut() const
{
    QList<int> nodes;
    for (const int16_t n : d->firstOutNodes) nodes << n;
    return nodes;
}

QRect QuvDiagWidget::elementRect(const form::Element& e) const { return d->renderer->bounds(e, d->context()); }

// --- Host properties ------------------------------------------------------------------------------

bool QuvDiagWidget::GraphState() const noexcept { return d->display->GraphState(); }
bool QuvDiagWidget::bIsRun() const noexcept { return d->display->bIsRun(); }
bool QuvDiagWidget::bErrProt() const noexcept { return d->display->bErrProt(); }
int QuvDiagWidget::iRowNr() const noexcept { return d->display->iRowNr(); }
int QuvDiagWidget::iColNr() const noexcept { return d->display->iColNr(); }
int QuvDiagWidget::iVScale() const noexcept { return d->display->iVScale(); }
int QuvDiagWidget::iHScale() const noexcept { return d->display->iHScale(); }
int QuvDiagWidget::iViewType() const noexcept { return d->display->iViewType(); }

// The setters return nothing, so operationFailed is the host's only word of a value the display
// refused by throwing. The zeros merely give hostOp a result type.
void QuvDiagWidget::setGraphState(bool v) { d->hostOp("GraphState", 0, [&] { d->display->setGraphState(v); return 0; }); }
void QuvDiagWidget::setbIsRun(bool v) { d->hostOp("bIsRun", 0, [&] { d->display->setbIsRun(v); return 0; }); }
void QuvDiagWidget::setbErrProt(bool v) { d->hostOp("bErrProt", 0, [&] { d->display->setbErrProt(v); return 0; }); }

void QuvDiagWidget::setiRowNr(int v)
{
    // The display takes 16 bits here and in the setters below, so only values from -32768 to 32767
    // arrive unchanged.
    d->hostOp("iRowNr", 0, [&] { d->display->setiRowNr(static_cast<int16_t>(v)); return 0; });
}

void QuvDiagWidget::setiColNr(int v)
{
    d->hostOp("iColNr", 0, [&] { d->display->setiColNr(static_cast<int16_t>(v)); return 0; });
}

void QuvDiagWidget::setiVScale(int v)
{
    d->hostOp("iVScale", 0, [&] { d->display->setiVScale(static_cast<int16_t>(v)); return 0; });
}

void QuvDiagWidget::setiHScale(int v)
{
    d->hostOp("iHScale", 0, [&] { d->display->setiHScale(static_cast<int16_t>(v)); return 0; });
}

void QuvDiagWidget::setiViewType(int v)
{
    d->hostOp("iViewType", 0, [&] { d->display->setiViewType(static_cast<int16_t>(v)); return 0; });
}

int QuvDiagWidget::pollOutcome() const noexcept { return static_cast<int>(d->display->pollOutcome().outcome); }
// The outcome of the last judgement, not a fresh one: it may be as old as the time since the last
// tick or check.
bool QuvDiagWidget::isLive() const noexcept { return d->live; }
QString QuvDiagWidget::notLiveReason() const { return d->notLiveReason; }

// --- Host operations -------------------------------------------------------------------------

void QuvDiagWidget::InitQuv(bool SimData)
{
    // Without texts the display would start, draw nothing and tell no one why.
    d->hostOp("InitQuv", 0, [&] { installDefaultLanguage(); return 0; });
    // A separate operation from the one above: when the texts cannot be installed that is
    // reported, and the start is still tried. Both report under the name InitQuv.
    d->hostOp("InitQuv", 0, [&] { d->display->InitQuv(SimData); return 0; });
    // A first start changes no outcome class (none before, none yet), but it starts the clock.
    d->judgeLive();
    d->guarded("QuvDiagWidget.InitQuv", [&] { d->feed->started(); });
}

int QuvDiagWidget::ResetQuv(int ResetData)
{
    // On failure the host gets 0, so operationFailed is what tells it from a 0 the display
    // returned. The display works on a local copy, and whatever it does to that copy does not
    // reach the host.
    return d->hostOp("ResetQuv", 0, [&] {
        auto resetData = static_cast<int16_t>(ResetData);
        return static_cast<int>(d->display->ResetQuv(resetData));
    });
}

QString QuvDiagWidget::QuvGetDBString(const QString& KeyStr)
{
    // Text crosses to the display as UTF-8 and comes back the same way. A failed lookup gives a
    // null string.
    return d->hostOp("QuvGetDBString", QString(), [&] { return QString::fromStdString(d->display->QuvGetDBString(KeyStr.toStdString())); });
}

// False stands both for the display's own refusal and for a failure; only a failure also sends
// operationFailed. SetNodeConfig and EditNode answer in the same way.
bool QuvDiagWidget::SetCircuit() { return d->hostOp("SetCircuit", false, [&] { return d->display->SetCircuit(); }); }

bool QuvDiagWidget::SetNodeConfig(int NodeNr)
{
    return d->hostOp("SetNodeConfig", false, [&] { return d->display->SetNodeConfig(static_cast<int16_t>(NodeNr)); });
}

void QuvDiagWidget::SetNext() { d->hostOp("SetNext", 0, [&] { d->display->SetNext(); return 0; }); }
void QuvDiagWidget::SetPrevious() { d->hostOp("SetPrevious", 0, [&] { d->display->SetPrevious(); return 0; }); }
void QuvDiagWidget::SetTop() { d->hostOp("SetTop", 0, [&] { d->display->SetTop(); return 0; }); }
void QuvDiagWidget::SetBottom() { d->hostOp("SetBottom", 0, [&] { d->display->SetBottom(); return 0; }); }
void QuvDiagWidget::Zoom() { d->hostOp("Zoom", 0, [&] { d->display->Zoom(); return 0; }); }
void QuvDiagWidget::UnZoom() { d->hostOp("UnZoom", 0, [&] { d->display->UnZoom(); return 0; }); }
void QuvDiagWidget::ShowConf() { d->hostOp("ShowConf", 0, [&] { d->display->ShowConf(); return 0; }); }

QString QuvDiagWidget::ShowConf(const QString& SelectGrid)
{
    // The text goes in and out: the display may rewrite s, and the host gets what s holds
    // afterwards. On failure the host gets its own text back.
    return d->hostOp("ShowConf", SelectGrid, [&] {
        std::string s = SelectGrid.toStdString();
        d->display->ShowConf(s);
        return QString::fromStdString(s);
    });
}

void QuvDiagWidget::ShowState() { d->hostOp("ShowState", 0, [&] { d->display->ShowState(); return 0; }); }
void QuvDiagWidget::ShowErr() { d->hostOp("ShowErr", 0, [&] { d->display->ShowErr(); return 0; }); }
void QuvDiagWidget::SaveConf() { d->hostOp("SaveConf", 0, [&] { d->display->SaveConf(); return 0; }); }

void QuvDiagWidget::ChangeNode(int iChange)
{
    d->hostOp("ChangeNode", 0, [&] {
        auto change = static_cast<int16_t>(iChange);
        d->display->ChangeNode(change);
        return 0;
    });
}

bool QuvDiagWidget::EditNode() { return d->hostOp("EditNode", false, [&] { return d->display->EditNode(); }); }
void QuvDiagWidget::CloseView()
{
    d->hostOp("CloseView", 0, [&] { d->display->CloseView(); return 0; });
    // Back in the circuit view the control read once more: the observers hear that read.
    d->guarded("QuvDiagWidget.CloseView", [&] { d->feed->viewClosed(); });
}

void QuvDiagWidget::acknowledgeFirstOut()
{
    // This reaches the observer and not the display, so it goes without hostOp's report to the
    // host and its judging of the properties.
    d->guarded("QuvDiagWidget.acknowledgeFirstOut", [&] { d->firstOut->acknowledge(); });
}

// --- Size, zoom and the looks -------------------------------------------------------------------

double QuvDiagWidget::zoom() const noexcept { return d->zoom; }

void QuvDiagWidget::setZoom(double z)
{
    // Written as a negation so that NaN is refused too, along with zero and negative values; z <=
    // 0 would let NaN through. An unchanged zoom stops here as well and sends no signal.
    if (!(z > 0) || z == d->zoom) return;
    d->zoom = z;
    // These are the rectangles of the last paint in pixels of the old zoom; the repaint asked for
    // below records new ones.
    d->seen.clear();
    // Tells a layout that the hint has changed, while the resize below serves a widget that stands
    // in none.
    updateGeometry();
    resize(sizeHint());
    update();
    d->guarded("QuvDiagWidget.setZoom", [&] { d->syncEditor(); });
    Q_EMIT zoomChanged(z);
}

bool QuvDiagWidget::glyphs() const noexcept { return d->glyphs; }

void QuvDiagWidget::setGlyphs(bool on)
{
    if (on == d->glyphs) return;
    d->glyphs = on;
    // Notes which error state each glyph was drawn with, which holds only for the look before the
    // switch; paintEvent fills it again while glyphs are on.
    d->glyphShown.clear();
    update();
    Q_EMIT glyphsChanged(on);
}

bool QuvDiagWidget::staleLook() const noexcept { return d->staleLook; }

void QuvDiagWidget::setStaleLook(bool on)
{
    if (on == d->staleLook) return;
    d->staleLook = on;
    // While the tiles are not stale the setting changes nothing on screen, so there is nothing to
    // repaint.
    if (d->stale) d->repaintTiles();
    Q_EMIT staleLookChanged(on);
}

QSize QuvDiagWidget::sizeHint() const
{
    const RenderContext ctx = d->context();
    return QSize(ctx.px(control::DisplayForm::designWidth), ctx.px(control::DisplayForm::designHeight));
}

// --- Painting ---------------------------------------------------------------------------------

void QuvDiagWidget::paintEvent(QPaintEvent* e)
{
    d->guarded("QuvDiagWidget.paintEvent", [&] {
        QPainter p(this);
        // Needed because of WA_OpaquePaintEvent: without it, pixels that no element covers would
        // keep whatever was there before.
        p.fillRect(e->rect(), palette().window());
        const RenderContext ctx = d->context();
        d->renderer->paint(p, d->model(), ctx, e->rect(), [this](const form::Element& el, const QRect& r) {
            // The renderer calls this for the elements it paints. It records what is on the screen
            // now: where the element was drawn and under which parent, and for a node, while
            // glyphs are on, the error state drawn.
            d->seen[&el] = {r, el.parent()};
            if (d->glyphs)
                if (const auto* n = dynamic_cast<const elements::QuvDiagNode*>(&el)) d->glyphShown[&el] = n->iIsError;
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
// The model's handlers may change host properties (a key that opens a view): each input is
// judged once it was handled, as a host operation is.

void QuvDiagWidget::keyPressEvent(QKeyEvent* e)
{
    const int16_t code = keyCodeOf(*e);
    // Code 0 is a key the model does not know. The base class leaves such an event unaccepted, so
    // Qt can offer it to the parent widget.
    if (code == 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    // The model's one entry point: the control's preview, the focused widget's handlers, then
    // the grid's and the tree's own keys.
    d->guarded("QuvDiagWidget.keyPressEvent", [&] { d->model().pressKey(code, shiftOf(*e)); });
    // Has a guard of its own, so that a handler that fails above does not keep the properties from
    // being judged.
    d->guarded("QuvDiagWidget.judgeProperties", [&] { d->judgeProperties(); });
}

bool QuvDiagWidget::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab arrive here: they are keys of the model, which holds the tab order.
    d->guarded("QuvDiagWidget.focusNextPrevChild", [&] { d->model().pressKey(form::key::Tab, next ? 0 : form::key::ShiftMask); });
    // True tells Qt that the focus move is dealt with. On false Qt would look for another widget,
    // and Tab would leave the control.
    return true;
}

QString QuvDiagWidget::toolTipAt(const QPoint& pos)
{
    QString text;
    d->guarded("QuvDiagWidget.toolTipAt", [&] {
        const RenderContext ctx = d->context();
        // With nothing under pos the text stays empty, which event takes as no tooltip.
        if (const form::Element* target = d->renderer->hit(d->model(), pos, ctx))
            text = d->renderer->painterOf(*target)->toolTip(*target, pos, d->renderer->placement(*target, ctx), ctx);
    });
    return text;
}

bool QuvDiagWidget::event(QEvent* e)
{
    if (e->type() != QEvent::ToolTip) return QWidget::event(e);
    auto* help = static_cast<QHelpEvent*>(e);
    const QString text = toolTipAt(help->pos());
    // Nothing to say here: a tooltip still up from another place is taken down, and the ignored
    // event may go on to the parent.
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
    setFocus(Qt::MouseFocusReason);
    d->guarded("QuvDiagWidget.mousePressEvent", [&] {
        const RenderContext ctx = d->context();
        form::Element* target = d->renderer->hit(d->model(), e->position().toPoint(), ctx);
        if (!target) return;
        const ElementPainter* painter = d->renderer->painterOf(*target);
        const Placement at = d->renderer->placement(*target, ctx);
        // Taken before the press so that the two counts can be compared after it. Only when they
        // are equal may target be touched again, since an unloaded element would leave the pointer
        // dangling.
        const uint64_t unloads = d->unloads;
        // A handler the press ran may have unloaded elements; then hold on to none.
        if (painter->press(d->model(), *target, {e->position().toPoint(), e->button() == Qt::LeftButton}, at, ctx) &&
            unloads == d->unloads) {
            // From now until the button is released, moves go to this element even when the
            // pointer has left it, which lets a thumb be dragged from outside its bar.
            d->grabbed = target;
            d->invalidate(d->renderer->bounds(*target, d->context()));
        }
    });
    d->guarded("QuvDiagWidget.judgeProperties", [&] { d->judgeProperties(); });
}

void QuvDiagWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (!d->grabbed) return;
    d->guarded("QuvDiagWidget.mouseMoveEvent", [&] {
        const RenderContext ctx = d->context();
        d->renderer->painterOf(*d->grabbed)->move(d->model(), *d->grabbed, {e->position().toPoint(), true}, d->renderer->placement(*d->grabbed, ctx), ctx);
        // Asked again because a handler run by the move may have let go of the grab.
        if (d->grabbed) d->invalidate(d->renderer->bounds(*d->grabbed, ctx));
    });
}

void QuvDiagWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (!d->grabbed) return;
    form::Element* target = d->grabbed;
    // Let go before the painter runs, so that events or a failure during the release find no grab
    // left behind.
    d->grabbed = nullptr;
    d->guarded("QuvDiagWidget.mouseReleaseEvent", [&] {
        const RenderContext ctx = d->context();
        const QRect before = d->renderer->bounds(*target, ctx);
        // Marked for repaint before the release, with bounds taken beforehand: a handler the
        // release runs may unload the element, and nothing touches target after it.
        d->invalidate(before);
        d->renderer->painterOf(*target)->release(d->model(), *target, {e->position().toPoint(), true}, d->renderer->placement(*target, ctx), ctx);
    });
    d->guarded("QuvDiagWidget.judgeProperties", [&] { d->judgeProperties(); });
}

void QuvDiagWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    d->guarded("QuvDiagWidget.mouseDoubleClickEvent", [&] {
        const RenderContext ctx = d->context();
        form::Element* target = d->renderer->hit(d->model(), e->position().toPoint(), ctx);
        if (!target) return;
        // Qt sends the second press of a double click here and not to mousePressEvent, and the
        // base class, which would pass it on as a press, is not called. The painter so hears one
        // press and one double click.
        d->renderer->painterOf(*target)->doubleClick(d->model(), *target, {e->position().toPoint(), e->button() == Qt::LeftButton},
                                                     d->renderer->placement(*target, ctx), ctx);
    });
    d->guarded("QuvDiagWidget.judgeProperties", [&] { d->judgeProperties(); });
}

void QuvDiagWidget::wheelEvent(QWheelEvent* e)
{
    e->accept();
    d->guarded("QuvDiagWidget.wheelEvent", [&] {
        const RenderContext ctx = d->context();
        form::Element* target = d->renderer->hit(d->model(), e->position().toPoint(), ctx);
        // Sideways when Shift is held or the movement is mainly sideways. With Shift the delta may
        // still come as a vertical one, so the line below takes y when x is 0.
        const bool horizontal = (e->modifiers() & Qt::ShiftModifier) || std::abs(e->angleDelta().x()) > std::abs(e->angleDelta().y());
        const int delta = horizontal && e->angleDelta().x() != 0 ? e->angleDelta().x() : e->angleDelta().y();
        // Qt counts 120 for one notch of a common wheel. Smaller movements, as touchpads send
        // them, count as one step in their direction: 240 gives 2, 40 gives 1 and -40 gives -1.
        const int steps = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : delta < 0 ? -1 : 0);
        if (steps == 0) return;
        // Climbs from the element under the pointer to its parents and stops at the first that
        // takes the wheel. At each level the element itself is asked first, then the first shown
        // scroll bar among its children that runs in the wheel's direction. With nothing under the
        // pointer the loop does not run.
        for (form::Element* x = target; x; x = x->parent()) {
            if (d->renderer->painterOf(*x)->wheel(d->model(), *x, steps, d->renderer->placement(*x, ctx), ctx)) {
                d->invalidate(d->renderer->bounds(*x, ctx));
                return;
            }
            // Over a container, the wheel turns the container's own scroll bar.
            for (form::Element* c : x->children()) {
                const std::string_view kind = c->kind();
                if (kind == (horizontal ? "HScrollBar" : "VScrollBar") && c->isShown()) {
                    d->renderer->painterOf(*c)->wheel(d->model(), *c, steps, d->renderer->placement(*c, ctx), ctx);
                    return;
                }
            }
        }
    });
    d->guarded("QuvDiagWidget.judgeProperties", [&] { d->judgeProperties(); });
}

bool QuvDiagWidget::eventFilter(QObject* watched, QEvent* e)
{
    if (d->editor && watched == d->editor) {
        // The key that ends an edit ends there: the line editor leaves Enter to its parent,
        // which would hand it to the tree as a key of its own (and begin the edit again).
        if (e->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return ||
                                              static_cast<QKeyEvent*>(e)->key() == Qt::Key_Enter)) {
            d->commitEditor();
            // True keeps the event from the editor, and so from being passed on by it.
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            form::Tree* tree = d->editingTree;
            d->guarded("trvConfQuv.CancelLabelEdit", [&] {
                // The model gives up the edit first; syncEditor then brings the line editor into
                // line with it. Committing instead would take the text the user wants to drop.
                if (tree) tree->CancelLabelEdit();
                d->syncEditor();
            });
            return true;
        }
        // Leaving the editor takes the text, as the platform's tree does.
        if (e->type() == QEvent::FocusOut) d->commitEditor();
    }
    // A FocusOut reaches this line too after its commit: it is not swallowed, since the line
    // editor has to handle the loss of focus itself.
    return QWidget::eventFilter(watched, e);
}

}  // namespace quv::qt
