// The password report ("Passwörter prüfen"): the keys whose password is weak,
// empty or used more than once, or whose expiry date has passed or comes
// within two weeks. It is computed in the background with a progress bar;
// a double click or Enter on a row picks that key for the main window.
#pragma once

#include "tr_class.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QSortFilterProxyModel>

#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeView;
class THealthCheck;
class THealthJob;

// One row per reason and key. Rows keep the check's order (key order); the
// proxy sorts them.
class THealthReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colDescription, colCategory, colReason, colDate, colCount };
    // The key index of a row (role of every column).
    static constexpr int KeyRole = Qt::UserRole;
    // Sort value of a cell.
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit THealthReportModel(QObject* parent = nullptr);

    // Reads descriptions and category names of the listed keys.
    void Fill(const TSecretList& keys, const THealthCheck& check);
    void Clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TRow {
        int Key;
        QString Description;
        QString Category;
        QString Reason;
        int ReasonOrder; // the reason, then the reuse group: keeps each group together
        TDateTime Date;
    };
    std::vector<TRow> FRows;
};

// Descriptions and categories without regard to case; reasons by kind and
// group; dates by day; ties in key order.
class THealthSortModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

class TwHealthReport : public QDialog {
    Q_OBJECT
public:
    // today: the day expiry dates are compared with (day number of the store).
    TwHealthReport(const TSecretList& keys, TDateTime today, QWidget* owner = nullptr);
    ~TwHealthReport() override;

    // Starts the check and shows the window modally. The key picked with a
    // double click or Enter, or -1 when the window was closed otherwise.
    int Execute();
    // Starts the check without showing the window (Execute does both).
    void Start();
    int PickedKey() const { return FPickedKey; }
    bool Computing() const;

    QLabel* txStatus;
    QProgressBar* pbProgress;
    QTreeView* stReport;
    QPushButton* btCancel;
    THealthReportModel& Model() { return *FModel; }
    THealthSortModel& SortModel() { return *FSortModel; }
    THealthJob& Job() { return *FJob; }

public slots:
    // Both keep the window's size and column widths for the next time.
    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowProgress();
    void CheckFinished();
    void Pick(const QModelIndex& index);

    const TSecretList& FKeys;
    TDateTime FToday;
    QWidget* FOwner;
    THealthJob* FJob;
    THealthReportModel* FModel;
    THealthSortModel* FSortModel;
    QTimer* FProgressTimer;
    int FPickedKey = -1;
    bool FPlaced = false;
};
