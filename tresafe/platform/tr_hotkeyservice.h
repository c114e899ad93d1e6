// The system-wide shortcut keys as the main window sees them: register the
// combinations from the settings, hear a press, and hand the value the press
// asked for to whatever window has the focus. How that works depends on the
// session: X11 grabs the keys and pastes with XTest, Wayland asks the
// desktop's portals. Which one runs is decided once, at start.
#pragma once

#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// What a press delivers, in the window's terms.
struct THotKeyDelivery {
    // The copy command could run: a document is open and a key is selected.
    bool Enabled = false;
    // The selected key's field (empty when disabled).
    QString Value;
    // The command's own copy of the value: the clipboard with the
    // password-manager hint, and the countdown that removes it again.
    std::function<void(const QString& value)> Copy;
    // Puts the placeholder back once a paste has taken the value.
    std::function<void()> ClearCopy;
    // Offers the copied value as the primary selection too, for a terminal
    // that pastes only that; and takes it off there again (when it was
    // fetched, or the paste was given up).
    std::function<void()> OfferSelection;
    std::function<void()> ClearSelection;
};

// A shortcut as the desktop bound it, for the settings dialog.
struct THotKeyBinding {
    QString Description;
    QString Trigger; // as the desktop describes it; empty when it has none
};

class THotKeyService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Where the user settings keep what the desktop gives us to remember.
    struct TStore {
        std::function<QString(const QString& key)> Read;
        std::function<void(const QString& key, const QString& value)> Write;
    };
    // The portals on a Wayland session (WAYLAND_DISPLAY set and Qt on its
    // wayland platform), the X11 grabs everywhere else.
    static std::unique_ptr<THotKeyService> Create(TStore store, QObject* parent = nullptr);

    // Why shortcut keys cannot work in this session, in one German line;
    // empty when they can (or while that is still being found out).
    virtual QString UnavailableReason() const = 0;
    // Registers the combination under the name (which stays the same over
    // runs); the identifier is never 0 where the session has shortcut keys
    // at all, also when another program holds the combination.
    virtual quint32 Register(const char* name, const QString& description, QKeyCombination combination) = 0;
    virtual void Unregister(quint32 id) = 0;
    virtual bool IsRegistered(quint32 id) const = 0;
    // A press of the identifier's shortcut asked for this.
    virtual void Deliver(quint32 id, THotKeyDelivery delivery) = 0;

    // Desktops that keep the shortcuts themselves list them and may offer
    // their own dialog to change them.
    virtual bool ListsBindings() const { return false; }
    virtual void ListBindings(QObject* context, std::function<void(const QList<THotKeyBinding>&)> done) {
        Q_UNUSED(context);
        Q_UNUSED(done);
    }
    virtual bool CanConfigure() const { return false; }
    virtual void Configure() {}

public slots:
    // Another program read our clipboard text (the X11 paste counts it).
    virtual void ClipboardTextRead() {}

signals:
    void Activated(quint32 id);
    // The desktop bound the shortcuts anew (or could not).
    void BindingsChanged();
};
