// The language registry of the common library's forms. Every form that carries
// German and English texts owns one TtvTranslator, which registers itself in the
// global TtvTranslatorList and takes the current language when the form is
// loaded. German is the current language for the whole run.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <span>
#include <stdexcept>
#include <vector>

// One text of a form in both languages, UTF-8.
struct TtvTextEntry {
    const char* Ident;
    const char* German;
    const char* English;
};

// Setting a language the translator does not carry.
class ETranslatorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TtvTranslator;

class TtvTranslatorList {
public:
    static constexpr int kLanguageCount = 2;

    // "Deutsch" for 0, "English" for 1; any other index leaves name unchanged.
    void LanguageName(int index, QString& name) const;
    unsigned char CurrentLanguage() const { return FCurrentLanguage; }
    QString CurrentLanguageName() const;

    void Add(TtvTranslator* translator);
    void Remove(TtvTranslator* translator);
    int Count() const { return static_cast<int>(FItems.size()); }
    TtvTranslator* Items(int index) const { return FItems.at(index); }
    int IndexOf(const TtvTranslator* translator) const;

private:
    std::vector<TtvTranslator*> FItems; // not owned
    unsigned char FCurrentLanguage = 0;
};

// The one registry of the run.
TtvTranslatorList& TranslatorList();

// Carries the texts of one form in both languages: named texts (looked up with
// Text) and captions of the form's controls (registered with AddCaption), which
// follow the language. Destroyed with its form, and then leaves the registry.
class TtvTranslator : public QObject {
    Q_OBJECT
public:
    // The table must outlive the translator (a static table of the form).
    TtvTranslator(QObject* form, std::span<const TtvTextEntry> texts);
    ~TtvTranslator() override;

    // The language in effect ("Deutsch" at creation, the design language).
    QString Language() const;
    // Puts the texts of that language in place; an unknown name raises
    // ETranslatorError ("Unknown language \"name\"").
    void SetLanguage(const QString& name);

    // The named text in the language in effect; an unknown identifier gives "".
    QString Text(const char* ident) const;
    // The named text in the given language index, regardless of the one in effect.
    QString TextIn(int language, const char* ident) const;

    // Keeps a property (e.g. "text" or "windowTitle") of an object of the form
    // in the language of the named text, and sets it now.
    void AddCaption(QObject* target, const char* property, const char* ident);

    // Called once the form is built: takes the registry's current language.
    // A failure leaves the form in its design language.
    void Loaded();

private:
    struct TCaption {
        QPointer<QObject> Target;
        const char* Property;
        const char* Ident;
    };
    const TtvTextEntry* Find(const char* ident) const;
    void ApplyCaptions();

    std::span<const TtvTextEntry> FTexts;
    std::vector<TCaption> FCaptions;
    int FLanguage = 0;
};

// Qt's own texts (the standard file and print dialogs, standard buttons, the
// names of shortcut keys such as "Strg") in German for the whole run, whatever
// the user's locale, from Qt's German catalogue. Call once the application
// object exists; false when the catalogue was not found.
bool InstallGermanQtTexts();
