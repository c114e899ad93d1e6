// A stand-in for the main window as the panes see it: it owns a collection,
// records what the panes ask of the window and offers the commands the panes
// run by name. Tests bind commands to pane methods with AddAction.
#pragma once

#include "tr_class.h"
#include "tr_document.h"
#include "tr_host.h"

#include <QAction>
#include <QObject>
#include <QPrinter>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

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
    bool IsFileOpen() const override { return true; }
    bool IsReadOnly() const override { return ReadOnly; }
    QString FileName() const override { return {}; }
    QAction* Action(const QString& name) const override {
        const auto found = FActions.find(name);
        return found == FActions.end() ? nullptr : found->second;
    }
    void UpdateActions() override {
        ++UpdateActionsCount;
        if (OnUpdateActions)
            OnUpdateActions();
    }
    void ResetInactivity() override { ++ResetInactivityCount; }
    void SetHeaderCaption(const QString& caption) override { Caption = caption; }
    void ShowInfoPage(TInfoPage page) override { InfoPage = page; }
    void CloseCategoriesDropDown() override { ++DropDownClosed; }
    void ShowStartPage() override { ++StartPageShown; }
    void ShowCategory(int category) override { ShownCategories.push_back(category); }
    void ShowTanList(int index) override { ShownTanLists.push_back(index); }
    void ShowKeys(int category) override {
        ShownKeys.push_back(category);
        if (OnShowKeys)
            OnShowKeys(category);
    }
    QStringList RecentFiles() const override { return {}; }
    void OpenRecentFile(int) override {}
    QWidget* DialogOwner() override { return Owner; }
    TNodeKind SelectedNodeKind() override { return NodeKind ? NodeKind() : nkNone; }
    TNodeKind FocusedNodeKind() override { return NodeKind ? NodeKind() : nkNone; }
    int SelectedKeyIndex() override { return KeyIndex ? KeyIndex() : -1; }
    void ClearRecentFiles() override {}
    QString ProgramVersion() const override { return "4.10"; }
    void PrintKeyPage(int keyIndex, QPrinter& printer) override {
        PrintedKeys.push_back(keyIndex);
        if (OnPrintKeyPage)
            OnPrintKeyPage(keyIndex, printer);
    }
    int SelectedNodeNumber() override { return NodeNumber ? NodeNumber() : 0; }
    TDoubleClickAction DoubleClickAction() const override { return DoubleClick; }
    std::vector<int> DraggedKeys(const QMimeData* data) const override {
        return OnDraggedKeys ? OnDraggedKeys(data) : std::vector<int>();
    }
    void ClearKeyFilterText() override {
        ++FilterTextCleared;
        if (OnClearKeyFilterText)
            OnClearKeyFilterText();
    }
    void FillTanList(int index) override {
        FilledTanLists.push_back(index);
        if (OnFillTanList)
            OnFillTanList(index);
    }
    void AddTanListNode(int index) override { AddedTanListNodes.push_back(index); }
    void BuildCategoryTree() override { ++TreeBuilt; }
    void SelectTanListsRoot() override { ++TanListsRootSelected; }
    void RefreshCategoryTree() override { ++TreeRefreshed; }
    void CopySecret(const QString& text) override { CopiedSecrets.append(text); }
    QString CurrencySymbol() const override { return Currency; }
    void SelectKey(int keyIndex) override { SelectedKeys.push_back(keyIndex); }
    bool ToggleTaskbar() override { return ++TaskbarToggles % 2 == 0; }

    // Adds a key with the given fields and returns its index.
    int AddKey(const char* description, const char* login = "", int category = 0) {
        auto key = std::make_unique<TSecret>(&Keys());
        key->SetDescription(description);
        key->SetLogin(login);
        key->SetCategory(static_cast<unsigned char>(category));
        return Keys().Add(std::move(key));
    }

    bool ReadOnly = false;
    TDoubleClickAction DoubleClick = dcEditKey;
    QWidget* Owner = nullptr;
    std::function<TNodeKind()> NodeKind;
    std::function<int()> NodeNumber;
    std::function<int()> KeyIndex;
    std::function<void()> OnUpdateActions;
    std::function<void(int)> OnShowKeys;
    std::function<void()> OnClearKeyFilterText;
    std::function<std::vector<int>(const QMimeData*)> OnDraggedKeys;
    std::function<void(int, QPrinter&)> OnPrintKeyPage;
    std::function<void(int)> OnFillTanList;
    QString Currency = "EUR";

    QString Caption;
    int InfoPage = -1;
    int UpdateActionsCount = 0;
    int ResetInactivityCount = 0;
    int DropDownClosed = 0;
    int StartPageShown = 0;
    int FilterTextCleared = 0;
    int TreeBuilt = 0;
    int TanListsRootSelected = 0;
    int TreeRefreshed = 0;
    int TaskbarToggles = 0;
    QStringList CopiedSecrets;
    std::vector<int> ShownCategories, ShownTanLists, ShownKeys, FilledTanLists, PrintedKeys,
        AddedTanListNodes, SelectedKeys;

private:
    std::unique_ptr<TwDocument> FDocument = std::make_unique<TwDocument>();
    QObject FActionOwner;
    std::map<QString, QAction*> FActions;
};
