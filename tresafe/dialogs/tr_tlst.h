// Block entry of TANs: the user types a whole sheet of TANs (and BENs) without
// Enter or Tab; each complete TAN or TAN/BEN pair joins the list on the right.
// The new ones are appended to the TAN list only after "Ok". A list of recovery
// codes also takes letters and dashes, Enter for a shorter code, and a whole
// pasted block.
#pragma once

#include "tr_dlgframe.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TTanList;

class TwTanListBulkEdit : public TFramedDialog {
    Q_OBJECT
public:
    explicit TwTanListBulkEdit(QWidget* owner = nullptr);

    // Prepares for the list, shows the dialog and on OK appends the entered
    // TANs. True exactly when it ended with OK.
    bool EnterTans(TTanList& list);
    // For a recovery code list: adds the codes of a block as services print
    // it (see ParseCodeBlock), says in txRecognised what it found, and returns
    // how many it added.
    int AddBlock(const QString& text);

    QLineEdit* edTan;
    QLabel* txBen;
    QLineEdit* edBen;
    QLabel* txHint;
    QPushButton* btPasteBlock;
    QLabel* txRecognised;
    QListWidget* lbTans;
    QPushButton* btOk;
    QPushButton* btCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Prepare();
    // Ok: an entry typed only in part (a short TAN, or a TAN without its full
    // BEN) never joins the list; the user decides whether to drop it or to
    // go back and complete it.
    void OkClicked();
    bool IsCodeList() const;
    // Handles a typed character in edTan or edBen; true when it was consumed.
    bool TypeChar(QLineEdit* edit, QChar ch);
    void AddLine(const QString& line);
    void Store();

    TTanList* FList = nullptr;
    bool FEntriesAdded = false;
};
