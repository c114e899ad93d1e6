// The TAN list's model: one row per TAN of the shown list with its column
// texts, the used box that the user ticks (only while the document may be
// changed), sorting by column, and the row changes of the TAN commands.
#include "tl_ctrls.h"
#include "tr_class.h"
#include "tr_text.h"
#include "tr_tanlist.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

const char* const kHeaders[kTanColumnCount] = {"Nr.", "TAN", "BEN", "Datum", "Betrag", "Verwendungszweck"};
enum : int { colNumber, colTan, colBen, colDate, colAmount, colPurpose };

// Day, month and year with two, two and four digits.
QString TanDateText(TDateTime day) {
    // A day number of 0 stands for no date and gives an empty cell, as does a day number that
    // converts to no valid calendar date.
    if (day == 0)
        return {};
    const QDate date = DayNumberToDate(day);
    if (!date.isValid())
        return {};
    const QChar separator = FormatSettings().DateSeparator;
    // Each part is zero-padded and joined with the locale's date separator: with '.', day 5 of
    // month 3 in year 2024 reads "05.03.2024".
    return QStringLiteral("%1%2%3%4%5")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(separator)
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(separator)
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

// Fixed notation with 2 decimals and every digit before them: the file keeps
// hundredths, so anything shorter would show another amount than it holds.
QString AmountText(double amount) {
    // With ',' as the decimal separator, 12.5 becomes "12.50" and then "12,50"; the replacement
    // runs after formatting because QString::number always writes a dot.
    QString text = QString::number(amount, 'f', 2);
    text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return text;
}

} // namespace

TTanListModel::TTanListModel(TSecretList& keys, std::function<bool()> mayEdit, QObject* parent)
    : QAbstractTableModel(parent), FKeys(keys), FMayEdit(std::move(mayEdit)) {}

int TTanListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TTanListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kTanColumnCount;
}

// Both indexes are checked against the current collection, so a row left over after a list or TAN
// was deleted yields nullptr instead of reading past the end.
const TTan* TTanListModel::Tan(const TRow& row) const {
    TTanListList& lists = FKeys.TanLists();
    if (row.List < 0 || row.List >= lists.Count())
        return nullptr;
    const TTanList* list = lists.Items(row.List);
    if (row.Position < 0 || row.Position >= list->Count())
        return nullptr;
    return list->Items(row.Position);
}

QString TTanListModel::Text(int row, int column) const {
    if (row < 0 || row >= rowCount())
        return {};
    const TRow& r = FRows[static_cast<size_t>(row)];
    const TTan* tan = Tan(r);
    // A row whose TAN is gone shows empty cells.
    if (!tan)
        return {};
    switch (column) {
    // The number column counts from the list's FirstIndex when its Kind is 2 (position 0 with
    // FirstIndex 5 shows 5); for any other kind it is one-based (position 0 shows 1).
    case colNumber: {
        const TTanList* list = tan->Owner();
        return QString::number(list->Kind == 2 ? r.Position + list->FirstIndex : r.Position + 1);
    }
    case colTan:
        return FromAnsi(tan->Tan());
    case colBen:
        return FromAnsi(tan->Ben());
    case colDate:
        return TanDateText(tan->Date());
    case colAmount: {
        const QString currency = FromAnsi(tan->Currency());
        const double amount = tan->Amount();
        // Only a positive amount is written out, e.g. "12,50 EUR"; a used TAN without an amount
        // shows a dashed placeholder such as "-,-- EUR", and an unused one an empty cell.
        if (amount > 0)
            return AmountText(amount) + QLatin1Char(' ') + currency;
        if (tan->Used())
            return QStringLiteral("-") + FormatSettings().DecimalSeparator + QStringLiteral("-- ") + currency;
        return {};
    }
    case colPurpose:
        return FromAnsi(tan->Description());
    default:
        return {};
    }
}

