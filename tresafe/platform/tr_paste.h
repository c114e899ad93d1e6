// Pastes the clipboard into the window that has the input focus, in whatever
// program it belongs to: once the user has let go of the shortcut, XTest
// sends Ctrl+V. The paste counts as accepted when that window's program
// fetches our clipboard text within a second.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class TPasteInjector : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    using TDone = std::function<void(bool accepted)>;

    explicit TPasteInjector(QObject* parent = nullptr);
    ~TPasteInjector() override;

    // Starts a paste; done runs later from the event loop with the result
    // (false at once when there is no X11 or XTest). A paste still running is
    // given up as not accepted.
    void Paste(quint8 shortcutKeyCode, TDone done);
    bool IsRunning() const { return static_cast<bool>(FDone); }

    // Our clipboard text was read: counts when another program asked for it
    // (a selection request is being answered) after Ctrl+V was sent.
    void NoteTextRead();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // How long the user may hold the keys, and how long a paste may take.
    static constexpr int kReleaseTimeoutMs = 3000;
    static constexpr int kPollMs = 10;
    static constexpr int kAcceptTimeoutMs = 1000;

private:
    void Poll();
    void SendPaste();
    void Finish(bool accepted);
    // The window the keys will reach, 0 when none can receive them.
    quint32 TargetWindow() const;

    TDone FDone;
    quint8 FShortcutKeyCode = 0;
    QTimer FPollTimer;
    QTimer FAcceptTimer;
    QElapsedTimer FWaiting;
    bool FSent = false;
    quint32 FTargetClient = 0;
    // The requestor of the selection request being answered now, 0 otherwise.
    quint32 FRequestor = 0;
};
