#include "tr_class.h"

#include "tr_class_internal.h"
#include "tr_config.h"
#include "tr_sealed.h"

#include <string>

using namespace TrClassDetail;

namespace TrClassDetail {

AnsiString PackStorableDate(TDateTime date) {
    try {
        return PackDate(date);
    } catch (const EConvertError&) {
        throw ELimitError("Das Datum kann nicht gespeichert werden: erlaubt sind Tage vom 01.01.0001 bis zum "
                          "24.02.5448.");
    }
}

AnsiString RefitHeldDate(const AnsiString& held, const AnsiString& key) {
    if (held.size() == 3)
        return held;
    // Shorter dates read as "no date"; of longer ones only the first three bytes count.
    return held.size() < 3 ? ScrambleText(PackDate(0), key) : held.substr(0, 3);
}

AnsiString KeyOf(const TSecretList* list) {
    return list ? list->MasterPassword() : AnsiString();
}

void ThrowIndex(int index, int count) {
    throw EListError("Listenindex außerhalb des gültigen Bereichs (" + std::to_string(index) + ", Anzahl " +
                     std::to_string(count) + ")");
}

std::string ToMessage(const AnsiString& text) {
    return AnsiToUtf8(text);
}

} // namespace TrClassDetail

namespace {

void CheckRemarks(const AnsiString& value) {
    if (value.size() > static_cast<size_t>(kMaxCountedText))
        throw ELimitError("Die Anmerkungen sind zu lang: höchstens 65535 Zeichen können gespeichert werden.");
}

bool EqualsIgnoringAsciiCase(const AnsiString& a, const AnsiString& b) {
    return a.size() == b.size() && TextStartsWith(a, b);
}

} // namespace

// ---------------------------------------------------------------------------
// TSecret

TSecret::TSecret(TSecretList* owner) : FOwner(owner) {
    const AnsiString key = KeyOf(FOwner);
    const AnsiString blank40 = ScrambleText(FitText("", kTextWidth), key);
    FLogin = FPassword = FReference = FDescription = blank40;
    FURL = ScrambleText(FitText("", kUrlWidth), key);
    FCreationDate = FExpirationDate = ScrambleText(PackDate(0), key);
}

TSecret::TSecret(TSecretList* owner, const TSecret& like)
    : Icon(like.Icon), History(like.History), FOwner(owner), FLogin(like.FLogin), FPassword(like.FPassword),
      FReference(like.FReference), FDescription(like.FDescription), FRemarks(like.FRemarks), FURL(like.FURL),
      FCreationDate(like.FCreationDate), FExpirationDate(like.FExpirationDate), FCategory(like.FCategory) {}

AnsiString& TSecret::HeldRef(TSecretField field) {
    switch (field) {
    case TSecretField::Description:
        return FDescription;
    case TSecretField::Login:
        return FLogin;
    case TSecretField::Password:
        return FPassword;
    case TSecretField::Reference:
        return FReference;
    case TSecretField::Remarks:
        return FRemarks;
    case TSecretField::URL:
        return FURL;
    case TSecretField::CreationDate:
        return FCreationDate;
    case TSecretField::ExpirationDate:
        return FExpirationDate;
    }
    throw EListError("Unbekanntes Feld");
}

const AnsiString& TSecret::Held(TSecretField field) const {
    return const_cast<TSecret*>(this)->HeldRef(field);
}

void TSecret::SetHeld(TSecretField field, const AnsiString& held) {
    HeldRef(field) = held;
}

AnsiString TSecret::HeldForFile(TSecretField field) const {
    const AnsiString& held = Held(field);
    switch (field) {
    case TSecretField::Remarks:
        return held;
    case TSecretField::URL:
        return RefitHeld(held, kUrlWidth, KeyOf(FOwner));
    case TSecretField::CreationDate:
    case TSecretField::ExpirationDate:
        return RefitHeldDate(held, KeyOf(FOwner));
    default:
        return RefitHeld(held, kTextWidth, KeyOf(FOwner));
    }
}

AnsiString TSecret::Get(TSecretField field) const {
    return TrimTrailingBlanks(ScrambleText(Held(field), KeyOf(FOwner)));
}

void TSecret::Set(TSecretField field, const AnsiString& value, int width) {
    HeldRef(field) = ScrambleText(FitText(value, width), KeyOf(FOwner));
    if (FOwner)
        FOwner->SetModified(true);
}

