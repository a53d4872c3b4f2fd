#pragma once
// QuvDiagWidget: the diagnosis display as a Qt widget. It owns one QuvDiagDisplay (on a
// QtUiLoop), draws its form and feeds the user's keys, clicks, drags and wheel turns back into
// the model's handlers. The model stays the one truth: every frame is painted from it, and the
// widget repaints only where the form reported a change, once per turn of the event loop.
//
// The host operations are slots, the control's events are signals (direct connections: a
// handler runs before the control continues), the host properties are Q_PROPERTYs. Nothing
// happens before InitQuv, so the widget can be placed in forms made with Qt Designer.
//
// Every property has a NOTIFY signal, emitted exactly when its value changed, whoever changed
// it: the host through a setter, or the control itself (bIsRun after a halt, iViewType after a
// view opened or closed, iRowNr and iColNr after a layout). The widget judges after every host
// operation and setter, after every poll, after the user's input and, while no poll comes, four
// times a second (what a tool changed through display() directly). Within a host operation nothing is told: a value
// the operation passes through (iViewType -1 while a view is built) is never announced, and a
// handler of the control's events that sets a property is told once the operation returns.
//
// CloseView exists twice: the slot CloseView() is the host operation, the signal
// CloseView(qint16& ViewType) the event. A handler of the event sets the view the host wants
// by writing the iViewType property (or ViewType itself) before it returns; connect to it with
// QOverload<qint16&>::of(&QuvDiagWidget::CloseView) and Qt::DirectConnection (the default for a
// receiver on the same thread).
//
// No exception leaves the widget: the slots catch the failures the host operations pass on and
// report them with operationFailed instead; event handlers and ticks log theirs (qWarning).
//
// The widget keeps the display's first-out (history/firstout.h): each start (the InitQuv slot)
// takes the baseline, each changed read is judged, acknowledgeFirstOut() arms it again. The
// first-out tiles carry a mark and the state view a line that names them (both drawn only;
// painters/firstoutpainter.h). The feed of the display's polls (pollFeed) is the widget's: a
// host subscribes its own observers of the polls there, after the first-out, and hears the
// starts and view closings made through the slots.
//
// The widget's state lives behind a private implementation (quvdiagwidget_p.h), so that the
// class keeps its layout in the shared library whatever the widget keeps.
#include <QList>
#include <QWidget>
#include <memory>

#include "shell/quvdiagdisplay.h"

namespace quv::form {
class Element;
}
namespace quv::history {
class FirstOutObserver;
class PollFeed;
}

