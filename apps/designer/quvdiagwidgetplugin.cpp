#include "quvdiagwidgetplugin.h"

#include <QIcon>

#include "qt/quvdiagwidget.h"

namespace quv::designer {

QuvDiagWidgetPlugin::QuvDiagWidgetPlugin(QObject* parent) : QObject(parent) {}

// The class as uic writes it into the generated code, namespace included.
QString QuvDiagWidgetPlugin::name() const { return QStringLiteral("quv::qt::QuvDiagWidget"); }

QString QuvDiagWidgetPlugin::group() const { return QStringLiteral("QuvDiag"); }

QString QuvDiagWidgetPlugin::toolTip() const { return QStringLiteral("Safety circuit diagnosis display"); }

QString QuvDiagWidgetPlugin::whatsThis() const
{
    return QStringLiteral("The diagnosis display of a robot controller's safety circuit. Call InitQuv to start it; "
                          "its events are signals, its host properties Q_PROPERTYs.");
}

// Relative to the installed include folder (pkg-config's or the CMake package's).
QString QuvDiagWidgetPlugin::includeFile() const { return QStringLiteral("qt/quvdiagwidget.h"); }

QIcon QuvDiagWidgetPlugin::icon() const { return QIcon(QStringLiteral(":/quvdiag/icons/standard_sm.ico")); }

QWidget* QuvDiagWidgetPlugin::createWidget(QWidget* parent) { return new qt::QuvDiagWidget(parent); }

QString QuvDiagWidgetPlugin::domXml() const
{
    return QStringLiteral(R"(<ui language="c++">
 <widget class="quv::qt::QuvDiagWidget" name="quvDiagWidget"/>
</ui>
)");
}

}  // namespace quv::designer
