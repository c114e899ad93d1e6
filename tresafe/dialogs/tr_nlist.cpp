/*
 * Builds the dialog for a new TAN list and hands its choices back through getters; it creates no
 * list itself. The constructor lays out a headline band, four exclusive kind buttons, two number
 * fields and a name field. Every click on a kind runs AdaptSecondNumber, which relabels, re-ranges
 * and shows or hides the fields to fit that kind. Execute runs the same adaptation once before
 * exec, because a kind checked by code sends no clicked signal. The number getters read through
 * FieldValue, which takes the typed text held to the field's range.
 */
#include "tr_nlist.h"

#include "tl_utils.h"
#include "tr_dlgframe.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

// The longest recovery code a list can hold: a key file field fits more, but no
// service prints longer codes.
constexpr int kMaxCodeLength = 40;

// Makes a spin box owned by parent with a fixed width of 80; the caller sets the range and start
// value right after.
QSpinBox* NumberField(QWidget* parent, const char* name) {
    auto* field = new QSpinBox(parent);
    field->setObjectName(name);
    // A typed number outside the range becomes its nearest end when the field is left.
    field->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    field->setFixedWidth(80);
    return field;
}

// The typed number, held to the range; a text that is no number gives the minimum.
int FieldValue(const QSpinBox* field) {
    // With a range of 1 to 10, the text "25" gives 10, "0" gives 1, and a text that does not parse
    // as a number gives 1.
    bool ok = false;
    const int value = field->cleanText().toInt(&ok);
    return ok ? std::clamp(value, field->minimum(), field->maximum()) : field->minimum();
}

} // namespace

TwNewTANList::TwNewTANList(QWidget* owner) : TFramedDialog(owner, "wNewTANList", "Neue TAN-Liste anlegen") {

    QWidget* pnTop =
        CreateHeadlineBand(this, "Neue Liste mit Transaktions- und ggf. Bestätigungsnummer anlegen.");

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto* hint =
        new QLabel("Wählen Sie, ob Sie eine TAN- oder eine TAN- und BEN-Liste anlegen wollen und legen "
                   "Sie die Länge der TANs und ggf. BENs fest:",
                   this);
    hint->setWordWrap(true);
    auto* hintRow = new QHBoxLayout;
    hintRow->addWidget(icon);
    hintRow->addWidget(hint, 1);

    rbNurTAN = new QRadioButton("Liste mit &Transaktionsnummern (TAN)", this);
    rbNurTAN->setObjectName("rbNurTAN");
    rbTANundBEN = new QRadioButton("Liste mit Transaktions- und &Bestätigungsnummern (TAN und BEN)", this);
    rbTANundBEN->setObjectName("rbTANundBEN");
    rbIndizierteTan = new QRadioButton("Liste mit &indizierten Transaktionsnummern (iTAN)", this);
    rbIndizierteTan->setObjectName("rbIndizierteTan");
    rbWiederherstellungscodes = new QRadioButton("&Wiederherstellungscodes eines Dienstes", this);
    rbWiederherstellungscodes->setObjectName("rbWiederherstellungscodes");
    // TANs only is checked at opening; the exclusive QButtonGroup then keeps one kind checked at
    // any time.
    rbNurTAN->setChecked(true);
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* button : {rbNurTAN, rbTANundBEN, rbIndizierteTan, rbWiederherstellungscodes})
        kinds->addButton(button);

    // Both fields start with the TAN and BEN defaults, 6 and 3 within 1 to 10; AdaptSecondNumber
    // changes them when the kind changes.
    edTANLen = NumberField(this, "edTANLen");
    edTANLen->setRange(1, 10);
    edTANLen->setValue(6);
    edBENLen = NumberField(this, "edBENLen");
    edBENLen->setRange(1, 10);
    edBENLen->setValue(3);
    edListName = new QLineEdit("neue Liste", this);
    edListName->setObjectName("edListName");
    edListName->setValidator(new TtvAnsiValidator(edListName));

    auto* form = new QFormLayout;
    txTANLen = new QLabel("Länge der T&ANs:", this);
    txTANLen->setObjectName("txTANLen");
    txTANLen->setBuddy(edTANLen);
    form->addRow(txTANLen, edTANLen);
    txBENLen = new QLabel("Länge der B&ENs:", this);
    txBENLen->setObjectName("txBENLen");
    txBENLen->setBuddy(edBENLen);
    form->addRow(txBENLen, edBENLen);
    auto* txListName = new QLabel("Bezeichnung der &Liste:", this);
    txListName->setBuddy(edListName);
    form->addRow(txListName, edListName);

    QHBoxLayout* buttons = CreateOkCancelRow(this, btOk, btCancel);
    auto* content = new QVBoxLayout;
    content->addLayout(hintRow);
    content->addWidget(rbNurTAN);
    content->addWidget(rbTANundBEN);
    content->addWidget(rbIndizierteTan);
    content->addWidget(rbWiederherstellungscodes);
    content->addLayout(form);
    content->addStretch();
    SetFrame(pnTop, content, buttons);
    // The size is fixed once, while every row is still visible, so it does not follow rows hidden
    // later; it is at least 420 wide.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));

    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // clicked is emitted for user clicks only, not for setChecked, so a kind set in code depends
    // on Execute's call to AdaptSecondNumber.
    for (QRadioButton* button : {rbNurTAN, rbTANundBEN, rbIndizierteTan, rbWiederherstellungscodes})
        connect(button, &QRadioButton::clicked, this, &TwNewTANList::AdaptSecondNumber);
}

