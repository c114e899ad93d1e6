/*
 * Edits one TAN entry of a TTanList in a framed dialog. EditTan and NewTan set the mode and the
 * list, then Run fills the controls, shows the dialog modally and stores the fields if it is
 * accepted. The list's Kind decides the second field: it is hidden for 0, shown as a BEN with a
 * clipboard button for 1, and shown as an index for 2. The Used checkbox switches the layout: an
 * unused TAN keeps TAN and BEN editable and the booking fields disabled, while a used one makes
 * TAN and BEN read-only and enables date, amount, currency and description. OkClicked checks the
 * values before accept, and Store writes them and marks the owning list modified only when Changed
 * reports a difference.
 */
#include "tr_tan.h"

#include "tl_ctrls.h"
#include "tl_msgbx.h"
#include "tl_utils.h"
#include "tr_class.h"
#include "tr_dlgframe.h"
#include "tr_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Currency codes are cut to three characters in the field and again when stored.
constexpr int kCurrencyLength = 3;

// Whether the amount fits the key file: a signed 32-bit count of hundredths.
bool StorableAmount(double amount) {
    // Example: 21474836.47 gives 2147483647 hundredths, which fits; 21474836.48 gives 2147483648,
    // which does not.
    const double hundredths = std::nearbyint(amount * 100.0);
    return hundredths >= -2147483648.0 && hundredths <= 2147483647.0;
}

// Digits always pass; for recovery codes, ASCII letters of either case and "-" pass too.
bool IsTanChar(char16_t c, bool recoveryCodes) {
    if (c >= '0' && c <= '9')
        return true;
    return recoveryCodes && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-');
}

// Text that ToAnsi cannot convert is stored as an empty string instead of failing.
std::string Stored(const QString& text) {
    return ToAnsi(text).value_or(std::string());
}

} // namespace

// copySecret is the caller's route to the clipboard for TAN and BEN; the dialog only passes the
// field text to it.
TwTanProperties::TwTanProperties(QWidget* owner, const QString& currency,
                                 std::function<void(const QString&)> copySecret)
    : TFramedDialog(owner, "wTanProperties", "TAN-Eigenschaften"), FCurrency(currency),
      FCopySecret(std::move(copySecret)) {

    QWidget* pnTop = CreateHeadlineBand(this, "TAN bearbeiten", &txHeadline);

    // The TAN and BEN edits share the ANSI validator and go through eventFilter for every key.
    auto numberEdit = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setValidator(new TtvAnsiValidator(edit));
        edit->installEventFilter(this);
        return edit;
    };
    auto button = [this](const char* caption, const char* name) {
        auto* result = new QPushButton(caption, this);
        result->setObjectName(name);
        result->setAutoDefault(false);
        return result;
    };
    auto label = [this](const char* caption, const char* name, QWidget* buddy) {
        auto* result = new QLabel(caption, this);
        result->setObjectName(name);
        result->setBuddy(buddy);
        return result;
    };

    edTan = numberEdit("edTan");
    btTanClipboard = button("Zwischen&ablage", "btTanClipboard");
    edBen = numberEdit("edBen");
    btBenClipboard = button("Z&wischenablage", "btBenClipboard");
    cbUsed = new QCheckBox("&Verbraucht", this);
    cbUsed->setObjectName("cbUsed");
    edDate = new TtvEdit(this);
    edDate->setObjectName("edDate");
    edDate->SetEditStyle(tveDate);
    edAmount = new TtvEdit(this);
    edAmount->setObjectName("edAmount");
    edAmount->SetEditStyle(tveFloat);
    edAmount->SetDecimals(2);
    edAmount->SetAlignment(Qt::AlignRight);
    cbCurrency = new QComboBox(this);
    cbCurrency->setObjectName("cbCurrency");
    cbCurrency->setEditable(true);
    cbCurrency->setInsertPolicy(QComboBox::NoInsert);
    cbCurrency->addItems({"EUR", "USD"});
    cbCurrency->lineEdit()->setMaxLength(kCurrencyLength);
    cbCurrency->lineEdit()->setValidator(new TtvAnsiValidator(cbCurrency));
    // The filter on the currency's line edit turns lower-case letters into upper case as they are
    // typed.
    cbCurrency->lineEdit()->installEventFilter(this);
    cbCurrency->setEditText("EUR");
    cbCurrency->setFixedWidth(70);
    edDescription = new QLineEdit(this);
    edDescription->setObjectName("edDescription");
    edDescription->setMaxLength(kTextWidth);
    edDescription->setValidator(new TtvAnsiValidator(edDescription));

    auto* txTan = label("&TAN:", "txTan", edTan);
    txBen = label("&BEN:", "txBen", edBen);
    txDate = label("&Datum:", "txDate", edDate);
    txAmount = label("B&etrag:", "txAmount", edAmount);
    txDescription = label("Verwendungs&zweck:", "txDescription", edDescription);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* grid = new QGridLayout;
    grid->addWidget(txTan, 0, 0);
    grid->addWidget(edTan, 0, 1, 1, 2);
    grid->addWidget(btTanClipboard, 0, 3);
    grid->addWidget(txBen, 1, 0);
    grid->addWidget(edBen, 1, 1, 1, 2);
    grid->addWidget(btBenClipboard, 1, 3);
    grid->addWidget(line, 2, 0, 1, 4);
    grid->addWidget(cbUsed, 3, 1, 1, 3);
    grid->addWidget(txDate, 4, 0);
    grid->addWidget(edDate, 4, 1);
    grid->addWidget(txAmount, 5, 0);
    grid->addWidget(edAmount, 5, 1);
    grid->addWidget(cbCurrency, 5, 2, Qt::AlignLeft);
    grid->addWidget(txDescription, 6, 0);
    grid->addWidget(edDescription, 6, 1, 1, 3);
    grid->setColumnStretch(1, 1);

    QHBoxLayout* buttons = CreateOkCancelRow(this, btOk, btCancel);
    auto* content = new QVBoxLayout;
    content->addLayout(grid);
    content->addStretch();
    SetFrame(pnTop, content, buttons);
    // The width is at least 400 pixels and the height comes from the layout; the size is then
    // fixed.
    setFixedSize(sizeHint().expandedTo(QSize(400, 0)));

    connect(btOk, &QPushButton::clicked, this, &TwTanProperties::OkClicked);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbUsed, &QCheckBox::clicked, this, &TwTanProperties::UsedClicked);
    connect(btTanClipboard, &QPushButton::clicked, this, [this] { FCopySecret(edTan->text()); });
    connect(btBenClipboard, &QPushButton::clicked, this, [this] { FCopySecret(edBen->text()); });
}

