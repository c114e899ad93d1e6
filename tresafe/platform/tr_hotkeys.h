// System-wide shortcut keys on X11: each combination is grabbed on the root
// window (also with Caps Lock and Num Lock on) under the identifier of a named
// atom, and a press reaches the program through a native event filter.
// Without X11 nothing can be registered.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QKeyCombination>
#include <QObject>

class THotKeyGrabs : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit THotKeyGrabs(QObject* parent = nullptr);
    ~THotKeyGrabs() override;

    // Why shortcut keys cannot work in this session (no X11, no XTest), in
    // one German line; empty when they can.
    static QString UnavailableReason();

    // The identifier of the named atom, 0 without X11.
    static quint32 AtomOf(const char* name);
    // The key symbol for a key of a combination, 0 for keys X11 cannot name.
    static quint32 KeySymOf(Qt::Key key);

    // Grabs the combination under the identifier. False when it cannot be
    // grabbed (another program holds it, or no key produces it); nothing of
    // it is kept then.
    bool Grab(quint32 id, QKeyCombination combination);
    // Releases the grab of the identifier (nothing when it holds none).
    void Release(quint32 id);
    bool IsGrabbed(quint32 id) const { return FGrabs.contains(id); }
    // Key code of the grabbed key, 0 when the identifier holds no grab.
    quint8 KeyCodeOf(quint32 id) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // A grabbed combination was pressed (emitted from the event loop).
    void Activated(quint32 id);

private:
    struct TGrab {
        QKeyCombination Combination;
        quint8 KeyCode = 0;
        quint16 Modifiers = 0;
    };
    bool GrabKey(TGrab& grab);
    void UngrabKey(const TGrab& grab);

    QHash<quint32, TGrab> FGrabs;
};
