// The window side of importing from other password managers: the column
// assignment step for a CSV file of unknown layout and the preview that shows
// what an import will do before anything changes. The reading and planning
// live in tresafe/import/ and know nothing of widgets.
#pragma once

#include "tr_dlgframe.h"
#include "tr_import_plan.h"
#include "tr_import_readers.h"

#include <QByteArray>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;

// Shows the first rows of the file; each column gets a field or "(ignorieren)";
// separator, quote and encoding start as detected and can be changed, and the
// rows are read again at once.
class TwImportColumns : public TFramedDialog {
    Q_OBJECT
public:
    TwImportColumns(QWidget* owner, const QByteArray& bytes);
    TCsvMapping Mapping() const;

    QComboBox* cbSeparator;
    QComboBox* cbQuote;
    QComboBox* cbEncoding;
    QCheckBox* cxHeaderRow;
    QTableWidget* tbRows;
    QLabel* lbError;
    QPushButton* btOk;
    QPushButton* btCancel;

private:
    void Reread();
    TCsvOptions Options() const;

    const QByteArray& FBytes;
    std::vector<QComboBox*> FTargets;
};

// How many keys and categories the import adds, which entries lose something
// and why, and the two choices: characters the key file lacks (replace or skip
// the entry) and duplicates of existing keys (skip, keep both, replace).
class TwImportPreview : public TFramedDialog {
    Q_OBJECT
public:
    TwImportPreview(QWidget* owner, TImportPlan& plan);

    QLabel* lbSummary;
    QComboBox* cbCharacters;
    QComboBox* cbDuplicates;
    QTreeWidget* tvFindings;
    QPushButton* btOk;
    QPushButton* btCancel;

private:
    void Replan();
    void Show();

    TImportPlan& FPlan;
};