// A click on kind 1 or 2 resets the second field's label, range and value, even when that kind was
// already checked, so a number typed for one kind is not carried to the other. TANs only and
// recovery codes leave the field as it is and only hide it.
void TwNewTANList::AdaptSecondNumber() {
    if (rbTANundBEN->isChecked()) {
        txBENLen->setText("Länge der B&ENs:");
        edBENLen->setRange(1, 10);
        edBENLen->setValue(3);
    } else if (rbIndizierteTan->isChecked()) {
        txBENLen->setText("Index der &ersten TAN:");
        // As a first index any int is accepted, negative ones too.
        edBENLen->setRange(INT_MIN, INT_MAX);
        edBENLen->setValue(1);
    }
    // Recovery codes are longer than TANs ("abcd-efgh-ijkl-mnop").
    const bool codes = rbWiederherstellungscodes->isChecked();
    // The TAN length resets only when switching between codes and the other kinds. A length of 8
    // typed for TANs stays 8 on moving to TAN and BEN. Moving to codes sets a range of 1 to 40 and
    // the value 9, and moving back sets 1 to 10 and 6.
    if (codes != FCodesRange) {
        FCodesRange = codes;
        txTANLen->setText(codes ? "Länge der Co&des:" : "Länge der T&ANs:");
        edTANLen->setRange(1, codes ? kMaxCodeLength : 10);
        edTANLen->setValue(codes ? 9 : 6);
    }
    // The layout keeps its place while the row is hidden.
    const bool shown = !rbNurTAN->isChecked() && !codes;
    // The second row shows only for TAN and BEN lists and for indexed TANs.
    txBENLen->setVisible(shown);
    edBENLen->setVisible(shown);
}

bool TwNewTANList::Execute() {
    // Runs before exec so the labels, ranges and visible rows match whichever kind is checked,
    // including one checked through the public buttons before the call.
    AdaptSecondNumber();
    return exec() == QDialog::Accepted;
}

int TwNewTANList::TanLength() const {
    return FieldValue(edTANLen);
}

int TwNewTANList::ListKind() const {
    // Recovery codes check neither tested button and so give 0; callers tell them apart from plain
    // TANs with RecoveryCodes.
    return rbIndizierteTan->isChecked() ? 2 : rbTANundBEN->isChecked() ? 1 : 0;
}

int TwNewTANList::SecondNumber() const {
    // Returns the field's number even when the field is hidden; it means the BEN length or the
    // first index only for kinds 1 and 2.
    return FieldValue(edBENLen);
}

bool TwNewTANList::RecoveryCodes() const {
    return rbWiederherstellungscodes->isChecked();
}

QString TwNewTANList::ListName() const {
    // The text as typed, not trimmed; it may be empty.
    return edListName->text();
}
