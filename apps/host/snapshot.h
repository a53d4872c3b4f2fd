#pragma once
// --snapshot: the picture of a window as a PNG file, once what it shows has settled.
#include <chrono>
#include <functional>
#include <string>

class QImage;
class QWidget;

namespace quv::host {

// Runs the event loop until done() holds or limit has passed (the UI stays alive meanwhile);
// whether done() held. done is asked again every few milliseconds and whenever events came.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// What window shows now, as the screen has it.
QImage pictureOf(QWidget& window);

// Lets pending events run, then writes window's picture as a PNG to file; false (a message on
// standard error) when the file cannot be written.
bool saveSnapshot(QWidget& window, const std::string& file);

}  // namespace quv::host
