#pragma once
// A dialog of the program's own with a rich text and a Close button (the Help, About): it takes
// the room its text needs, up to the available area of its screen less the window frame, and
// scrolls what does not fit, so that its Close button is always on the screen. Escape and Enter
// close it as the button does.
#include <QDialog>

class QTextBrowser;

namespace quv::host {

class TextDialog : public QDialog {
    Q_OBJECT
public:
    // widestEm: the widest the text is set, in widths of "M" (a table keeps its own narrower width).
    TextDialog(const QString& title, const QString& html, const QString& closeText, int widestEm, QWidget* parent = nullptr);

    QTextBrowser& body() noexcept { return *body_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fitOnScreen(int widestEm);

    QTextBrowser* body_ = nullptr;
};

}  // namespace quv::host
