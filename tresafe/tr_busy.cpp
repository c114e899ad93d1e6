/*
 * Shows a small busy dialog with an endless bar while RunBusyInt runs work on a std::thread. A
 * nested event loop keeps windows painting and leaves user input unhandled. The dialog appears
 * only when the work is still running after kBusyBoxDelayMs.
 */
#include "tr_busy.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <optional>
#include <thread>

TwBusyBox::TwBusyBox(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TwBusyBox"));
    setWindowTitle(QStringLiteral("Tresoria"));
    // With CustomizeWindowHint and only the title hint, the dialog has no close button, so the
    // user cannot dismiss it while work runs.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    txText = new QLabel(text, this);
    txText->setObjectName(QStringLiteral("txText"));
    pbBusy = new QProgressBar(this);
    pbBusy->setObjectName(QStringLiteral("pbBusy"));
    pbBusy->setRange(0, 0); // runs without an end
    pbBusy->setTextVisible(false);
    pbBusy->setAccessibleName(text);
    layout->addWidget(txText);
    layout->addWidget(pbBusy);
    setMinimumWidth(300);
}

int RunBusyInt(QWidget* parent, const QString& text, const std::function<int()>& work) {
    TwBusyBox box(text, parent);
    // A quick load (every file of the old format) shows no box at all.
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &box, &QWidget::show);
    // The timer belongs to this thread's loop, so it can fire only while loop.exec below is still
    // running.
    later.start(kBusyBoxDelayMs);
    QEventLoop loop;
    std::optional<int> result;
    std::exception_ptr error;
    // The locals captured by reference live until the thread is joined below.
    std::thread worker([&] {
        try {
            result = work();
        } catch (...) {
            error = std::current_exception();
        }
        // Queued, so quit runs on the loop's own thread; if work ends before exec starts, the call
        // waits in the queue and stops the loop as soon as it runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Paint and timer events are handled; mouse and key input is held back.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    box.hide();
    if (error)
        std::rethrow_exception(error);
    // Without an exception, work has stored a value.
    return *result;
}
