/*
 * Keeps the run's registry of form translators and switches each translator's texts and registered
 * captions between German and English, using static tables. A TtvTranslator adds itself to the
 * single TranslatorList when constructed and leaves it when destroyed. SetLanguage maps a language
 * name to its index and reapplies every caption, and Loaded pulls the registry's current language.
 * Texts are found by identifier with a linear search, so the first matching entry wins.
 * InstallGermanQtTexts is separate from the registry: it loads Qt's German catalogue into the
 * application.
 */
#include "tl_lang.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QVariant>
#include <algorithm>
#include <cstring>

namespace {
// Indexed by language: 0 is German and 1 is English, matching the column TextIn picks and the
// names LanguageName hands out.
const char* const kLanguageNames[TtvTranslatorList::kLanguageCount] = {"Deutsch", "English"};
}

// An out-of-range index such as -1 leaves name as it was, so the callers here start from an empty
// string and get an empty string back.
void TtvTranslatorList::LanguageName(int index, QString& name) const {
    if (index >= 0 && index < kLanguageCount)
        name = QString::fromLatin1(kLanguageNames[index]);
}

QString TtvTranslatorList::CurrentLanguageName() const {
    QString name;
    LanguageName(FCurrentLanguage, name);
    return name;
}

// No duplicate check is made: adding the same pointer twice leaves two entries, and Remove takes
// out only the first of them.
void TtvTranslatorList::Add(TtvTranslator* translator) {
    FItems.push_back(translator);
}

void TtvTranslatorList::Remove(TtvTranslator* translator) {
    auto it = std::find(FItems.begin(), FItems.end(), translator);
    if (it != FItems.end())
        FItems.erase(it);
}

// The position in registration order, or -1 when the translator is not registered.
int TtvTranslatorList::IndexOf(const TtvTranslator* translator) const {
    auto it = std::find(FItems.begin(), FItems.end(), translator);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// A function-local static is built on first use, so a translator created at any point still finds
// the registry.
TtvTranslatorList& TranslatorList() {
    static TtvTranslatorList list;
    return list;
}

TtvTranslator::TtvTranslator(QObject* form, std::span<const TtvTextEntry> texts)
    : QObject(form), FTexts(texts) {
    setObjectName(QStringLiteral("Translator"));
    // The registry keeps this raw pointer, and the destructor's Remove keeps it from outliving the
    // object.
    TranslatorList().Add(this);
}

TtvTranslator::~TtvTranslator() {
    TranslatorList().Remove(this);
}

QString TtvTranslator::Language() const {
    QString name;
    TranslatorList().LanguageName(FLanguage, name);
    return name;
}

// The comparison is exact and case-sensitive. On success every registered caption is set again in
// the new language; on failure FLanguage stays unchanged before the exception leaves.
void TtvTranslator::SetLanguage(const QString& name) {
    for (int i = 0; i < TtvTranslatorList::kLanguageCount; ++i) {
        if (name == QLatin1String(kLanguageNames[i])) {
            FLanguage = i;
            ApplyCaptions();
            return;
        }
    }
    throw ETranslatorError("Unknown language \"" + name.toStdString() + "\"");
}

// A linear strcmp search over the table; the first entry with the identifier wins, and nullptr
// means the identifier is not in the table.
const TtvTextEntry* TtvTranslator::Find(const char* ident) const {
    for (const TtvTextEntry& entry : FTexts)
        if (std::strcmp(entry.Ident, ident) == 0)
            return &entry;
    return nullptr;
}

QString TtvTranslator::TextIn(int language, const char* ident) const {
    const TtvTextEntry* entry = Find(ident);
    if (!entry)
        return {};
    // Any index other than 1, whether 0 or an out-of-range value, gives the German column.
    return QString::fromUtf8(language == 1 ? entry->English : entry->German);
}

QString TtvTranslator::Text(const char* ident) const {
    return TextIn(FLanguage, ident);
}

// The caption is stored before it is set, so a later SetLanguage reapplies it. Only the Property
// and Ident pointers are kept, so they must stay valid as long as the translator; string literals
// do.
void TtvTranslator::AddCaption(QObject* target, const char* property, const char* ident) {
    FCaptions.push_back({target, property, ident});
    target->setProperty(property, Text(ident));
}

void TtvTranslator::ApplyCaptions() {
    // QPointer becomes null once the target object is destroyed, so captions of deleted controls
    // are skipped rather than touched.
    for (const TCaption& caption : FCaptions)
        if (caption.Target)
            caption.Target->setProperty(caption.Property, Text(caption.Ident));
}

void TtvTranslator::Loaded() {
    try {
        SetLanguage(TranslatorList().CurrentLanguageName());
    } catch (const ETranslatorError&) {
        // The form stays in its design language.
    }
}

// ---- Qt's own texts ----

bool InstallGermanQtTexts() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // The translator is parented to the application, so once installed it lives for the rest of
    // the run. The folders are tried in order, with Qt's own translations path first.
    auto* qt = new QTranslator(app);
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QStringLiteral("/usr/share/qt6/translations")};
    for (const QString& folder : folders) {
        if (qt->load(QStringLiteral("qtbase_de"), folder)) {
            QCoreApplication::installTranslator(qt);
            return true;
        }
    }
    // The translator was never installed, so it is deleted here rather than left with the
    // application until the end of the run.
    delete qt;
    return false;
}
