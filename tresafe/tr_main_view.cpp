// View switches: panes and bars the user shows and hides, each keeping its
// command's check mark equal to what is on screen, and the task bar strip
// that stands in for the whole window.
#include "tr_main.h"

#include "tr_docview.h"
#include "tr_keylist.h"
#include "tr_panels.h"
#include "tr_tanlist.h"
#include "tr_taskbar.h"

#include <QAction>
#include <QSplitter>
#include <QStatusBar>

bool TwMain::CategoriesDocked() const {
    return !ohMain->CaptionButton() && !FView->CategoriesPane()->isHidden();
}

void TwMain::ShowCategories(bool value) {
    if (ohMain->CaptionButton()) {
        // Undocked: the command drops the pane down over the window or closes it.
        if (value)
            ohMain->OpenDropDown(std::max(FCatWidth, 150), FView->Splitter()->height());
        else
            ohMain->CloseDropDown();
        Action("acViewCategories")->setChecked(false);
        return;
    }
    FView->CategoriesPane()->setVisible(value);
    ohMain->SetCaptionButton(!value);
    Action("acViewCategories")->setChecked(value);
}

void TwMain::ToggleCategoriesDocked() {
    const bool dock = ohMain->CaptionButton();
    ohMain->SetCaptionButton(!dock); // closing the drop-down gives the pane back
    FView->CategoriesPane()->setVisible(dock);
    Action("acViewCategories")->setChecked(dock);
}

void TwMain::CloseCategoriesDropDown() {
    if (ohMain->IsDroppedDown())
        ohMain->CloseDropDown();
}

void TwMain::ShowRemarks(bool value) {
    FView->KeyList()->ShowRemarks(value);
    Action("acViewRemarks")->setChecked(FView->KeyList()->RemarksVisible());
}

void TwMain::ShowTanInfo(bool value) {
    FView->TanList()->ShowInfo(value);
}

void TwMain::ShowStatusBar(bool value) {
    statusBar()->setVisible(value);
    Action("acViewStatusBar")->setChecked(value);
}

TwTaskbar* TwMain::Taskbar() const {
    return FTaskbar;
}

bool TwMain::ToggleTaskbar() {
    if (FTaskbar) {
        // The strip may be closing from one of its own commands: let it
        // finish before it goes.
        TwTaskbar* strip = FTaskbar;
        FTaskbar = nullptr;
        strip->hide();
        strip->deleteLater();
        show();
        raise();
        activateWindow();
        return true;
    }
    FTaskbar = new TwTaskbar(*this, FView->Clipboard());
    FView->FollowTaskbar(*FTaskbar);
    FTaskbar->Open(windowTitle());
    hide();
    return false;
}
