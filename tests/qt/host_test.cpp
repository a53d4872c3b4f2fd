// The host's side of the widget: a default-constructed widget that does nothing before InitQuv,
// the host properties as Qt properties, the control's events as signals (CloseView with the view
// type by reference), and failures of host operations as operationFailed instead of exceptions.
#include <QSignalSpy>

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
