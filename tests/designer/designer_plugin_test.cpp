// The Designer plugin loads as Designer loads it and offers the widget with its properties and
// signals, so that a form can hold the control and connect to it.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <memory>

namespace {

class DesignerPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        loader.setFileName(QStringLiteral(QUVDIAG_DESIGNER_PLUGIN));
        ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
        plugin = qobject_cast<QDesignerCustomWidgetInterface*>(loader.instance());
        ASSERT_NE(plugin, nullptr) << "the plugin offers no custom widget";
    }
    QPluginLoader loader;
    QDesignerCustomWidgetInterface* plugin = nullptr;
};

TEST_F(DesignerPlugin, ListsTheWidget)
{
    EXPECT_EQ(plugin->name(), QStringLiteral("quv::qt::QuvDiagWidget"));
    EXPECT_EQ(plugin->group(), QStringLiteral("QuvDiag"));
    EXPECT_EQ(plugin->includeFile(), QStringLiteral("qt/quvdiagwidget.h"));
    EXPECT_FALSE(plugin->isContainer());
    EXPECT_FALSE(plugin->icon().isNull()) << "the built-in icon of the widget library";
    // Designer places what the XML names: it must be the class the plugin creates.
    EXPECT_TRUE(plugin->domXml().contains(QStringLiteral("class=\"quv::qt::QuvDiagWidget\""))) << plugin->domXml().toStdString();
}

TEST_F(DesignerPlugin, TheWidgetHasItsPropertiesAndSignals)
{
    std::unique_ptr<QWidget> w(plugin->createWidget(nullptr));
    ASSERT_NE(w, nullptr);
    const QMetaObject* meta = w->metaObject();
    EXPECT_STREQ(meta->className(), "quv::qt::QuvDiagWidget");
    EXPECT_EQ(w->sizeHint(), QSize(520, 390)) << "7800 x 5850 twips at 15 twips a pixel";
    for (const char* property : {"GraphState", "bIsRun", "bErrProt", "iRowNr", "iColNr", "iVScale", "iHScale",
                                 "iViewType", "zoom", "pollOutcome", "live", "notLiveReason"})
        EXPECT_GE(meta->indexOfProperty(property), 0) << property;
    for (const char* signal : {"ConfView()", "StateView()", "ErrView()", "QuvDiagError()", "CloseView(qint16&)",
                               "operationFailed(QString,int,QString)", "zoomChanged(double)",
                               "pollOutcomeChanged(int,QString)", "liveChanged(bool,QString)"}) {
        const int index = meta->indexOfSignal(QMetaObject::normalizedSignature(signal));
        EXPECT_GE(index, 0) << signal;
    }
    // Before InitQuv the control is idle: the form can be edited without a circuit.
    EXPECT_FALSE(w->property("bIsRun").toBool());
}

}  // namespace
