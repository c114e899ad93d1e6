// The shortcut keys of an X11 session: grabs on the root window, and a press
// copies the value and pastes it with XTest into the focused window.
#pragma once

#include "tr_hotkeyservice.h"

class THotKeyGrabs;
class TPasteInjector;

class TX11HotKeyService : public THotKeyService {
    Q_OBJECT
public:
    explicit TX11HotKeyService(QObject* parent = nullptr);

    QString UnavailableReason() const override;
    quint32 Register(const char* name, const QString& description, QKeyCombination combination) override;
    void Unregister(quint32 id) override;
    bool IsRegistered(quint32 id) const override;
    void Deliver(quint32 id, THotKeyDelivery delivery) override;
    void ClipboardTextRead() override;

private:
    THotKeyGrabs* FGrabs = nullptr;
    TPasteInjector* FPaste = nullptr;
};
