// The host's side of the widget: a default-constructed widget that does nothing before InitQuv,
// the host properties as Qt properties, the control's events as signals (CloseView with the view
// type by reference), and failures of host operations as operationFailed instead of exceptions.
#include <QMetaProperty>
#include <QSignalSpy>
#include <memory>
#include <vector>

#include "common/quvtest.h"
#include "platform/platform.h"
#include "qt/widget_fixture.h"
#include "support/failure.h"

namespace quv::test {
namespace {

TEST(HostInterfaceTest, DefaultConstructedWidgetWaitsForInitQuv)
{
    TempInstallation install;
    qt::QuvDiagWidget w;
    EXPECT_EQ(w.display().circuit(), nullptr);
    EXPECT_FALSE(w.bIsRun());
    EXPECT_FALSE(w.display().form().Timer1.Enabled());
    EXPECT_EQ(w.sizeHint(), QSize(520, 390));
}

using HostTest = WidgetTest;

TEST_F(HostTest, HostPropertiesAreQtProperties)
{
    struct Case {
        const char* name;
        QVariant value;
    };
    for (const Case& c : {Case{"GraphState", true}, Case{"bIsRun", true}, Case{"bErrProt", true}, Case{"iRowNr", 3}, Case{"iColNr", 4},
                          Case{"iVScale", 5}, Case{"iHScale", 6}, Case{"iViewType", 2}, Case{"zoom", 1.5}}) {
        ASSERT_TRUE(widget.setProperty(c.name, c.value)) << c.name;
        EXPECT_EQ(widget.property(c.name), c.value) << c.name;
    }
    EXPECT_EQ(widget.display().iViewType(), 2);
    EXPECT_EQ(widget.display().iColNr(), 4);
    EXPECT_TRUE(widget.display().GraphState());
}

TEST_F(HostTest, EventsArriveAsSignalsAndCloseViewTakesTheHostsViewType)
{
    QSignalSpy conf(&widget, &qt::QuvDiagWidget::ConfView);
    QSignalSpy state(&widget, &qt::QuvDiagWidget::StateView);
    QSignalSpy err(&widget, &qt::QuvDiagWidget::ErrView);
    QSignalSpy error(&widget, &qt::QuvDiagWidget::QuvDiagError);
    control::DisplayContext& ctx = widget.display().context();
    ctx.raiseConfView();
    ctx.raiseStateView();
    ctx.raiseErrView();
    ctx.raiseQuvDiagError();
    EXPECT_EQ(conf.count(), 1);
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(err.count(), 1);
    EXPECT_EQ(error.count(), 1);

    widget.setiViewType(2);
    std::vector<int> seen;
    QObject::connect(&widget, QOverload<qint16&>::of(&qt::QuvDiagWidget::CloseView), &widget, [&](qint16& viewType) {
        seen.push_back(viewType);
        viewType = 99;
        widget.setiViewType(3);
    });
    widget.CloseView();
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_EQ(widget.iViewType(), 3);
    // The detail panel went back below the visible area.
    EXPECT_EQ(form.Picture2.Top(), control::DisplayForm::designWidth);
}

TEST_F(HostTest, FailuresOfHostOperationsBecomeASignal)
{
    QSignalSpy failed(&widget, &qt::QuvDiagWidget::operationFailed);
    // Before InitQuv there is no model: these pass the failure on.
    widget.SetPrevious();
    widget.ShowState();
    ASSERT_EQ(failed.count(), 2);
    EXPECT_EQ(failed[0][0].toString(), "SetPrevious");
    EXPECT_EQ(failed[0][1].toInt(), errObjectNotSet);
    EXPECT_FALSE(failed[0][2].toString().isEmpty());
    EXPECT_EQ(failed[1][0].toString(), "ShowState");
    // Operations that do not pass failures on report nothing.
    widget.SetNext();
    widget.ShowErr();
    EXPECT_EQ(failed.count(), 2);
}

}  // namespace
}  // namespace quv::test