namespace quv::qt {

class QtUiLoop;

class QuvDiagWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool GraphState READ GraphState WRITE setGraphState NOTIFY GraphStateChanged)
    Q_PROPERTY(bool bIsRun READ bIsRun WRITE setbIsRun NOTIFY bIsRunChanged)
    Q_PROPERTY(bool bErrProt READ bErrProt WRITE setbErrProt NOTIFY bErrProtChanged)
    Q_PROPERTY(int iRowNr READ iRowNr WRITE setiRowNr NOTIFY iRowNrChanged)
    Q_PROPERTY(int iColNr READ iColNr WRITE setiColNr NOTIFY iColNrChanged)
    Q_PROPERTY(int iVScale READ iVScale WRITE setiVScale NOTIFY iVScaleChanged)
    Q_PROPERTY(int iHScale READ iHScale WRITE setiHScale NOTIFY iHScaleChanged)
    Q_PROPERTY(int iViewType READ iViewType WRITE setiViewType NOTIFY iViewTypeChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    // Shows every state by a glyph as well as by its colour (off: by its colour alone).
    Q_PROPERTY(bool glyphs READ glyphs WRITE setGlyphs NOTIFY glyphsChanged)
    // While the picture is not live, the node tiles are drawn greyed and hatched (on by default).
    Q_PROPERTY(bool staleLook READ staleLook WRITE setStaleLook NOTIFY staleLookChanged)
    // The class of the latest poll's outcome (quv::PollOutcomeClass as a number).
    Q_PROPERTY(int pollOutcome READ pollOutcome NOTIFY pollOutcomeChanged)
    // Whether the picture is live, and why not (in the control's language; empty while live).
    Q_PROPERTY(bool live READ isLive NOTIFY liveChanged)
    Q_PROPERTY(QString notLiveReason READ notLiveReason NOTIFY liveChanged)
    // The first-out nodes, ascending (node numbers as the tiles show them); empty when none.
    Q_PROPERTY(QList<int> firstOut READ firstOut NOTIFY firstOutChanged)

public:
    explicit QuvDiagWidget(QWidget* parent = nullptr);
    // With the services a test or tool chooses (driver, icons, ...).
    explicit QuvDiagWidget(shell::DisplayServices services, QWidget* parent = nullptr);
    ~QuvDiagWidget() override;

    // The control inside; tools and tests reach the model through it.
    shell::QuvDiagDisplay& display() noexcept;
    QtUiLoop& uiLoop() noexcept;
    // The moments of the display's polls: the InitQuv and CloseView slots tell it theirs. A
    // host's observers subscribe here; a tool that starts or closes views through display()
    // tells the feed itself.
    history::PollFeed& pollFeed() noexcept;
    // The first-out the widget draws, for a host's observers that follow it (the history, a
    // publisher) and for tools; acknowledging it here is acknowledging it in the widget.
    history::FirstOutObserver& firstOutObserver() noexcept;
    QList<int> firstOut() const;

    bool GraphState() const noexcept;
    void setGraphState(bool v);
    bool bIsRun() const noexcept;
    void setbIsRun(bool v);
    bool bErrProt() const noexcept;
    void setbErrProt(bool v);
    int iRowNr() const noexcept;
    void setiRowNr(int v);
    int iColNr() const noexcept;
    void setiColNr(int v);
    int iVScale() const noexcept;
    void setiVScale(int v);
    int iHScale() const noexcept;
    void setiHScale(int v);
    int iViewType() const noexcept;
    void setiViewType(int v);

    // Pixels per 15 twips: 1, 1.5, 2 ... (values at or below 0 are refused).
    double zoom() const noexcept;
    void setZoom(double z);

    // The state glyphs: a glyph for each tile's display state, brackets round the marked tile,
    // a bar under each active lamp and the same glyphs on the legend.
    bool glyphs() const noexcept;
    void setGlyphs(bool on);

    // The stale look of a picture that is not live: every node tile greyed and hatched over its
    // last state, which stays readable beneath. Off, the tiles keep their state colours while
    // not live (the host then tells the operator itself, from live and notLiveReason).
    bool staleLook() const noexcept;
    void setStaleLook(bool on);

    // The control's size, 7800 x 5850 twips, at the zoom.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where an element of the form lies in the widget now (pixels), empty when it is not shown.
    QRect elementRect(const form::Element& e) const;
    // The tooltip for the mouse resting at pos: the whole text of what lies there when it is
    // drawn elided or cut by its element's edge, empty otherwise.
    QString toolTipAt(const QPoint& pos);

public Q_SLOTS:
    // Without a language installed (quv::setLanguageLibrary), the installation's default one is
    // installed first (the platform settings' Language and Catalogues); when that fails too,
    // operationFailed("InitQuv", ...) tells why, and so does standard error.
    void InitQuv(bool SimData);
    // The result is the driver's node count after the reset, or the negated failure number.
    int ResetQuv(int ResetData = 0);
    QString QuvGetDBString(const QString& KeyStr);
    bool SetCircuit();
    bool SetNodeConfig(int NodeNr);
    void SetNext();
    void SetPrevious();
    void SetTop();
    void SetBottom();
    void Zoom();
    void UnZoom();
    void ShowConf();
    // SelectGrid is in/out: the result is the value the control left in it.
    QString ShowConf(const QString& SelectGrid);
    void ShowState();
    void ShowErr();
    void SaveConf();
    void ChangeNode(int iChange);
    bool EditNode();
    void CloseView();
    // The operator acknowledged the first-out: the mark goes, and the next drop counts anew.
    void acknowledgeFirstOut();

    int pollOutcome() const noexcept;
    bool isLive() const noexcept;
    QString notLiveReason() const;

Q_SIGNALS:
    void ConfView();
    void StateView();
    void ErrView();
    void QuvDiagError();
    // ViewType is the handler's to change; the control reads iViewType afterwards.
    void CloseView(qint16& ViewType);
    // A host operation failed (it passes the failure on): which one, the number, the text.
    void operationFailed(const QString& operation, int number, const QString& description);

    // The properties' changes, each with the new value.
    void GraphStateChanged(bool GraphState);
    void bIsRunChanged(bool bIsRun);
    void bErrProtChanged(bool bErrProt);
    void iRowNrChanged(int iRowNr);
    void iColNrChanged(int iColNr);
    void iVScaleChanged(int iVScale);
    void iHScaleChanged(int iHScale);
    void iViewTypeChanged(int iViewType);
    void zoomChanged(double zoom);
    void glyphsChanged(bool on);
    void staleLookChanged(bool on);
    // The class of the poll's outcome changed; reason is its short English text.
    void pollOutcomeChanged(int outcome, const QString& reason);
    // The picture became live or stopped being live, or the reason why it is not changed. The
    // widget judges after every poll and, while no poll comes, four times a second, so a picture
    // whose polls stopped coming is told too.
    void liveChanged(bool live, const QString& reason);
    // The first-out nodes changed (a read fixed or cleared them, an acknowledge, a start).
    void firstOutChanged(const QList<int>& nodes);

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    // Tooltips: the whole text of what lies under the mouse when it is drawn elided.
    bool event(QEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    class Private;
    std::unique_ptr<Private> const d;
};

}  // namespace quv::qt
