#pragma once
// The Qt Designer plugin of QuvDiagWidget: the control in the widget box (group "QuvDiag"), so
// that forms (.ui) can hold it with its properties and connect its signals. The widget does
// nothing before InitQuv, so Designer's instance only shows the empty control.
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace quv::designer {

class QuvDiagWidgetPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit QuvDiagWidgetPlugin(QObject* parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override { return false; }
    QWidget* createWidget(QWidget* parent) override;
    QString domXml() const override;
};

}  // namespace quv::designer
