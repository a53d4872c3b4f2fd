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
// CloseView exists twice: the slot CloseView() is the host operation, the signal
// CloseView(qint16& ViewType) the event. A handler of the event sets the view the host wants
// by writing the iViewType property (or ViewType itself) before it returns; connect to it with
// QOverload<qint16&>::of(&QuvDiagWidget::CloseView) and Qt::DirectConnection (the default for a
// receiver on the same thread).
//
// No exception leaves the widget: the slots catch the failures the host operations pass on and
// report them with operationFailed instead; event handlers and ticks log theirs (qWarning).
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <memory>
#include <unordered_map>

#include "shell/quvdiagdisplay.h"

class QLineEdit;
class QTimer;

namespace quv::form {
class Element;
class Form;
class Grid;
class Tree;
}  // namespace quv::form

namespace quv::qt {

class FormRenderer;
class IconCache;
class PainterRegistry;
class QtUiLoop;
class RenderContext;
class ViewState;

class QuvDiagWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool GraphState READ GraphState WRITE setGraphState)
    Q_PROPERTY(bool bIsRun READ bIsRun WRITE setbIsRun)
    Q_PROPERTY(bool bErrProt READ bErrProt WRITE setbErrProt)
    Q_PROPERTY(int iRowNr READ iRowNr WRITE setiRowNr)
    Q_PROPERTY(int iColNr READ iColNr WRITE setiColNr)
    Q_PROPERTY(int iVScale READ iVScale WRITE setiVScale)
    Q_PROPERTY(int iHScale READ iHScale WRITE setiHScale)
    Q_PROPERTY(int iViewType READ iViewType WRITE setiViewType)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    // Shows every state by a glyph as well as by its colour (off: the picture as it always was).
    Q_PROPERTY(bool glyphs READ glyphs WRITE setGlyphs NOTIFY glyphsChanged)
    // The class of the latest poll's outcome (quv::PollOutcomeClass as a number).
    Q_PROPERTY(int pollOutcome READ pollOutcome NOTIFY pollOutcomeChanged)
    // Whether the picture is live, and why not (in the control's language; empty while live).
    Q_PROPERTY(bool live READ isLive NOTIFY liveChanged)
    Q_PROPERTY(QString notLiveReason READ notLiveReason NOTIFY liveChanged)

public:
    explicit QuvDiagWidget(QWidget* parent = nullptr);
    // With the services a test or tool chooses (driver, icons, ...).
    explicit QuvDiagWidget(shell::DisplayServices services, QWidget* parent = nullptr);
    ~QuvDiagWidget() override;

    // The control inside; tools and tests reach the model through it.
    shell::QuvDiagDisplay& display() noexcept { return *display_; }
    QtUiLoop& uiLoop() noexcept { return *loop_; }

    bool GraphState() const noexcept { return display_->GraphState(); }
    void setGraphState(bool v) { display_->setGraphState(v); }
    bool bIsRun() const noexcept { return display_->bIsRun(); }
    void setbIsRun(bool v) { display_->setbIsRun(v); }
    bool bErrProt() const noexcept { return display_->bErrProt(); }
    void setbErrProt(bool v) { display_->setbErrProt(v); }
    int iRowNr() const noexcept { return display_->iRowNr(); }
    void setiRowNr(int v) { display_->setiRowNr(static_cast<int16_t>(v)); }
    int iColNr() const noexcept { return display_->iColNr(); }
    void setiColNr(int v) { display_->setiColNr(static_cast<int16_t>(v)); }
    int iVScale() const noexcept { return display_->iVScale(); }
    void setiVScale(int v) { display_->setiVScale(static_cast<int16_t>(v)); }
    int iHScale() const noexcept { return display_->iHScale(); }
    void setiHScale(int v) { display_->setiHScale(static_cast<int16_t>(v)); }
    int iViewType() const noexcept { return display_->iViewType(); }
    void setiViewType(int v);

    // Pixels per 15 twips: 1, 1.5, 2 ... (values at or below 0 are refused).
    double zoom() const noexcept { return zoom_; }
    void setZoom(double z);

    // The state glyphs: a glyph for each tile's display state, brackets round the marked tile,
    // a bar under each active lamp and the same glyphs on the legend.
    bool glyphs() const noexcept { return glyphs_; }
    void setGlyphs(bool on);

    // The control's size, 7800 x 5850 twips, at the zoom.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where an element of the form lies in the widget now (pixels), empty when it is not shown.
    QRect elementRect(const form::Element& e) const;
    // The tooltip for the mouse resting at pos: the whole text of what lies there when it is
    // drawn elided or cut by its element's edge, empty otherwise.
    QString toolTipAt(const QPoint& pos);

