#pragma once
// quvdiag-host --watch: the plant view. Watches every cell that publishes to the broker of the
// settings ([MQTT]) and shows one tile per cell, worst first. Choosing a cell opens its circuit
// in the operator window, read-only, fed from the cell's messages through a driver of its own,
// so that every view of the display works on the remote cell. One cell is open at a time: the
// display's model keeps process-wide state (the error protocol).
#include <QMainWindow>
#include <QPointer>
#include <memory>

// Complete: cellWindow() casts the watched pointer to it.
#include "hostwindow.h"
#include "mqtt/mqttsettings.h"
#include "mqtt/plantwatcher.h"

class QScrollArea;
class QTimer;

namespace quv::host {

class ElidedLabel;
class PlantView;
struct HostOptions;

class PlantWindow : public QMainWindow {
    Q_OBJECT
public:
    // cellOptions: how the window of a chosen cell is set up (language, lamps, glyphs, size);
    // its driver, read-only mode and title are the plant's.
    PlantWindow(std::shared_ptr<mqtt::PlantWatcher> watcher, const HostOptions& cellOptions, QWidget* parent = nullptr);
    ~PlantWindow() override;

    PlantView& view() noexcept { return *view_; }
    const mqtt::PlantWatcher& watcher() const noexcept { return *watcher_; }
    // The open cell's window, nullptr when none is open.
    HostWindow* cellWindow() const noexcept { return cell_.data(); }
    // Opens cell's circuit (closing the one open before); an unknown cell opens nothing.
    void openCell(const QString& cell);
    // Opens cell's circuit as soon as a state of it has arrived.
    void openWhenKnown(const QString& cell);
    // Reads the watcher now (a timer does it several times a second).
    void refresh();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QString text(const char* key) const;
    // The size the view asks for, within the screen's available area.
    void fitToScreen();

    std::shared_ptr<mqtt::PlantWatcher> watcher_;
    std::unique_ptr<HostOptions> cellOptions_;
    PlantView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    ElidedLabel* brokerLabel_ = nullptr;
    ElidedLabel* countLabel_ = nullptr;
    QTimer* timer_ = nullptr;
    QPointer<HostWindow> cell_;
    QString openCell_;
    QString pendingCell_;
    uint64_t shownGeneration_ = 0;
    int sinceFullRefresh_ = 0;
};

}  // namespace quv::host