QVariant TTanListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row(), column);
    // The used flag is only shown on the number column, which is also the only column flags()
    // makes checkable.
    case Qt::CheckStateRole:
        if (column != colNumber)
            return {};
        if (const TTan* tan = Tan(FRows[static_cast<size_t>(index.row())]))
            return tan->Used() ? Qt::Checked : Qt::Unchecked;
        return Qt::Unchecked;
    case Qt::FontRole:
        // Used TANs have their TAN and BEN struck through, starting from the application font so
        // that the other properties stay as they are.
        if (column == colTan || column == colBen) {
            const TTan* tan = Tan(FRows[static_cast<size_t>(index.row())]);
            if (tan && tan->Used()) {
                QFont font = QGuiApplication::font();
                font.setStrikeOut(true);
                return font;
            }
        }
        return {};
    case Qt::BackgroundRole:
        // The stripe follows the view row, not the TAN, so after a sort or a removal the colours
        // stay alternating from the top.
        return index.row() % 2 == 0 ? QColor(QRgb(kTanRowColour)) : QColor(Qt::white);
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    case Qt::TextAlignmentRole:
        return column == colNumber || column == colAmount ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                          : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool TTanListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only a check state on the number column of an existing row is accepted, and only while
    // mayEdit allows it; an unset mayEdit counts as allowing it.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != colNumber ||
        index.row() >= rowCount() || (FMayEdit && !FMayEdit()))
        return false;
    const TRow& row = FRows[static_cast<size_t>(index.row())];
    const TTan* found = Tan(row);
    if (!found)
        return false;
    // A partial state is refused, because a TAN is either used or not.
    const auto state = static_cast<Qt::CheckState>(value.toInt());
    if (state == Qt::PartiallyChecked)
        return false;
    // Only the flag changes; date, amount and purpose stay.
    if (FSetUsed) {
        // With a setter installed, the window changes the flag and records the change itself;
        // without one the flag is set in place and the collection is marked modified here.
        FSetUsed(row.List, row.Position, state == Qt::Checked);
    } else {
        TTan* tan = FKeys.TanLists().Items(row.List)->Items(row.Position);
        tan->SetUsed(state == Qt::Checked);
        FKeys.SetModified(true);
    }
    // The whole row is reported, not only the box, because the strike-out of TAN and BEN and the
    // amount placeholder also depend on the used flag.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kTanColumnCount - 1));
    emit UsedToggled(index.row());
    return true;
}

QVariant TTanListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kTanColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kHeaders[section]);
    if (role == Qt::TextAlignmentRole)
        return section == colNumber || section == colAmount ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                            : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TTanListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The box becomes checkable only where setData would accept it, so a read-only document shows
    // the flag without letting it be toggled.
    if (index.column() == colNumber && (!FMayEdit || FMayEdit()))
        result |= Qt::ItemIsUserCheckable;
    return result;
}

void TTanListModel::Fill(int list) {
    // The reset ends before sorting: SortRows reorders through a layout change, which needs rows
    // the view already knows.
    beginResetModel();
    FRows.clear();
    FList = list;
    TTanListList& lists = FKeys.TanLists();
    if (list >= 0 && list < lists.Count()) {
        const int count = lists.Items(list)->Count();
        FRows.reserve(static_cast<size_t>(count));
        for (int position = 0; position < count; ++position)
            FRows.push_back({position, list});
    }
    endResetModel();
    SortRows();
}

void TTanListModel::Clear() {
    beginResetModel();
    FRows.clear();
    FList = -1;
    endResetModel();
}

void TTanListModel::SetSortColumn(int column) {
    // Values out of range are clamped: 9 becomes the last column, 5, and any negative value
    // becomes -1.
    FSortColumn = column < 0 ? -1 : std::min(column, kTanColumnCount - 1);
    SortRows();
}

int TTanListModel::Position(int row) const {
    return row >= 0 && row < rowCount() ? FRows[static_cast<size_t>(row)].Position : -1;
}

int TTanListModel::ListOfRow(int row) const {
    return row >= 0 && row < rowCount() ? FRows[static_cast<size_t>(row)].List : -1;
}

int TTanListModel::RowOfPosition(int position) const {
    // A linear scan that returns the first match; positions are unique within one list, so there
    // is at most one.
    for (size_t row = 0; row < FRows.size(); ++row)
        if (FRows[row].Position == position)
            return static_cast<int>(row);
    return -1;
}

