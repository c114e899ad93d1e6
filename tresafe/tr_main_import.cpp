// Moving keys in from other password managers and out to them: the window's
// side only (file choice, warnings, the two dialogs); reading, planning and
// writing live in tresafe/import/.
#include "tr_main.h"

#include "tr_docview.h"

#include "tl_fodlg.h"
#include "tl_msgbx.h"
#include "tr_cattree.h"
#include "tr_document.h"
#include "tr_errors.h"
#include "tr_history.h"
#include "tr_export_csv.h"
#include "tr_import.h"
#include "tr_wipe_qt.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Larger files are no export of a password manager; reading them would only
// tie up memory.
constexpr qint64 kMaxImportFile = 512LL * 1024 * 1024;

void ImportWarning(const QString& text) {
    ShowMessageBox(QStringLiteral("Import nicht möglich"), text, mkWarning, mbOK);
}

} // namespace

void TwMain::ImportFromOtherManager() {
    // No open document: the import starts a new one.
    if (!IsFileOpen()) {
        NewFile();
        if (!IsFileOpen())
            return;
    }
    TtvOpenDialog dialog(this);
    dialog.Title = QStringLiteral("Aus anderem Passwort-Manager importieren");
    dialog.Filter = QStringLiteral("Exporte (*.xml;*.csv;*.json)|*.xml;*.csv;*.json|Alle Dateien (*.*)|*.*");
    dialog.Options = ofFileMustExist | ofPathMustExist | ofHideReadOnly;
    if (!dialog.Execute()) {
        ResetInactivity();
        return;
    }
    QFile file(dialog.FileName);
    if (file.size() > kMaxImportFile) {
        ImportWarning(QStringLiteral("Die Datei ist mit %1 MB zu groß für einen Import.").arg(file.size() >> 20));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        ImportWarning(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden.").arg(dialog.FileName));
        return;
    }
    QByteArray bytes = file.readAll();
    file.close();
    // The file holds passwords in the clear: wipe the copy when done.
    struct TWipeAtEnd {
        QByteArray& Bytes;
        ~TWipeAtEnd() { Wipe(Bytes); }
    } wipe{bytes};
    bool imported = false;
    try {
        const TImportFormat format = DetectImportFormat(bytes);
        TImportSource source;
        if (format == TImportFormat::OtherCsv) {
            TwImportColumns columns(this, bytes);
            if (columns.exec() != QDialog::Accepted) {
                ResetInactivity();
                return;
            }
            source = ReadMappedCsv(bytes, columns.Mapping());
        } else {
            source = ReadImportFile(bytes, format);
        }
        TImportPlan plan(Keys(), std::move(source));
        TwImportPreview preview(this, plan);
        if (preview.exec() != QDialog::Accepted) {
            ResetInactivity();
            return;
        }
        // The whole import is one step of the undo history.
        TSecretList& keys = Keys();
        const int keysBefore = keys.Count();
        const int categoriesBefore = static_cast<int>(keys.Categories().size());
        std::vector<std::pair<int, TKeyState>> replaced;
        for (int index : plan.ReplacedKeys())
            replaced.emplace_back(index, CaptureKey(*keys.Items(index)));
        try {
            plan.Apply(keys);
        } catch (...) {
            // Half an import is no import: take back what went in.
            TImportCommand(keys, keysBefore, categoriesBefore, std::move(replaced)).undo();
            throw;
        }
        Document().Record(new TImportCommand(keys, keysBefore, categoriesBefore, std::move(replaced)));
        imported = true;
    } catch (const EImportError& e) {
        ImportWarning(e.Text());
    } catch (const Exception& e) {
        ImportWarning(QString::fromStdString(e.what()));
    }
    FView->Rebuild();
    // What came in is in view: all keys, not a start page that still counts
    // the keys from before.
    if (imported)
        FView->ShowCategory(-1);
    UpdateActions();
    ResetInactivity();
}

void TwMain::ExportCsvForOtherManagers() {
    const int answer = ShowMessageBox(
        QStringLiteral("Unverschlüsselt exportieren"),
        QStringLiteral("Die CSV-Datei enthält alle Passwörter im Klartext: Jeder, der sie lesen kann, kennt sie. "
                       "Löschen Sie die Datei, sobald der andere Passwort-Manager sie übernommen hat.\n\n"
                       "Nicht exportiert werden die Passwort-Historie, Ablaufdaten, Symbole und TAN-Listen.\n\n"
                       "Trotzdem exportieren?"),
        mkWarning, mbYesNo);
    if (answer != mrYes) {
        ResetInactivity();
        return;
    }
    TtvSaveDialog dialog(this);
    dialog.Title = QStringLiteral("Als CSV exportieren");
    dialog.DefaultExt = QStringLiteral("csv");
    dialog.Filter = QStringLiteral("CSV-Dateien (*.csv)|*.csv|Alle Dateien (*.*)|*.*");
    dialog.Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist;
    if (!FileName().isEmpty())
        dialog.FileName = QFileInfo(FileName()).completeBaseName() + QStringLiteral(".csv");
    if (dialog.Execute()) {
        try {
            ExportKeysToCsvFile(Keys(), dialog.FileName);
        } catch (const Exception& e) {
            ShowMessageBox(QStringLiteral("Export nicht möglich"), QString::fromStdString(e.what()), mkWarning,
                           mbOK);
        }
    }
    ResetInactivity();
}
