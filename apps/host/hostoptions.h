#pragma once
// How the operator program's window of one cell is set up: from the command line, or by the
// plant view for a remote cell.
#include <QSize>
#include <QString>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/historyevent.h"

namespace quv::platform {
class Driver;
}

namespace quv::host {

struct HostOptions {
    bool sim = false;
    bool lamps = false;  // GraphState: the node elements show their state lamps
    // Pixels per 15 twips; 0 scales the display to fit the window.
    double zoom = 0;
    // The window's size and the split between display and error panel are kept in the user's
    // settings (QSettings) and restored at the next start.
    bool remember = true;
    // The starting size, when given (still never larger than the screen).
    QSize size;
    // The change history: how many events it keeps, and the CSV file it is kept in (empty: none).
    std::size_t historySize = 10000;
    QString historyFile;
    // The panel shown below the display at start: the error list, or the change history.
    bool showHistory = false;
    // The driver the display reads; empty: the one the platform settings name.
    std::function<std::unique_ptr<platform::Driver>()> driver;
    // A remote cell's circuit: its name leads the title, and nothing of the configuration can be
    // edited or saved here.
    QString cell;
    bool readOnly = false;
    // What a historian kept of the cell before the window opened (the plant view's remote
    // cells, when [History] Database= names one): the events up to until, oldest first, named
    // in the display's language. Asked for off the UI thread once, when the window is made;
    // throws (a std::exception) with why it cannot.
    std::function<std::vector<history::HistoryEvent>(const std::string& cell, std::chrono::system_clock::time_point until)>
        earlierHistory;
};

// The events a window with an earlier history keeps at least (a day of a busy cell is about
// 50,000), whatever historySize says.
inline constexpr std::size_t kEarlierHistoryCapacity = 100'000;

}  // namespace quv::host
