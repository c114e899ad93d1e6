// Work that takes long (the key derivation of a sealed file) runs on another
// thread while a small box with a running bar says what happens; the window
// keeps painting, and input waits until the work is done.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;

class TwBusyBox : public QDialog {
    Q_OBJECT
public:
    TwBusyBox(const QString& text, QWidget* parent);

    QLabel* txText;
    QProgressBar* pbBusy;
};

// Runs work on another thread; meanwhile the box shows over parent and events
// other than user input are handled. Returns what work returned; an exception
// of work is raised again here.
inline constexpr int kBusyBoxDelayMs = 150;
int RunBusyInt(QWidget* parent, const QString& text, const std::function<int()>& work);
