// Pastes the clipboard into the window that has the input focus, in whatever
// program it belongs to: once the user has let go of the shortcut, XTest
// sends the paste keys of that window's program (Ctrl+V; a terminal's own
// keys, which may paste the primary selection instead). The paste counts as
// accepted when that window's program fetches our text within a second.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "tr_terminals.h"

#include <functional>

class TPasteInjector : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    using TDone = std::function<void(bool accepted)>;
    // Puts the text on the primary selection as well, for a target that
    // pastes only that; called just before the keys go out.
    using TOfferSelection = std::function<void()>;

    explicit TPasteInjector(QObject* parent = nullptr);
    ~TPasteInjector() override;

    // Starts a paste; done runs later from the event loop with the result
    // (false at once when there is no X11 or XTest). A paste still running is
    // given up as not accepted.
    void Paste(quint8 shortcutKeyCode, TDone done, TOfferSelection offerSelection = {});
    bool IsRunning() const { return static_cast<bool>(FDone); }
    // The keys the last paste sent (Ctrl+V before the first).
    TPasteKeys LastKeys() const { return FLastKeys; }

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
    TOfferSelection FOfferSelection;
    TPasteKeys FLastKeys = TPasteKeys::CtrlV;
    quint8 FShortcutKeyCode = 0;
    QTimer FPollTimer;
    QTimer FAcceptTimer;
    QElapsedTimer FWaiting;
    bool FSent = false;
    quint32 FTargetClient = 0;
    // The requestor of the selection request being answered now, 0 otherwise.
    quint32 FRequestor = 0;
};