public Q_SLOTS:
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

    int pollOutcome() const noexcept { return static_cast<int>(display_->pollOutcome().outcome); }
    bool isLive() const noexcept { return live_; }
    QString notLiveReason() const { return notLiveReason_; }

Q_SIGNALS:
    void ConfView();
    void StateView();
    void ErrView();
    void QuvDiagError();
    // ViewType is the handler's to change; the control reads iViewType afterwards.
    void CloseView(qint16& ViewType);
    // A host operation failed (it passes the failure on): which one, the number, the text.
    void operationFailed(const QString& operation, int number, const QString& description);
    void zoomChanged(double zoom);
    void glyphsChanged(bool on);
    // The class of the poll's outcome changed; reason is its short English text.
    void pollOutcomeChanged(int outcome, const QString& reason);
    // The picture became live or stopped being live, or the reason why it is not changed. The
    // widget judges after every poll and four times a second, so a picture whose polls stopped
    // coming is told too.
    void liveChanged(bool live, const QString& reason);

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
    class Host;

    // The control's form: the one place the widget reaches into the display for it.
    form::Form& model() const;
    void connectForm();
    void judgeLive();
    void connectGrid(form::Grid& g);
    void connectTree(form::Tree& t);
    void elementChanged(const form::Element& e, std::string_view property);
    // Before e leaves the form: its place is repainted and nothing of it or below it is kept.
    void elementGoing(const form::Element& e);
    void invalidate(const QRect& r);
    // With the glyphs on: repaints the tiles whose glyph changed, which a display state
    // without a colour of its own does without any change of the form.
    void repaintChangedGlyphs();
    void flush();
    void syncEditor();
    void commitEditor();
    RenderContext context() const;
    template <class F>
    bool guarded(const char* where, F&& f) noexcept;
    template <class R, class F>
    R hostOp(const char* name, R fallback, F&& f) noexcept;

    std::unique_ptr<QtUiLoop> loop_;
    std::unique_ptr<shell::QuvDiagDisplay> display_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<PainterRegistry> painters_;
    std::unique_ptr<FormRenderer> renderer_;
    std::unique_ptr<IconCache> icons_;
    std::unique_ptr<ViewState> views_;
    double zoom_ = 1.0;
    bool glyphs_ = false;
    // The display state each tile's glyph was last painted for.
    std::unordered_map<const form::Element*, int16_t> glyphShown_;
    bool live_ = false;
    QString notLiveReason_;
    QTimer* liveCheck_ = nullptr;

    // Where each element was last seen (and in which container), so that a change repaints its
    // old place too and a removal finds what lay inside the removed widget.
    struct Seen {
        QRect rect;
        const form::Element* container = nullptr;
    };
    std::unordered_map<const form::Element*, Seen> seen_;
    const form::Element* lastFocus_ = nullptr;
    QRegion dirty_;
    bool flushQueued_ = false;

    // The element a press went to; moves and the release follow it.
    form::Element* grabbed_ = nullptr;
    // The in-place editor of a tree entry being edited.
    form::Tree* editingTree_ = nullptr;
    QPointer<QLineEdit> editor_;
    int32_t editorEntry_ = 0;  // the entry whose text the editor holds
    // Counts unloaded elements, so that input handling can tell whether its target survived.
    uint64_t unloads_ = 0;
};

}  // namespace quv::qt
