/*
 * Shows the results of a password health check in a dialog and lets the person jump to a listed
 * key. Execute calls Start, which clears the model, starts THealthJob and polls its progress on a
 * timer. The job's Finished signal runs CheckFinished, which fills THealthReportModel from the
 * result. The view reads that model through THealthSortModel. A double-click or Enter on a row
 * stores the key index and accepts; Execute returns that index, or -1 when the dialog closes
 * without a pick. The window's size and column widths are kept in the "HealthReport" settings
 * section.
 */
#include "tr_healthreport.h"
#include "tr_dlgframe.h"

#include "tl_ctrls.h"
#include "tr_health.h"
#include "tr_dlgsettings.h"
#include "tr_healthjob.h"
#include "tr_placement.h"
#include "tr_text.h"
#include "tr_strength.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace {

// How often the progress bar is refreshed from the running job.
constexpr int kProgressInterval = 50; // ms
// Section of the user settings that keeps the window's size and columns.
const QString kSection = QStringLiteral("HealthReport");

// A weak password shows its strength word and its bits rounded down, so 47.9 bits becomes "(47
// Bit)". Expiring leaves the switch for the final return.
QString ReasonText(const THealthFinding& finding) {
    switch (finding.Reason) {
    case THealthReason::Weak:
        return QStringLiteral("%1 (%2 Bit)")
            .arg(QString::fromUtf8(StrengthWord(StrengthOf(finding.Bits))))
            .arg(static_cast<int>(std::floor(finding.Bits)));
    case THealthReason::Empty:
        return QStringLiteral("leer");
    case THealthReason::Reused:
        return QStringLiteral("mehrfach verwendet (Gruppe %1, %2 Schlüssel)")
            .arg(finding.Group)
            .arg(finding.GroupSize);
    case THealthReason::Expired:
        return QStringLiteral("abgelaufen");
    case THealthReason::Expiring:
        break;
    }
    return QStringLiteral("läuft bald ab");
}

} // namespace

// ---- THealthReportModel ----

THealthReportModel::THealthReportModel(QObject* parent) : QAbstractTableModel(parent) {}

// Findings of the same key are expected to follow each other, so the description and category are
// read once per run of findings. Findings whose key lies outside the list are skipped. Category 0
// reads "Nicht abgelegt"; 1 to n index categories[number-1]; anything above n stays blank.
void THealthReportModel::Fill(const TSecretList& keys, const THealthCheck& check) {
    beginResetModel();
    FRows.clear();
    TSecretReader reader(keys);
    const auto& categories = keys.Categories();
    int lastKey = -1;
    QString description, category;
    for (const THealthFinding& finding : check.Findings()) {
        if (finding.Key < 0 || finding.Key >= keys.Count())
            continue;
        if (finding.Key != lastKey) {
            const TSecret& key = *keys.Items(finding.Key);
            description = FromAnsi(reader.Text(key, TSecretField::Description));
            const int number = key.Category();
            if (number == 0)
                category = QStringLiteral("Nicht abgelegt");
            else if (number <= static_cast<int>(categories.size()))
                category = FromAnsi(categories[number - 1]);
            else
                category.clear();
            lastKey = finding.Key;
        }
        FRows.push_back({finding.Key, description, category, ReasonText(finding),
                         static_cast<int>(finding.Reason) * 0x10000 + finding.Group, finding.Date});
    }
    endResetModel();
}

void THealthReportModel::Clear() {
    beginResetModel();
    FRows.clear();
    endResetModel();
}

int THealthReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int THealthReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : colCount;
}

QVariant THealthReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TRow& row = FRows[index.row()];
    // KeyRole answers for any column, which lets the sort model and Pick get the key from whatever
    // cell they hold.
    if (role == KeyRole)
        return row.Key;
    if (role != Qt::DisplayRole && role != SortRole)
        return {};
    switch (index.column()) {
    case colDescription:
        return row.Description;
    case colCategory:
        return row.Category;
    case colReason:
        // Sorting uses the numeric reason order, while display shows the text.
        return role == SortRole ? QVariant(row.ReasonOrder) : QVariant(row.Reason);
    case colDate:
        if (role == SortRole)
            return row.Date;
        // Days of 0 or less show as blank, but they still sort by their number.
        return row.Date > 0 ? DayNumberToDate(row.Date).toString(FormatSettings().ShortDateFormat)
                            : QString();
    default:
        return {};
    }
}

