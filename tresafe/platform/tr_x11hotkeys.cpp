#include "tr_x11hotkeys.h"

#include "tr_hotkeys.h"
#include "tr_paste.h"

TX11HotKeyService::TX11HotKeyService(QObject* parent)
    : THotKeyService(parent), FGrabs(new THotKeyGrabs(this)), FPaste(new TPasteInjector(this)) {
    connect(FGrabs, &THotKeyGrabs::Activated, this, &THotKeyService::Activated);
}

QString TX11HotKeyService::UnavailableReason() const {
    return THotKeyGrabs::UnavailableReason();
}

quint32 TX11HotKeyService::Register(const char* name, const QString&, QKeyCombination combination) {
    const quint32 id = THotKeyGrabs::AtomOf(name);
    // A combination another program holds is left to it, without a word; the
    // identifier stays ours.
    FGrabs->Grab(id, combination);
    return id;
}

void TX11HotKeyService::Unregister(quint32 id) {
    FGrabs->Release(id);
}

bool TX11HotKeyService::IsRegistered(quint32 id) const {
    return FGrabs->IsGrabbed(id);
}

void TX11HotKeyService::Deliver(quint32 id, THotKeyDelivery delivery) {
    // A disabled command copies nothing; whatever the clipboard holds is pasted.
    if (delivery.Enabled && delivery.Copy)
        delivery.Copy(delivery.Value);
    // Only a value of ours goes to the primary selection, and never longer
    // than the paste it is there for.
    TPasteInjector::TOfferSelection offer;
    if (delivery.Enabled)
        offer = std::move(delivery.OfferSelection);
    FPaste->Paste(
        FGrabs->KeyCodeOf(id),
        [clear = std::move(delivery.ClearCopy),
         clearSelection = std::move(delivery.ClearSelection)](bool accepted) {
            if (clearSelection)
                clearSelection();
            if (accepted && clear)
                clear();
        },
        std::move(offer));
}

void TX11HotKeyService::ClipboardTextRead() {
    FPaste->NoteTextRead();
}