namespace quv::test {
namespace {

// The values a property's NOTIFY signal carried, in order.
class Told {
public:
    Told(QObject& o, const char* property)
    {
        const QMetaObject* m = o.metaObject();
        const QMetaProperty p = m->property(m->indexOfProperty(property));
        if (p.hasNotifySignal()) spy_ = std::make_unique<QSignalSpy>(&o, p.notifySignal());
    }
    bool notifies() const { return spy_ != nullptr; }
    std::vector<QVariant> values() const
    {
        std::vector<QVariant> v;
        if (spy_)
            for (const QList<QVariant>& args : *spy_) v.push_back(args.value(0));
        return v;
    }

private:
    std::unique_ptr<QSignalSpy> spy_;
};

TEST_F(HostTest, EveryPropertyASetterWritesTellsItsChangeOnceWithTheNewValue)
{
    struct Case {
        const char* name;
        QVariant value;
    };
    for (const Case& c : {Case{"GraphState", true}, Case{"bIsRun", true}, Case{"bErrProt", true}, Case{"iRowNr", 3}, Case{"iColNr", 4},
                          Case{"iVScale", 5}, Case{"iHScale", 6}, Case{"iViewType", 2}, Case{"zoom", 1.5}, Case{"glyphs", true},
                          Case{"staleLook", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(widget.property(c.name), c.value) << "the case must be a change";
        Told told(widget, c.name);
        ASSERT_TRUE(told.notifies());
        ASSERT_TRUE(widget.setProperty(c.name, c.value));
        ASSERT_TRUE(widget.setProperty(c.name, c.value));  // the same value again: nothing to tell
        EXPECT_EQ(told.values(), std::vector<QVariant>{c.value});
    }
}

TEST_F(HostTest, ChangesMadeThroughTheControlAreToldByTheNextJudgement)
{
    Told running(widget, "bIsRun");
    Told rows(widget, "iRowNr");
    widget.display().setbIsRun(true);
    widget.display().setiRowNr(2);
    widget.display().setbIsRun(false);
    EXPECT_TRUE(running.values().empty()) << "nothing is told before the widget judges";
    // Four times a second the widget looks: the net change is told, bIsRun went and came back.
    QSignalSpy judged(&widget, &qt::QuvDiagWidget::iRowNrChanged);
    ASSERT_TRUE(judged.wait(2000));
    EXPECT_TRUE(running.values().empty());
    EXPECT_EQ(rows.values(), std::vector<QVariant>{2});
}

using HostCircuitTest = CircuitTest;

TEST_F(HostCircuitTest, TheControlsOwnChangesAreToldOnceItsOperationIsOver)
{
    Told rows(widget, "iRowNr");
    Told columns(widget, "iColNr");
    Told running(widget, "bIsRun");
    Told views(widget, "iViewType");
    Told protocol(widget, "bErrProt");
    start(7);
    // The compact layout of seven nodes: three rows of three; the start set the display running.
    EXPECT_EQ(rows.values(), std::vector<QVariant>{3});
    EXPECT_EQ(columns.values(), std::vector<QVariant>{3});
    EXPECT_EQ(running.values(), std::vector<QVariant>{true});
    ASSERT_TRUE(views.values().empty());

    // While ShowState builds the view, iViewType passes through -1. Its handler of StateView
    // runs inside the operation: a property it sets is told, like the view type, once the
    // operation is over, and -1 never.
    Told hScale(widget, "iHScale");
    std::size_t toldInHandler = 99;
    QObject::connect(&widget, &qt::QuvDiagWidget::StateView, &widget, [&] {
        widget.setiHScale(7);
        toldInHandler = views.values().size() + hScale.values().size();
    });
    widget.ShowState();
    EXPECT_EQ(toldInHandler, 0u);
    EXPECT_EQ(views.values(), std::vector<QVariant>{2});
    EXPECT_EQ(hScale.values(), std::vector<QVariant>{7});
    // The host's handler of CloseView sets the view it wants: told once, with that value.
    QObject::connect(&widget, QOverload<qint16&>::of(&qt::QuvDiagWidget::CloseView), &widget, [&](qint16&) { widget.setiViewType(0); });
    widget.CloseView();
    EXPECT_EQ(views.values(), (std::vector<QVariant>{2, 0}));

    // An error protocol sets bErrProt in the poll; a node that stops answering halts the display.
    Image protocol5;
    protocol5.protocolCode = 5;
    simulationFile(7, protocol5);
    tick();
    EXPECT_EQ(protocol.values(), std::vector<QVariant>{true});
    Image node3TimedOut;
    node3TimedOut.timedOut = {3};
    simulationFile(7, node3TimedOut);
    tick();
    EXPECT_FALSE(widget.bIsRun());
    EXPECT_EQ(running.values(), (std::vector<QVariant>{true, false}));
}

// A host that installed no language: the widget takes the installation's default, or says on
// standard error and with operationFailed why it cannot.
class NoLanguageTest : public CircuitTest {
protected:
    NoLanguageTest() { setLanguageLibrary(nullptr); }

    void startCapturingStderr() { ::testing::internal::CaptureStderr(); }
    std::string capturedStderr() { return ::testing::internal::GetCapturedStderr(); }
};

TEST_F(NoLanguageTest, TheInstallationsDefaultLanguageIsInstalledAndSaidSo)
{
    QSignalSpy failed(&widget, &qt::QuvDiagWidget::operationFailed);
    startCapturingStderr();
    start(4);
    const std::string err = capturedStderr();
    ASSERT_NE(languageLibrary(), nullptr);
    EXPECT_THAT(err, ::testing::HasSubstr("no language was installed; using keys"));
    EXPECT_EQ(failed.count(), 0);
    // The display started as with a language of the host's: laid out, with texts.
    EXPECT_EQ(form.QuvDiagNode.UBound(), 4);
    EXPECT_EQ(widget.QuvGetDBString("QuvDiagNodeReady"), "QuvDiagNodeReady");
    // A language of the host's is left alone.
    const auto hosts = languageLibrary();
    widget.InitQuv(true);
    EXPECT_EQ(languageLibrary(), hosts);
}

TEST_F(NoLanguageTest, WithoutADefaultCatalogueTheStartSaysWhy)
{
    // Settings naming a language that has no catalogue in their folder.
    install.writeFile((install.root() / "lang.conf").string(),
                      "[Platform]\nRegistry=registry.reg\nDriveC=c\nLanguage=xx\nCatalogues=.\n");
    struct Installed {
        std::unique_ptr<platform::Platform> previous;
        ~Installed() { platform::install(std::move(previous)); }
    } installed{platform::install(std::make_unique<platform::Platform>(platform::loadPlatformSettings(install.root() / "lang.conf")))};
    QSignalSpy failed(&widget, &qt::QuvDiagWidget::operationFailed);
    startCapturingStderr();
    start(4);
    const std::string err = capturedStderr();
    EXPECT_EQ(languageLibrary(), nullptr);
    ASSERT_GE(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toString(), "InitQuv");
    EXPECT_EQ(failed[0][1].toInt(), errFileNotFound);
    const std::string description = failed[0][2].toString().toStdString();
    EXPECT_THAT(description, ::testing::HasSubstr("xx.po"));
    EXPECT_THAT(err, ::testing::HasSubstr(description));
}

}  // namespace
}  // namespace quv::test
