// The new TAN list dialog: kind, TAN length, BEN length or first index, and
// name of a TAN list. It creates nothing; the caller reads the choices after OK.
#pragma once

#include "tr_dlgframe.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TwNewTANList : public TFramedDialog {
    Q_OBJECT
public:
    explicit TwNewTANList(QWidget* owner = nullptr);

    // Adapts the second number to the checked kind and shows the dialog;
    // true exactly when it ended with OK.
    bool Execute();

    int TanLength() const;
    // 0 TANs only (also recovery codes), 1 TANs with BENs, 2 indexed TANs.
    int ListKind() const;
    // A list of a service's recovery codes ("Wiederherstellungscodes").
    bool RecoveryCodes() const;
    // The BEN length (kind 1) or the index of the first TAN (kind 2).
    int SecondNumber() const;
    QString ListName() const;

    QRadioButton* rbNurTAN;
    QRadioButton* rbTANundBEN;
    QRadioButton* rbIndizierteTan;
    QRadioButton* rbWiederherstellungscodes;
    QLabel* txTANLen;
    QSpinBox* edTANLen;
    QLabel* txBENLen;
    QSpinBox* edBENLen;
    QLineEdit* edListName;
    QPushButton* btOk;
    QPushButton* btCancel;

private:
    void AdaptSecondNumber();
    bool FCodesRange = false; // the TAN length field has the range of codes
};
