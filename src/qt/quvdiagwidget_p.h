#pragma once
// The inside of QuvDiagWidget: the control and its loop, the renderer and what it keeps of its
// own, the bookkeeping that turns the form's notifications into repaints, the in-place editor,
// and the values the property notifications were last sent for. The widget's own files include
// this; hosts include quvdiagwidget.h only.
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QtDebug>
#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qt/quvdiagwidget.h"
#include "support/failure.h"

class QLineEdit;
class QTimer;

namespace quv::control {
class DisplayListener;
}
namespace quv::history {
class FirstOutObserver;
class PollFeed;
}
namespace quv::form {
class Form;
class Grid;
class Tree;
}  // namespace quv::form

namespace quv::qt {

class FormRenderer;
class IconCache;
class PainterRegistry;
class RenderContext;
class ViewState;

class QuvDiagWidget::Private {
public:
    Private(QuvDiagWidget* q, shell::DisplayServices services);
    ~Private();

    // The control's form: the one place the widget reaches into the display for it.
    form::Form& model() const;
    RenderContext context() const;

    // --- Repainting (quvdiagwidget_p.cpp) ------------------------------------------------------

    void connectForm();
    void connectGrid(form::Grid& g);
    void connectTree(form::Tree& t);
    void elementChanged(const form::Element& e, std::string_view property);
    // Before e leaves the form: its place is repainted and nothing of it or below it is kept.
    void elementGoing(const form::Element& e);
    void invalidate(const QRect& r);
    // With the glyphs on: repaints the tiles whose glyph changed, which a display state
    // without a colour of its own does without any change of the form.
    void repaintChangedGlyphs();
    // Every node tile in sight: what the stale look changes.
    void repaintTiles();
    // The first-out changed: the tiles whose mark comes or goes and the state view's line are
    // repainted, and the host is told.
    void firstOutChanged();
    // Where the state view's first-out line is drawn (in sight or not).
    void repaintFirstOutLine();
    // The state view's line for the first-out now, in the control's language; empty for none.
    QString firstOutText() const;
    void flush();

    // --- The in-place editor of a tree entry ----------------------------------------------------

    void syncEditor();
    void commitEditor();

    // --- What the host is told -------------------------------------------------------------------

    // Liveness from the shell's judgement; the tiles are repainted when the stale look changes.
    void judgeLive();
    // The NOTIFY signals of the host properties whose value changed since they were last told;
    // nothing while a host operation runs (it is judged when the outermost one returns).
    void judgeProperties();

    // Runs f, logging what it throws (qWarning) with where; true when nothing was thrown.
    template <class F>
    bool guarded(const char* where, F&& f) noexcept;
    // Runs the host operation name as an Operation: its result, or fallback after a failure,
    // which operationFailed reports once the operation is over; then judges the properties.
    template <class R, class F>
    R hostOp(const char* name, R fallback, F&& f) noexcept;

    // A host operation or setter: nothing is told while it runs, its properties are judged when
    // the outermost one returns.
    struct Operation {
        explicit Operation(Private& d) : d_(d) { ++d_.operations; }
        ~Operation() { --d_.operations; }
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        Private& d_;
    };

    // The control's events as the widget's signals.
    class Listener;

    QuvDiagWidget* const q;
    std::unique_ptr<QtUiLoop> loop;
    std::unique_ptr<shell::QuvDiagDisplay> display;
    std::unique_ptr<control::DisplayListener> listener;
    // The moments of the display's polls, for the widget's first-out and the host's observers;
    // it goes before the display.
    std::unique_ptr<history::PollFeed> feed;
    std::unique_ptr<history::FirstOutObserver> firstOut;
    // The first-out as drawn: its nodes and the state view's line.
    std::vector<int16_t> firstOutNodes;
    QString firstOutLine;
    std::unique_ptr<PainterRegistry> painters;
    std::unique_ptr<FormRenderer> renderer;
    std::unique_ptr<IconCache> icons;
    std::unique_ptr<ViewState> views;
    double zoom = 1.0;
    bool glyphs = false;
    bool staleLook = true;
    // The display state each tile's glyph was last painted for.
    std::unordered_map<const form::Element*, int16_t> glyphShown;

    bool live = false;
    QString notLiveReason;
    // Whether the tiles show a picture that is not live (the stale look draws them so).
    bool stale = false;
    QTimer* liveCheck = nullptr;

    // The host properties as they were last told.
    struct Told {
        bool GraphState = false;
        bool bIsRun = false;
        bool bErrProt = false;
        int iRowNr = 0;
        int iColNr = 0;
        int iVScale = 0;
        int iHScale = 0;
        int iViewType = 0;
    };
    Told told;
    int operations = 0;  // host operations running (nested ones count too)

    // Where each element was last seen (and in which container), so that a change repaints its
    // old place too and a removal finds what lay inside the removed widget.
    struct Seen {
        QRect rect;
        const form::Element* container = nullptr;
    };
    std::unordered_map<const form::Element*, Seen> seen;
    const form::Element* lastFocus = nullptr;
    QRegion dirty;
    bool flushQueued = false;

    // The element a press went to; moves and the release follow it.
    form::Element* grabbed = nullptr;
    // The in-place editor of a tree entry being edited.
    form::Tree* editingTree = nullptr;
    QPointer<QLineEdit> editor;
    int32_t editorEntry = 0;  // the entry whose text the editor holds
    // Counts unloaded elements, so that input handling can tell whether its target survived.
    uint64_t unloads = 0;
};

template <class F>
bool QuvDiagWidget::Private::guarded(const char* where, F&& f) noexcept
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

}  // namespace quv::qt