void TTanListModel::SortRows() {
    // Nothing to sort without a sort column or with fewer than two rows.
    if (FSortColumn < 0 || FRows.size() < 2)
        return;
    // The view shows one list; its sort values are read once per sort, through
    // one key stream, by position.
    TTanListList& lists = FKeys.TanLists();
    const TTanList* list = FList >= 0 && FList < lists.Count() ? lists.Items(FList) : nullptr;
    const int count = list ? list->Count() : 0;
    std::vector<double> numbers;
    std::vector<std::string> texts;
    // Dates and amounts are read once per position into a table, so each comparison is an index
    // lookup instead of a read through the key stream.
    if (list && (FSortColumn == colDate || FSortColumn == colAmount)) {
        TTanReader reader(*list);
        numbers.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            numbers[static_cast<size_t>(i)] =
                FSortColumn == colDate ? reader.Date(*list->Items(i)) : reader.Amount(*list->Items(i));
    } else if (list && FSortColumn == colPurpose) {
        TTanReader reader(*list);
        texts.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            texts[static_cast<size_t>(i)] = UpperAZ(reader.Text(*list->Items(i), TTanField::Description));
    }
    // "Nr.", "TAN" and "BEN" sort by position: the number grows with it, and
    // TAN texts are not meant to be put in order. Rows that no longer have a
    // TAN come first.
    auto valid = [&](const TRow& row) {
        return row.List == FList && row.Position >= 0 && row.Position < count;
    };
    // Invalid rows sort before valid ones; among valid rows the date, amount or purpose table
    // decides, otherwise the position. Example: dates 5, 3 and 5 at positions 0, 1 and 2 give the
    // order 1, 0, 2.
    auto less = [&](const TRow& a, const TRow& b) {
        const bool va = valid(a), vb = valid(b);
        if (!va || !vb)
            return !va && vb;
        const auto pa = static_cast<size_t>(a.Position), pb = static_cast<size_t>(b.Position);
        if (!numbers.empty())
            return numbers[pa] < numbers[pb];
        if (!texts.empty())
            return texts[pa] < texts[pb];
        return a.Position < b.Position;
    };
    std::vector<TRow> rows = FRows;
    // The stable sort keeps rows with equal keys in their previous order, so a re-sort does not
    // reshuffle ties.
    std::stable_sort(rows.begin(), rows.end(), less);
    Reorder(std::move(rows));
}

void TTanListModel::Reorder(std::vector<TRow> rows) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index is mapped old row to position to new row. The lookup must happen
    // before FRows is replaced, because Position() reads the old rows.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    if (!from.isEmpty()) {
        // Positions are unique within the view: old row -> position -> new row.
        int maxPosition = 0;
        for (const TRow& row : rows)
            maxPosition = std::max(maxPosition, row.Position);
        // The table is indexed by position and holds -1 where no row carries that position; such
        // an index, or one whose row had no position, turns invalid.
        std::vector<int> newRow(static_cast<size_t>(maxPosition) + 1, -1);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Position >= 0)
                newRow[static_cast<size_t>(rows[i].Position)] = static_cast<int>(i);
        to.reserve(from.size());
        for (const QModelIndex& index : from) {
            const int position = Position(index.row());
            const int target =
                position >= 0 && position <= maxPosition ? newRow[static_cast<size_t>(position)] : -1;
            to.append(target >= 0 ? this->index(target, index.column()) : QModelIndex());
        }
    }
    FRows = std::move(rows);
    if (!from.isEmpty())
        changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TTanListModel::AddRow(int position) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    // The new row is appended and then sorted in, so the return value is found again by position
    // and is not the row it was inserted at.
    FRows.push_back({position, FList});
    endInsertRows();
    SortRows();
    return RowOfPosition(position);
}

void TTanListModel::RemoveRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    const int position = FRows[static_cast<size_t>(row)].Position;
    beginRemoveRows({}, row, row);
    FRows.erase(FRows.begin() + row);
    endRemoveRows();
    // Deleting a TAN moves the later TANs of the list down by one position, so the rows' positions
    // follow: removing position 3 turns 4 and 5 into 3 and 4.
    for (TRow& other : FRows)
        if (other.Position > position)
            --other.Position;
    // In a sorted view later TANs may stand anywhere: their numbers changed,
    // and so did the colours of the rows below.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kTanColumnCount - 1));
}

int TTanListModel::RowChanged(int row) {
    if (row < 0 || row >= rowCount())
        return -1;
    const int position = FRows[static_cast<size_t>(row)].Position;
    // The cells are reported before sorting, since the change may have moved the TAN's sort value;
    // the row it ends up in is looked up again by position.
    emit dataChanged(index(row, 0), index(row, kTanColumnCount - 1));
    SortRows();
    return RowOfPosition(position);
}
