// A stand-in for the main window as the panes see it: it owns a document,
// records what the panes ask of the window and offers the commands the panes
// run by name. Tests bind commands to pane methods with AddAction; what the
// panes say to each other goes through their signals, which tests watch.
#pragma once

#include "tr_class.h"
#include "tr_document.h"
#include "tr_host.h"

#include <QAction>
#include <QObject>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class TFakeHost : public TMainHost {
public:
    TFakeHost() { FDocument->New("geheim"); }

    // A command by name; disabled ones are not run by the panes.
    QAction* AddAction(const QString& name, std::function<void()> run = {}) {
        auto* action = new QAction(name, &FActionOwner);
        action->setObjectName(name);
        if (run)
            QObject::connect(action, &QAction::triggered, [run] { run(); });
        FActions[name] = action;
        return action;
    }

    TwDocument& Document() const override { return *FDocument; }
    TSecretList& Keys() override { return FDocument->Keys(); }
    QAction* Action(const QString& name) const override {
        const auto found = FActions.find(name);
        return found == FActions.end() ? nullptr : found->second;
    }
    void UpdateActions() override {
        ++UpdateActionsCount;
        if (OnUpdateActions)
            OnUpdateActions();
    }
    QWidget* DialogOwner() override { return Owner; }
    void SetHeaderCaption(const QString& caption) override { Caption = caption; }
    void CloseCategoriesDropDown() override { ++DropDownClosed; }
    bool ToggleTaskbar() override { return ++TaskbarToggles % 2 == 0; }
    QString ProgramVersion() const override { return "4.10"; }
    void ResetInactivity() override { ++ResetInactivityCount; }
    TDoubleClickAction DoubleClickAction() const override { return DoubleClick; }
    QString CurrencySymbol() const override { return Currency; }
    QStringList RecentFiles() const override { return {}; }
    void OpenRecentFile(int) override {}
    void ClearRecentFiles() override {}

    // Adds a key with the given fields and returns its index.
    int AddKey(const char* description, const char* login = "", int category = 0) {
        auto key = std::make_unique<TSecret>(&Keys());
        key->SetDescription(description);
        key->SetLogin(login);
        key->SetCategory(static_cast<unsigned char>(category));
        return Keys().Add(std::move(key));
    }
    void SetReadOnly(bool readOnly) { FDocument->SetReadOnly(readOnly); }

    TDoubleClickAction DoubleClick = dcEditKey;
    QWidget* Owner = nullptr;
    std::function<void()> OnUpdateActions;
    QString Currency = "EUR";

    QString Caption;
    int UpdateActionsCount = 0;
    int ResetInactivityCount = 0;
    int DropDownClosed = 0;
    int TaskbarToggles = 0;

private:
    std::unique_ptr<TwDocument> FDocument = std::make_unique<TwDocument>();
    QObject FActionOwner;
    std::map<QString, QAction*> FActions;
};
