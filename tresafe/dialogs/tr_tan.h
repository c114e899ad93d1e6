// The TAN properties dialog: creates a TAN in a list, edits one, or shows the
// TAN that is to be used now (next-TAN mode) and records its use. It writes to
// the TAN only after "Ok", and only when something changed.
#pragma once

#include "tr_dlgframe.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TTan;
class TTanList;
class TtvEdit;

class TwTanProperties : public TFramedDialog {
    Q_OBJECT
public:
    // currency: the currency a TAN without one shows; copySecret puts a TAN
    // or BEN on the clipboard as the program's copy commands do.
    TwTanProperties(QWidget* owner, const QString& currency, std::function<void(const QString&)> copySecret);

    // True exactly when the dialog ended with OK.
    bool EditTan(TTan* tan, bool nextTan);
    // On OK the new TAN is appended to the list.
    bool NewTan(TTanList& list);

    QLabel* txHeadline;
    QLineEdit* edTan;
    QPushButton* btTanClipboard;
    QLabel* txBen;
    QLineEdit* edBen;
    QPushButton* btBenClipboard;
    QCheckBox* cbUsed;
    QLabel* txDate;
    TtvEdit* edDate;
    QLabel* txAmount;
    TtvEdit* edAmount;
    QComboBox* cbCurrency;
    QLabel* txDescription;
    QLineEdit* edDescription;
    QPushButton* btOk;
    QPushButton* btCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Run();
    void FillControls();
    void ApplyUsedState();
    void UsedClicked();
    void OkClicked();
    bool Changed() const;
    void Store();

    QString FCurrency;
    std::function<void(const QString&)> FCopySecret;
    bool FNewTan = false;
    bool FNextTan = false;
    TTan* FTan = nullptr;
    TTanList* FList = nullptr;
};