// Only keys that produce printable text are examined: text below 32, such as Backspace or Ctrl+V,
// falls through to the default handling. Returning true swallows the key.
bool TwTanProperties::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0) >= QChar(32)) {
            if (watched == edTan || watched == edBen) {
                // Only digits, and for recovery codes ASCII letters and dashes too;
                // control characters (Backspace, the clipboard keys) pass.
                const char16_t c = text.at(0).unicode();
                // Letters and dashes are allowed only in the TAN field of a recovery-code list;
                // the BEN or index field stays digits only.
                const bool codes = FList && FList->RecoveryCodes && watched == edTan;
                if (!IsTanChar(c, codes))
                    return true;
            } else if (watched == cbCurrency->lineEdit() && text.at(0) >= 'a' && text.at(0) <= 'z') {
                cbCurrency->lineEdit()->insert(text.toUpper());
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TwTanProperties::EditTan(TTan* tan, bool nextTan) {
    // A null TAN, or one without an owning list, returns false without showing the dialog.
    if (!tan || !tan->Owner())
        return false;
    txHeadline->setText("Bearbeiten Sie die Daten der TAN.");
    FNewTan = false;
    // nextTan means the TAN is being used now: FillControls checks it as used, dates it today and
    // puts the focus on the amount.
    FNextTan = nextTan;
    FTan = tan;
    FList = tan->Owner();
    return Run();
}

bool TwTanProperties::NewTan(TTanList& list) {
    txHeadline->setText("Geben Sie die Daten der neuen TAN ein.");
    FNewTan = true;
    FNextTan = false;
    FTan = nullptr;
    FList = &list;
    return Run();
}

bool TwTanProperties::Run() {
    FillControls();
    if (exec() != QDialog::Accepted)
        return false;
    Store();
    return true;
}

void TwTanProperties::FillControls() {
    const TTanList& list = *FList;
    if (FNewTan) {
        edTan->clear();
        // For an index list, a new TAN's index is proposed as Count() + FirstIndex; for example,
        // three entries starting at 1 give 4.
        edBen->setText(list.Kind == 2 ? QString::number(list.Count() + list.FirstIndex) : QString());
        cbUsed->setChecked(false);
        edDate->SetAsDate(0);
        edAmount->clear();
        cbCurrency->setEditText(FCurrency.left(kCurrencyLength));
        edDescription->clear();
    } else {
        edTan->setText(FromAnsi(FTan->Tan()));
        edBen->setText(list.Kind == 1   ? FromAnsi(FTan->Ben())
                       : list.Kind == 2 ? QString::number(FTan->Number())
                                        : QString());
        cbUsed->setChecked(FNextTan || FTan->Used());
        edDate->SetAsDate(FNextTan ? Today() : FTan->Date());
        edAmount->SetAsFloat(FTan->Amount());
        const QString currency = FromAnsi(FTan->Currency());
        cbCurrency->setEditText(currency.isEmpty() ? FCurrency.left(kCurrencyLength) : currency);
        edDescription->setText(FromAnsi(FTan->Description()));
    }
    edTan->setMaxLength(std::max(list.TanLength, 0));
    txBen->setVisible(list.Kind != 0);
    edBen->setVisible(list.Kind != 0);
    btBenClipboard->setVisible(list.Kind == 1);
    if (list.Kind == 1) {
        txBen->setText("B&EN:");
        edBen->setMaxLength(std::max(list.BenLength, 0));
    } else if (list.Kind == 2) {
        txBen->setText("Ind&ex:");
        edBen->setEnabled(true);
        edBen->setMaxLength(3);
    }
    // This call must follow the setChecked above, because only clicked is connected and setChecked
    // does not emit it, so the enabled and read-only state would otherwise not match the checkbox.
    ApplyUsedState();

    // Focus goes to the amount for a next TAN, to the TAN field for a new one, and to the checkbox
    // otherwise.
    QLineEdit* first = FNextTan ? static_cast<QLineEdit*>(edAmount) : FNewTan ? edTan : nullptr;
    if (first) {
        first->setFocus();
        first->selectAll();
    } else {
        cbUsed->setFocus();
    }
}

void TwTanProperties::ApplyUsedState() {
    const bool used = cbUsed->isChecked();
    edTan->setReadOnly(used);
    edBen->setReadOnly(used);
    for (QWidget* control : std::initializer_list<QWidget*>{txDate, edDate, txAmount, edAmount, cbCurrency,
                                                            txDescription, edDescription})
        control->setEnabled(used);
}

void TwTanProperties::UsedClicked() {
    ApplyUsedState();
    // Today's date is set only for a new TAN or one that was not used before, so checking the box
    // again on a used TAN keeps its original date.
    if (cbUsed->isChecked() && (FNewTan || !FTan->Used()))
        edDate->SetAsDate(Today());
}

void TwTanProperties::OkClicked() {
    // Checked before anything is stored, so that a refused value leaves the
    // list as it was and the dialog open.
    if (!CheckDateField(edDate, QStringLiteral("Datum")))
        return;
    if (!StorableAmount(edAmount->AsFloat())) {
        ShowMessageText("Der Betrag ist zu groß.", mkWarning, mbOK);
        edAmount->setFocus();
        edAmount->selectAll();
        return;
    }
    accept();
}

bool TwTanProperties::Changed() const {
    // New and next TANs always count as changed, so they are always stored. For an edit each field
    // is compared, and the BEN only for Kind 1.
    if (FNewTan || FNextTan)
        return true;
    const TTan& tan = *FTan;
    return FromAnsi(tan.Tan()) != edTan->text() ||
           (FList->Kind == 1 && FromAnsi(tan.Ben()) != edBen->text()) || tan.Used() != cbUsed->isChecked() ||
           tan.Date() != edDate->AsDate() || tan.Amount() != edAmount->AsFloat() ||
           FromAnsi(tan.Currency()) != cbCurrency->currentText() ||
           FromAnsi(tan.Description()) != edDescription->text();
}

void TwTanProperties::Store() {
    if (FNewTan) {
        // A new TAN is added to the list before Changed runs, and Changed returns true for it, so
        // its fields are always written.
        auto tan = std::make_unique<TTan>(FList);
        FTan = tan.get();
        FList->Add(std::move(tan));
    }
    if (!Changed())
        return;
    FTan->SetTan(Stored(edTan->text()));
    // The store keeps a BEN only for lists with a BEN length: an index shown
    // for an indexed list is never stored.
    FTan->SetBen(Stored(edBen->text()));
    FTan->SetUsed(cbUsed->isChecked());
    FTan->SetDate(edDate->AsDate());
    FTan->SetAmount(edAmount->AsFloat());
    // The currency is cut to three characters again, because currentText may hold an item longer
    // than the edit allows.
    FTan->SetCurrency(Stored(cbCurrency->currentText().left(kCurrencyLength)));
    FTan->SetDescription(Stored(edDescription->text()));
    // The modified flag is set only when the list has an owning secret list.
    if (TSecretList* keys = FList->Owner())
        keys->SetModified(true);
}
