// Scripted answers to the message, password and file dialogs the main
// window shows, for the window's own tests. Each dialog takes the next
// answer in order; a dialog nobody expected is cancelled and recorded, so a
// test never waits for a person.
#pragma once

#include "tl_fodlg.h"
#include "tl_msgbx.h"
#include "tr_class.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

class TDialogScript {
public:
    TDialogScript() {
        FPreviousBox = SetMessageBoxHook([this](TwTvMessage& box) { Handle(box); });
        FPreviousFile = SetFileDialogHook([this](QFileDialog& dialog) { HandleFile(dialog); });
    }
    ~TDialogScript() {
        SetMessageBoxHook(FPreviousBox);
        SetFileDialogHook(FPreviousFile);
    }

    // A message box answered with that button.
    TDialogScript& Button(int result) {
        FSteps.push_back([result](TwTvMessage& box) { Press(box, result); });
        return *this;
    }
    // A password prompt: the fields filled in, then OK (or Cancel when result is mrCancel).
    TDialogScript& Password(const QString& password, const QString& confirm = {}, const QString& current = {},
                            int result = mrOk) {
        FSteps.push_back([=](TwTvMessage& box) {
            box.edPassword->setText(password);
            box.edPassword2->setText(confirm.isNull() ? password : confirm);
            box.edOldPassword->setText(current);
            Press(box, result);
        });
        return *this;
    }
    // Any other look at the dialog (or at the window behind it) while it is shown.
    TDialogScript& Then(std::function<void(TwTvMessage&)> step) {
        FSteps.push_back(std::move(step));
        return *this;
    }
    // A text or number prompt: the value typed into its field, then OK.
    TDialogScript& Parameter(const QString& value) {
        FSteps.push_back([value](TwTvMessage& box) {
            box.edParameter->setText(value);
            Press(box, mrOk);
        });
        return *this;
    }
    // A file dialog: the file chosen (an empty name cancels it) and the read-only box.
    TDialogScript& File(const QString& fileName, bool readOnly = false) {
        FFileSteps.push_back([=](QFileDialog& dialog) {
            if (auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("cbReadOnly")))
                box->setChecked(readOnly);
            if (fileName.isEmpty()) {
                dialog.reject();
                return;
            }
            dialog.selectFile(fileName);
            static_cast<QDialog&>(dialog).accept();
        });
        return *this;
    }

    // Headlines of the message dialogs in the order shown, and their texts.
    QStringList Headlines;
    QStringList Texts;
    // Titles of the file dialogs shown.
    QStringList FileTitles;
    // Dialogs that found no answer.
    int Unexpected = 0;
    bool Done() const { return FSteps.empty() && FFileSteps.empty(); }

private:
    static void Press(TwTvMessage& box, int result) {
        if (QPushButton* button = box.FindButton(result))
            button->click();
        else
            box.done(result);
    }
    void Handle(TwTvMessage& box) {
        Headlines << box.Headline();
        Texts << (box.Mode() == mmMessage ? box.MessageText() : QString());
        if (FSteps.empty()) {
            ++Unexpected;
            box.reject();
            return;
        }
        auto step = std::move(FSteps.front());
        FSteps.pop_front();
        step(box);
    }
    void HandleFile(QFileDialog& dialog) {
        FileTitles << dialog.windowTitle();
        if (FFileSteps.empty()) {
            ++Unexpected;
            dialog.reject();
            return;
        }
        auto step = std::move(FFileSteps.front());
        FFileSteps.pop_front();
        step(dialog);
    }

    std::deque<std::function<void(TwTvMessage&)>> FSteps;
    std::deque<std::function<void(QFileDialog&)>> FFileSteps;
    TMessageBoxHook FPreviousBox;
    TFileDialogHook FPreviousFile;
};

// A key file with the given master password and keys (description, login).
inline void WriteKeyFile(const QString& path, const AnsiString& password,
                         const std::vector<std::pair<AnsiString, AnsiString>>& keys,
                         const std::vector<AnsiString>& categories = {},
                         TKeyFileFormat format = TKeyFileFormat::Classic) {
    TSecretList list;
    list.SetMasterPassword(password);
    list.Categories() = categories;
    for (const auto& [description, login] : keys) {
        auto key = std::make_unique<TSecret>(&list);
        key->SetDescription(description);
        key->SetLogin(login);
        list.Add(std::move(key));
    }
    list.SaveToFile(QFile::encodeName(path).toStdString(), format);
}

// The same in the sealed format.
inline void WriteSealedKeyFile(const QString& path, const AnsiString& password,
                               const std::vector<std::pair<AnsiString, AnsiString>>& keys) {
    WriteKeyFile(path, password, keys, {}, TKeyFileFormat::Sealed);
}

// Number of keys in a key file (-1 when it cannot be read). A sealed file
// needs its master password.
inline int KeyCountOf(const QString& path, const AnsiString& password = {}) {
    TSecretList list;
    const std::string name = QFile::encodeName(path).toStdString();
    if ((password.empty() ? list.LoadFromFile(name) : list.LoadFromFile(name, password)) != lrLoaded)
        return -1;
    return list.Count();
}

// The format a key file was written in.
inline TKeyFileFormat FormatOf(const QString& path) {
    return ProbeKeyFile(QFile::encodeName(path).toStdString()).Result == lrNeedsPassword
               ? TKeyFileFormat::Sealed
               : TKeyFileFormat::Classic;
}

#include "tl_ini.h"
#include "tr_main.h"
#include "tr_sealed.h"

#include <QDateTime>

// A window with its own settings files in a temporary folder and a clock
// the test moves. Sealed saves derive their keys at the cheapest cost.
struct TWindowFixture {
    TWindowFixture() { SetSealCostForNewKeys({1, 8}); }
    QTemporaryDir Dir;
    QDateTime Now = QDateTime(QDate(2026, 3, 1), QTime(23, 59, 30), Qt::UTC);

    QString Path(const QString& name) const { return Dir.filePath(name); }
    QString UserIni() const { return Path(QStringLiteral("user.ini")); }
    QString ProgramIni() const { return Path(QStringLiteral("program.ini")); }
    TIniFile User() const { return TIniFile(UserIni()); }
    TIniFile Program() const { return TIniFile(ProgramIni()); }
    // Saves keep writing the old format (the setting off).
    void KeepOldFormat() const { Program().WriteBool("Options", "SealedFormat", false); }

    std::unique_ptr<TwMain> Create() {
        TwMain::TOptions options;
        options.UserSettingsFile = UserIni();
        options.ProgramSettingsFile = ProgramIni();
        options.Clock = [this] { return Now; };
        return std::make_unique<TwMain>(options);
    }
};
