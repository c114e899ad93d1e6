/*
 * Turns the public fields of TtvOpenDialog into a non-native QFileDialog, runs it modally and
 * writes the chosen files, filter index and read-only choice back into those fields. The save
 * variant only changes the default Options and the flag it passes to Run. One hook function is
 * shared by every dialog and is called shortly after each dialog is shown.
 */
#include "tl_fodlg.h"

#include "tl_msgbx.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QTimer>

namespace {

// A function-local static, so SetFileDialogHook and every dialog reach the same slot.
TFileDialogHook& Hook() {
    static TFileDialogHook hook;
    return hook;
}

// Qt's file dialog with the overwrite question of this program and the hook.
class TFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    // Run sets this only for saving with ofOverwritePrompt; Qt's own question is switched off
    // there, so it is asked just once.
    bool AskOverwrite = false;

    void accept() override {
        if (AskOverwrite && acceptMode() == AcceptSave) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty() && QFileInfo::exists(files.first())) {
                const QString question =
                    QStringLiteral("%1 ist bereits vorhanden.\nMöchten Sie sie ersetzen?")
                        .arg(QFileInfo(files.first()).fileName());
                // Any answer but yes returns without QFileDialog::accept, which leaves the dialog
                // open so another name can be chosen.
                if (ShowMessageBox(windowTitle(), question, mkConfirmation, mbYesNo) != mrYes)
                    return;
            }
        }
        QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        if (Hook())
            QTimer::singleShot(0, this, [this] {
                // Checked again because the dialog may have closed or the hook may have been
                // removed before the timer fired.
                if (isVisible() && Hook())
                    Hook()(*this);
            });
    }
};

// "Description|pattern;pattern|..." as Qt's name filters "Description (pattern pattern)".
QStringList NameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(u'|');
    // Parts are read in pairs, so a final description without a pattern part is dropped;
    // "Texte|*.txt;*.*" gives "Texte (*.txt *)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        QString description = parts[i].trimmed();
        // Qt reads the patterns from the last parenthesis: keep them out of the description.
        const qsizetype open = description.lastIndexOf(u'(');
        // With "Texte (*.txt)" the description becomes "Texte"; open > 0 keeps a description that
        // starts with "(".
        if (open > 0 && description.endsWith(u')'))
            description = description.left(open).trimmed();
        result << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return result;
}

} // namespace

TFileDialogHook SetFileDialogHook(TFileDialogHook hook) {
    // Puts the new hook in place and hands back the old one.
    return std::exchange(Hook(), std::move(hook));
}

TtvOpenDialog::TtvOpenDialog(QWidget* owner) : QObject(owner), FOwner(owner) {}

bool TtvOpenDialog::Execute() {
    return Run(false);
}

bool TtvOpenDialog::Run(bool save) {
    TFileDialog dialog(FOwner, Title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.AskOverwrite = save && (Options & ofOverwritePrompt);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (Options & ofAllowMultiSelect)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode((Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!DefaultExt.isEmpty())
        dialog.setDefaultSuffix(DefaultExt);

    const QStringList filters = NameFilters(Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // A FilterIndex outside 1..count leaves Qt's first filter selected.
        if (FilterIndex >= 1 && FilterIndex <= filters.size())
            dialog.selectNameFilter(filters[FilterIndex - 1]);
    }
    QString folder = InitialDir;
    // An absolute FileName's folder takes the place of InitialDir; only the bare name is then
    // preselected.
    if (!FileName.isEmpty() && QFileInfo(FileName).isAbsolute())
        folder = QFileInfo(FileName).absolutePath();
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!FileName.isEmpty())
        dialog.selectFile(QFileInfo(FileName).fileName());

    dialog.setViewMode(DefaultView == ovReport ? QFileDialog::Detail : QFileDialog::List);
    // The side bar is looked up by its object name; if there is none, ShowPlacesBar has no effect.
    if (QWidget* sidebar = dialog.findChild<QWidget*>(QStringLiteral("sidebar")))
        sidebar->setVisible(ShowPlacesBar);

    QCheckBox* readOnly = nullptr;
    if (!save && !(Options & ofHideReadOnly)) {
        readOnly = new QCheckBox(QStringLiteral("Schreibgeschützt öffnen"), &dialog);
        readOnly->setObjectName(QStringLiteral("cbReadOnly"));
        readOnly->setChecked(Options & ofReadOnly);
        // The check box gets a new full-width row only when the layout is a grid.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(readOnly, grid->rowCount(), 0, 1, grid->columnCount());
    }

    if (dialog.exec() != QDialog::Accepted)
        return false;
    Files = dialog.selectedFiles();
    if (Files.isEmpty())
        return false;
    FileName = Files.first();
    // The chosen filter is looked up in the same list that was passed to Qt, then turned back into
    // a 1-based index.
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    if (index >= 0)
        FilterIndex = static_cast<int>(index) + 1;
    // ofReadOnly changes only when the check box was shown.
    if (readOnly) {
        if (readOnly->isChecked())
            Options |= ofReadOnly;
        else
            Options &= ~ofReadOnly;
    }
    return true;
}

TtvSaveDialog::TtvSaveDialog(QWidget* owner) : TtvOpenDialog(owner) {
    // Replaces the base default, so the read-only box stays hidden and an overwrite is confirmed.
    Options = ofHideReadOnly | ofOverwritePrompt;
}

bool TtvSaveDialog::Execute() {
    return Run(true);
}