AnsiString TSecret::Login() const {
    return Get(TSecretField::Login);
}
void TSecret::SetLogin(const AnsiString& value) {
    Set(TSecretField::Login, value, kTextWidth);
}
AnsiString TSecret::Password() const {
    return Get(TSecretField::Password);
}
void TSecret::SetPassword(const AnsiString& value) {
    Set(TSecretField::Password, value, kTextWidth);
}
AnsiString TSecret::Reference() const {
    return Get(TSecretField::Reference);
}
void TSecret::SetReference(const AnsiString& value) {
    Set(TSecretField::Reference, value, kTextWidth);
}
AnsiString TSecret::Description() const {
    return Get(TSecretField::Description);
}
void TSecret::SetDescription(const AnsiString& value) {
    Set(TSecretField::Description, value, kTextWidth);
}
AnsiString TSecret::URL() const {
    return Get(TSecretField::URL);
}
void TSecret::SetURL(const AnsiString& value) {
    Set(TSecretField::URL, value, kUrlWidth);
}

AnsiString TSecret::Remarks() const {
    return FRemarks.empty() ? AnsiString() : Get(TSecretField::Remarks);
}

void TSecret::SetRemarks(const AnsiString& value) {
    CheckRemarks(value);
    Set(TSecretField::Remarks, value, static_cast<int>(value.size()));
}

TDateTime TSecret::CreationDate() const {
    return UnpackDate(ScrambleText(FCreationDate, KeyOf(FOwner)));
}
void TSecret::SetCreationDate(TDateTime value) {
    FCreationDate = ScrambleText(PackStorableDate(value), KeyOf(FOwner));
}
TDateTime TSecret::ExpirationDate() const {
    return UnpackDate(ScrambleText(FExpirationDate, KeyOf(FOwner)));
}
void TSecret::SetExpirationDate(TDateTime value) {
    FExpirationDate = ScrambleText(PackStorableDate(value), KeyOf(FOwner));
}

void TSecret::SetCategory(unsigned char value) {
    FCategory = value;
    if (FOwner)
        FOwner->SetModified(true);
}

void TSecret::Assign(const TSecret* source) {
    if (source) {
        // Read everything first: the source may use another master key, and a
        // refused value must leave this key unchanged.
        const AnsiString remarks = source->Remarks();
        CheckRemarks(remarks);
        const TDateTime created = source->CreationDate();
        const TDateTime expires = source->ExpirationDate();
        const AnsiString createdHeld = ScrambleText(PackStorableDate(created), KeyOf(FOwner));
        const AnsiString expiresHeld = ScrambleText(PackStorableDate(expires), KeyOf(FOwner));
        SetLogin(source->Login());
        SetPassword(source->Password());
        SetReference(source->Reference());
        SetDescription(source->Description());
        SetRemarks(remarks);
        SetURL(source->URL());
        Icon = source->Icon;
        FCreationDate = createdHeld;
        FExpirationDate = expiresHeld;
        History = source->History;
    } else {
        SetLogin("");
        SetPassword("");
        SetReference("");
        SetDescription("");
        SetRemarks("");
        SetURL("");
        Icon = 0;
        SetCreationDate(0);
        SetExpirationDate(0);
        History.clear();
    }
}

