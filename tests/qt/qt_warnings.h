#pragma once
// Qt's warnings of one scope, kept instead of printed: what the widget and its UI loop log of a
// failure they caught.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quv::test {

class QtWarnings {
public:
    QtWarnings() : previous_(qInstallMessageHandler(&QtWarnings::handle)) { current_ = this; }
    ~QtWarnings()
    {
        current_ = nullptr;
        qInstallMessageHandler(previous_);
    }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    const QStringList& lines() const noexcept { return lines_; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtWarningMsg && current_) current_->lines_ << message;
    }

    static inline QtWarnings* current_ = nullptr;
    QtMessageHandler previous_;
    QStringList lines_;
};

}  // namespace quv::test