QVariant THealthReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The order of the titles must match the column enumeration.
    static const char* const titles[] = {"Bezeichnung", "Kategorie", "Grund", "Datum"};
    return section >= 0 && section < colCount ? QString::fromUtf8(titles[section]) : QVariant();
}

// ---- THealthSortModel ----

bool THealthSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // Text columns compare case-insensitively. Reason and date compare as numbers.
    const QVariant a = left.data(THealthReportModel::SortRole), b = right.data(THealthReportModel::SortRole);
    if (left.column() == THealthReportModel::colDescription ||
        left.column() == THealthReportModel::colCategory) {
        const int order = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        if (order != 0)
            return order < 0;
    } else if (a.toDouble() != b.toDouble()) {
        return a.toDouble() < b.toDouble();
    }
    // Equal values stay in key order whichever way the column is sorted.
    const int keyA = left.data(THealthReportModel::KeyRole).toInt();
    const int keyB = right.data(THealthReportModel::KeyRole).toInt();
    // For descending order the proxy compares with its arguments swapped. Flipping the key test
    // here therefore still yields ascending key order among tied rows.
    return sortOrder() == Qt::AscendingOrder ? keyA < keyB : keyA > keyB;
}

// ---- TwHealthReport ----

TwHealthReport::TwHealthReport(const TSecretList& keys, TDateTime today, QWidget* owner)
    : QDialog(owner), FKeys(keys), FToday(today), FOwner(owner) {
    setObjectName(QStringLiteral("wHealthReport"));
    setWindowTitle(QStringLiteral("Passwörter prüfen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);

    QWidget* top = CreateHeadlineBand(
        this,
        QStringLiteral("Schlüssel mit schwachen, leeren oder mehrfach verwendeten Passwörtern und "
                       "abgelaufene oder bald ablaufende Schlüssel. Ein Doppelklick zeigt den Schlüssel."));

    txStatus = new QLabel(this);
    txStatus->setObjectName(QStringLiteral("txStatus"));
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));

    FJob = new THealthJob(this);
    FModel = new THealthReportModel(this);
    FSortModel = new THealthSortModel(this);
    FSortModel->setSourceModel(FModel);
    stReport = new QTreeView(this);
    stReport->setObjectName(QStringLiteral("stReport"));
    stReport->setRootIsDecorated(false);
    stReport->setUniformRowHeights(true);
    stReport->setAllColumnsShowFocus(true);
    stReport->setSelectionBehavior(QAbstractItemView::SelectRows);
    stReport->setSelectionMode(QAbstractItemView::SingleSelection);
    stReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stReport->setModel(FSortModel);
    stReport->setSortingEnabled(true);
    // Sorting by reason at the start groups the findings by kind and reuse group.
    stReport->sortByColumn(THealthReportModel::colReason, Qt::AscendingOrder);
    // Every column can be widened by the person; the last one takes what is left.
    QHeaderView* header = stReport->header();
    header->setStretchLastSection(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    const QFontMetrics metrics = stReport->fontMetrics();
    // Two average characters plus 8 pixels of room beside each measured text.
    const int padding = 2 * metrics.averageCharWidth() + 8;
    stReport->setColumnWidth(THealthReportModel::colDescription, 200);
    stReport->setColumnWidth(THealthReportModel::colCategory, 120);
    // Wide enough for the longest reason and a date, so that nothing that
    // says why a key is listed starts out of sight.
    stReport->setColumnWidth(
        THealthReportModel::colReason,
        metrics.horizontalAdvance(QStringLiteral("mehrfach verwendet (Gruppe 999, 99 Schlüssel)")) + padding);
    // The date column fits either a sample date or the header title, whichever is wider.
    stReport->setColumnWidth(THealthReportModel::colDate,
                             std::max(metrics.horizontalAdvance(QStringLiteral("88.88.8888")),
                                      header->fontMetrics().horizontalAdvance(QStringLiteral("Datum"))) +
                                 padding);
    // Enter in the view is handled in eventFilter rather than by the dialog.
    stReport->installEventFilter(this);
    connect(stReport, &QTreeView::doubleClicked, this, &TwHealthReport::Pick);

    btCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    connect(btCancel, &QPushButton::clicked, this, &TwHealthReport::reject);
    auto* buttons = new QHBoxLayout;
    // The progress bar shares the button row and takes its free width.
    buttons->addWidget(pbProgress, 1);
    buttons->addStretch();
    buttons->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(top);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    body->addWidget(txStatus);
    body->addWidget(stReport, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);
    // The default width is the sum of the starting column widths plus frame, scroll bar and 16
    // pixels. The default height is 420.
    int columns = 0;
    for (int column = 0; column < THealthReportModel::colCount; ++column)
        columns += stReport->columnWidth(column);
    const int frame = 2 * stReport->frameWidth() + stReport->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    RestoreDialogSize(this, kSection, QSize(columns + frame + 16, 420));
    // This runs after the starting widths are set, so stored widths override them.
    RestoreColumnWidths(header, kSection);

    FProgressTimer = new QTimer(this);
    FProgressTimer->setInterval(kProgressInterval);
    connect(FProgressTimer, &QTimer::timeout, this, &TwHealthReport::ShowProgress);
    connect(FJob, &THealthJob::Finished, this, &TwHealthReport::CheckFinished);
}

TwHealthReport::~TwHealthReport() = default;

// Range 0..0 shows a busy bar until ShowProgress learns a total.
void TwHealthReport::Start() {
    FPickedKey = -1;
    FModel->Clear();
    btCancel->setText(QStringLiteral("Abbrechen"));
    txStatus->setText(QStringLiteral("Die Passwörter werden geprüft..."));
    pbProgress->setRange(0, 0);
    pbProgress->show();
    FJob->Start(FKeys, FToday);
    FProgressTimer->start();
}

bool TwHealthReport::Computing() const {
    return FJob->Running();
}

// Blocks in exec until the dialog closes and returns the picked key index, or -1.
int TwHealthReport::Execute() {
    Start();
    exec();
    return FPickedKey;
}

void TwHealthReport::ShowProgress() {
    const int total = FJob->Total();
    // While the job reports no total, the busy bar stays.
    if (total <= 0)
        return;
    pbProgress->setRange(0, total);
    // Done is clamped so the bar never passes its maximum.
    pbProgress->setValue(std::min(FJob->Done(), total));
}

void TwHealthReport::CheckFinished() {
    FProgressTimer->stop();
    pbProgress->hide();
    btCancel->setText(QStringLiteral("Schließen"));
    const THealthCheck* check = FJob->Result();
    // Without a result the list stays empty and only the status tells why.
    if (!check) {
        txStatus->setText(QStringLiteral("Die Prüfung wurde nicht abgeschlossen."));
        return;
    }
    FModel->Fill(FKeys, *check);
    const int listed = check->ListedKeys();
    if (listed == 0)
        txStatus->setText(QStringLiteral("Alle Passwörter sind in Ordnung."));
    else
        txStatus->setText(QStringLiteral("%1 Schlüssel sollten Sie sich ansehen:").arg(listed));
    // The first sorted row gets the focus, so Enter shows the top finding at once.
    if (FSortModel->rowCount() > 0) {
        stReport->setCurrentIndex(FSortModel->index(0, 0));
        stReport->setFocus();
    }
}

void TwHealthReport::Pick(const QModelIndex& index) {
    // Enter with no current row reaches here with an invalid index and does nothing.
    if (!index.isValid())
        return;
    FPickedKey = index.data(THealthReportModel::KeyRole).toInt();
    accept();
}

// Both accept and reject pass through here, so size and widths are kept however the dialog closes.
void TwHealthReport::done(int result) {
    StoreDialogSize(this, kSection);
    StoreColumnWidths(stReport->header(), kSection);
    QDialog::done(result);
}

void TwHealthReport::reject() {
    // Closing while the check runs stops it; nothing of it stays behind.
    FProgressTimer->stop();
    // The job is cancelled before the dialog closes, and any pick is dropped.
    FJob->Cancel();
    FPickedKey = -1;
    QDialog::reject();
}

bool TwHealthReport::eventFilter(QObject* watched, QEvent* event) {
    if (watched == stReport && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Pick(stReport->currentIndex());
            // Consuming the key keeps it from reaching the dialog as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TwHealthReport::showEvent(QShowEvent* event) {
    // Placement happens on the first show only, as in TFramedDialog.
    if (!FPlaced) {
        FPlaced = true;
        PlaceDialog(this, FOwner);
    }
    QDialog::showEvent(event);
}