AnsiString TSecret::HistoryText() const {
    AnsiString text;
    for (const AnsiString& line : History) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void TSecret::Rekey(const AnsiString& oldKey, const AnsiString& newKey) {
    for (AnsiString* held : {&FLogin, &FPassword, &FReference, &FDescription, &FRemarks, &FCreationDate,
                             &FExpirationDate, &FURL})
        *held = Rescramble(*held, oldKey, newKey);
}

// ---------------------------------------------------------------------------
// TSecretList

TSecretList::TSecretList()
    : FMasterPassword(ScrambleText(FitText("", kTextWidth), FieldKey())), FTanLists(this) {}

TSecretList::~TSecretList() = default;

TSecret* TSecretList::Items(int index) const {
    if (index < 0 || index >= Count())
        ThrowIndex(index, Count());
    return FItems[static_cast<size_t>(index)].get();
}

int TSecretList::IndexOf(const TSecret* key) const {
    for (int i = 0; i < Count(); ++i) {
        if (FItems[static_cast<size_t>(i)].get() == key)
            return i;
    }
    return -1;
}

int TSecretList::Add(std::unique_ptr<TSecret> key) {
    if (!key || key->Owner() != this)
        throw EListError("Der Schlüssel gehört nicht zu dieser Sammlung.");
    if (Count() >= kMaxListCount)
        throw ELimitError("Eine Schlüsseldatei kann höchstens 65535 Schlüssel aufnehmen.");
    FItems.push_back(std::move(key));
    SetModified(true);
    return Count() - 1;
}

void TSecretList::Delete(int index) {
    if (index < 0 || index >= Count())
        ThrowIndex(index, Count());
    FItems.erase(FItems.begin() + index);
    SetModified(true);
}

void TSecretList::Clear() {
    FItems.clear();
    FCategories.clear();
    FTanLists.Clear();
    FLoadedIncomplete = false;
    FFileFormat = TKeyFileFormat::Classic;
    FSealKey.reset();
    FMasterPassword = ScrambleText(FitText("", kTextWidth), FieldKey());
    SetModified(false);
}

void TSecretList::SetModified(bool value) {
    FModified = value;
    if (OnChange)
        OnChange(*this);
}

AnsiString TSecretList::MasterPassword() const {
    return TrimTrailingBlanks(ScrambleText(FMasterPassword, FieldKey()));
}

void TSecretList::SetMasterPassword(const AnsiString& value) {
    const AnsiString newKey = TrimTrailingBlanks(value.substr(0, kTextWidth));
    const AnsiString oldKey = MasterPassword();
    for (auto& key : FItems)
        key->Rekey(oldKey, newKey);
    FTanLists.Rekey(oldKey, newKey);
    FMasterPassword = ScrambleText(FitText(value, kTextWidth), FieldKey());
    FSealKey.reset();
    SetModified(true);
}

void TSecretList::SetHeldMasterPassword(const AnsiString& held) {
    FMasterPassword = held;
    FSealKey.reset();
}

void TSecretList::KeepSealKey(std::unique_ptr<TSealKey> key, TKeyFileFormat format) {
    FSealKey = std::move(key);
    FFileFormat = format;
}

void TSecretList::DeleteCategory(int category, bool deleteKeys) {
    if (category < 1 || category > static_cast<int>(FCategories.size()))
        return;
    for (int i = Count() - 1; i >= 0; --i) {
        TSecret* key = FItems[static_cast<size_t>(i)].get();
        if (key->Category() == category) {
            if (deleteKeys)
                Delete(i);
            else
                key->SetCategory(0);
        } else if (key->Category() > category) {
            key->SetCategory(static_cast<unsigned char>(key->Category() - 1));
        }
    }
    FCategories.erase(FCategories.begin() + (category - 1));
    SetModified(true);
}

int TSecretList::CountInCategory(int category) const {
    if (category < 0)
        return Count();
    int count = 0;
    for (const auto& key : FItems) {
        if (key->Category() == category)
            ++count;
    }
    return count;
}

int TSecretList::IndexOfDescription(const AnsiString& text) const {
    for (int i = 0; i < Count(); ++i) {
        if (EqualsIgnoringAsciiCase(FItems[static_cast<size_t>(i)]->Description(), text))
            return i;
    }
    return -1;
}

void TSecretList::CheckFileLimits() const {
    if (Count() > kMaxListCount)
        throw ELimitError("Eine Schlüsseldatei kann höchstens 65535 Schlüssel aufnehmen.");
    if (FCategories.size() > static_cast<size_t>(kMaxCategories))
        throw ELimitError("Eine Schlüsseldatei kann höchstens 255 Kategorien aufnehmen.");
    for (const auto& key : FItems) {
        if (key->HistoryText().size() > static_cast<size_t>(kMaxCountedText))
            throw ELimitError("Die Passworthistorie des Schlüssels \"" + ToMessage(key->Description()) +
                              "\" ist zu lang: höchstens 65535 Zeichen können gespeichert werden.");
        if (key->Held(TSecretField::Remarks).size() > static_cast<size_t>(kMaxCountedText))
            throw ELimitError("Die Anmerkungen des Schlüssels \"" + ToMessage(key->Description()) +
                              "\" sind zu lang: höchstens 65535 Zeichen können gespeichert werden.");
    }
    if (FTanLists.Count() > kMaxListCount)
        throw ELimitError("Eine Schlüsseldatei kann höchstens 65535 TAN-Listen aufnehmen.");
    for (int i = 0; i < FTanLists.Count(); ++i) {
        const TTanList* list = FTanLists.Items(i);
        auto inByte = [](int v) { return v >= 0 && v <= 255; };
        if (list->Kind > 2 || !inByte(list->TanLength) || !inByte(list->BenLength) ||
            !inByte(list->FirstIndex))
            throw ELimitError(
                "Die TAN-Liste \"" + ToMessage(list->Name()) +
                "\" hat eine ungültige Art, TAN-Länge, BEN-Länge oder Startnummer (erlaubt: Art 0-2, "
                "sonst 0-255).");
        if (list->Count() > kMaxListCount)
            throw ELimitError("Die TAN-Liste \"" + ToMessage(list->Name()) +
                              "\" hat zu viele TANs: höchstens 65535 können gespeichert werden.");
    }
}
