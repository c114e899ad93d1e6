// The key list's model: one row per key shown (a category's keys, narrowed
// by the filter), the column texts with masked passwords, sorting by a
// column's value read once per fill, the drag data that names keys of this
// list only, and the row changes the key commands make.
#include "tr_keylist.h"

#include "tl_ctrls.h"
#include "tr_class.h"
#include "tr_codepage.h"
#include "tr_symbols.h"
#include "tr_wipe_qt.h"

#include <QColor>
#include <QMimeData>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <unistd.h>

namespace {

// Header texts in column order; indexes 5 and 6 are the two date columns that data and
// LoadSortValue test by number.
const char* const kHeaders[kKeyColumnCount] = {"Bezeichnung", "Login/User-ID", "Passwort", "Referenz",
                                               "Ort",         "Erzeugt",       "Läuft ab"};
// Columns from this index on sort by date through DateLess. They get no shared prefix and no
// type-ahead search.
constexpr int kDateColumnFirst = 5;

// The field a text column shows.
std::string ColumnText(const TSecret& key, int column) {
    // Columns 5, 6 and any other index fall to the default and yield an empty string; data handles
    // the dates before it gets here.
    switch (column) {
    case 0:
        return key.Description();
    case 1:
        return key.Login();
    case 2:
        return key.Password();
    case 3:
        return key.Reference();
    case 4:
        return key.URL();
    default:
        return {};
    }
}

QString DateText(TDateTime date) {
    // The negated comparison makes zero, negative and NaN day numbers all give an empty cell.
    if (!(date > 0))
        return {};
    return DayNumberToDate(date).toString(FormatSettings().ShortDateFormat);
}

// A key without a date comes after every key with one.
bool DateLess(double a, double b) {
    // Equal values, including two undated keys, are not less, which keeps the ordering strict for
    // the stable sorts; e.g. DateLess(0, 40000) is false and DateLess(40000, 0) is true.
    if (a == b)
        return false;
    if (a == 0)
        return false;
    if (b == 0)
        return true;
    return a < b;
}

} // namespace

// Reads field values of a whole collection quickly: one key stream of the
// master key per fill (the store's TSecretReader), applied by XOR, instead of
// unscrambling the key and the field for each access. The stream and the
// upper-casing buffer are wiped afterwards.
class TFieldReader {
public:
    explicit TFieldReader(const TSecretList& keys) : FReader(keys) {}
    // The buffer holds upper-cased field text, so it is wiped when the reader goes.
    ~TFieldReader() { WipeText(FBuffer); }
    TFieldReader(const TFieldReader&) = delete;
    TFieldReader& operator=(const TFieldReader&) = delete;

    // Valid until the next read.
    std::string_view View(const TSecret& key, TSecretField field) { return FReader.View(key, field); }
    // Whether the field, upper-cased by the code page's rules, contains the
    // (upper-cased) text. Works in one reused buffer: this runs for every key
    // and field at each filter keystroke.
    bool Contains(const TSecret& key, TSecretField field, const std::string& upperText) {
        const std::string_view held = key.Held(field);
        // A stream as long as the held field is taken from the reader's mask. UnmaskUpper writes
        // the unmasked, upper-cased bytes into the reused buffer.
        const char* stream = FReader.Mask().Stream(held.size());
        FBuffer.resize(held.size());
        UnmaskUpper(held, stream, FBuffer.data());
        // Fields are padded with blanks to their stored width: drop them
        // eight at a time.
        std::size_t end = FBuffer.size();
        // The word test needs all eight bytes to be blanks, so byte order does not matter. E.g.
        // for "ABC" plus 10 blanks (13 bytes) it drops bytes 5 to 12, then the byte loop drops two
        // more, leaving 3.
        for (std::uint64_t word; end >= 8; end -= 8) {
            std::memcpy(&word, FBuffer.data() + end - 8, 8);
            if (word != 0x2020202020202020u)
                break;
        }
        while (end > 0 && FBuffer[end - 1] == ' ')
            --end;
        FBuffer.resize(end);
        // An empty search text would be found in any field; Fill only calls this when the typed
        // text is not empty.
        return FBuffer.find(upperText) != std::string::npos;
    }
    double Date(const TSecret& key, TSecretField field) { return FReader.Date(key, field); }

private:
    TSecretReader FReader;
    std::string FBuffer;
};

namespace {

TSecretField ColumnField(int column) {
    static const TSecretField fields[] = {TSecretField::Description, TSecretField::Login,
                                          TSecretField::Password, TSecretField::Reference, TSecretField::URL};
    // Only text columns 0 to 4 are valid here; LoadSortValue calls this after taking out the date
    // columns, and FSortColumn is clamped.
    return fields[column];
}

} // namespace

TKeyListModel::TKeyListModel(TSecretList& keys, QObject* parent) : QAbstractTableModel(parent), FKeys(keys) {}

int TKeyListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows, one per entry of FRows.
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TKeyListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kKeyColumnCount;
}

TSecret* TKeyListModel::Key(int row) const {
    if (row < 0 || row >= static_cast<int>(FRows.size()))
        return nullptr;
    // Rows store collection indexes, not pointers, so a row stays meaningful while the collection
    // grows.
    const int key = FRows[row].Key;
    // Rows may briefly outlive a key the collection dropped (before a refill).
    return key < FKeys.Count() ? FKeys.Items(key) : nullptr;
}

QVariant TKeyListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const TSecret* key = Key(index.row());
        if (!key)
            return QString();
        if (index.column() == 5)
            return DateText(key->CreationDate());
        if (index.column() == 6)
            return DateText(key->ExpirationDate());
        // Column 2 is masked unless SetPasswordsShown turned display on.
        if (index.column() == 2 && !FPasswordsShown)
            return PasswordForDisplay(FromAnsi(key->Password()), false);
        return FromAnsi(ColumnText(*key, index.column()));
    }
    case Qt::DecorationRole:
        if (index.column() == 0) {
            if (const TSecret* key = Key(index.row()))
                return KeySymbol(key->Icon);
        }
        return {};
    case Qt::BackgroundRole:
        // Rows are banded by their position in the list, not by key, so the bands stay regular
        // after sorting and filtering.
        return index.row() % 2 == 0 ? QColor(238, 238, 255) : QColor(Qt::white);
    default:
        return {};
    }
}

QVariant TKeyListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kKeyColumnCount)
        return QString(kHeaders[section]);
    return {};
}

Qt::ItemFlags TKeyListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList TKeyListModel::mimeTypes() const {
    return {kKeyDragMimeType};
}

Qt::DropActions TKeyListModel::supportedDragActions() const {
    return Qt::MoveAction;
}

QMimeData* TKeyListModel::mimeData(const QModelIndexList& indexes) const {
    // The process and the list are part of the payload: key indexes mean
    // nothing to another collection.
    QByteArray payload =
        QByteArray::number(static_cast<qint64>(getpid())) + ' ' + QByteArray::number(FDragToken);
    // The view passes one index per selected cell, so rows are deduplicated. Their first-seen
    // order becomes the order of the keys in the payload.
    std::vector<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && std::find(rows.begin(), rows.end(), index.row()) == rows.end())
            rows.push_back(index.row());
    for (int row : rows)
        payload += ' ' + QByteArray::number(FRows[row].Key);
    auto* data = new QMimeData;
    data->setData(kKeyDragMimeType, payload);
    return data;
}

std::vector<int> TKeyListModel::DraggedKeys(const QMimeData* data) const {
    return DraggedKeys(data, FDragToken);
}

std::vector<int> TKeyListModel::DraggedKeys(const QMimeData* data, quintptr token) {
    // A token of zero never accepts a drop.
    if (!data || !data->hasFormat(kKeyDragMimeType) || token == 0)
        return {};
    const QList<QByteArray> parts = data->data(kKeyDragMimeType).split(' ');
    // Both the process id and the list token must match. Otherwise the named keys belong to
    // another list or process, and the result is empty.
    if (parts.size() < 2 || parts[0].toLongLong() != static_cast<qint64>(getpid()) ||
        parts[1].toULongLong() != token)
        return {};
    std::vector<int> keys;
    for (int i = 2; i < parts.size(); ++i) {
        bool ok = false;
        const int key = parts[i].toInt(&ok);
        // Parts that do not parse as numbers are skipped rather than ending the read.
        if (ok)
            keys.push_back(key);
    }
    return keys;
}

void TKeyListModel::LoadSortValue(TRow& row, TFieldReader& reader) {
    // Every value is reset first, so a row with no sort column or a dropped key sorts as empty
    // text or as undated.
    row.TextAt = row.TextSize = 0;
    row.Date = 0;
    row.Prefix = 0;
    if (FSortColumn < 0)
        return;
    const TSecret* key = row.Key < FKeys.Count() ? FKeys.Items(row.Key) : nullptr;
    if (!key)
        return;
    if (FSortColumn == 5)
        row.Date = reader.Date(*key, TSecretField::CreationDate);
    else if (FSortColumn == 6)
        row.Date = reader.Date(*key, TSecretField::ExpirationDate);
    else {
        const std::string_view text = reader.View(*key, ColumnField(FSortColumn));
        // The text goes into the shared buffer FTexts and the row keeps only its offset and
        // length, so appends that move the buffer do not spoil earlier rows.
        row.TextAt = static_cast<std::uint32_t>(FTexts.size());
        row.TextSize = static_cast<std::uint32_t>(text.size());
        // Only ASCII a to z are upper-cased, so sorting ignores their case while other bytes
        // compare as stored.
        for (char c : text)
            FTexts.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
}

std::uint64_t TKeyListModel::PrefixOf(std::string_view text) const {
    std::uint64_t prefix = 0;
    // Packs the eight bytes after the shared prefix big-endian, zero-padded, so comparing the
    // numbers orders those bytes as unsigned text. E.g. with FShared "WEB", "WEBMAIL" packs M, A,
    // I, L and four zeros.
    for (std::size_t i = FShared.size(); i < FShared.size() + 8; ++i)
        prefix = prefix << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return prefix;
}

void TKeyListModel::LoadSortValues(TFieldReader& reader) {
    FShared.clear();
    // The old sort texts are wiped before the buffer is refilled, and offsets restart at zero.
    WipeText(FTexts);
    for (TRow& row : FRows)
        LoadSortValue(row, reader);
    // A date sort or an unsorted list leaves FShared empty and every Prefix zero.
    if (FSortColumn < 0 || FSortColumn >= kDateColumnFirst || FRows.empty())
        return;
    // Narrows the common leading bytes over all rows; e.g. "WEBMAIL" and "WEBSHOP" leave "WEB", so
    // the packed prefixes start where rows differ.
    std::string_view shared = Text(FRows.front());
    for (const TRow& row : FRows) {
        const std::string_view text = Text(row);
        std::size_t same = 0;
        while (same < shared.size() && same < text.size() && shared[same] == text[same])
            ++same;
        shared = shared.substr(0, same);
    }
    FShared = shared;
    for (TRow& row : FRows)
        row.Prefix = PrefixOf(Text(row));
}

void TKeyListModel::LoadSortValueOfRow(TRow& row, TFieldReader& reader) {
    LoadSortValue(row, reader);
    if (FSortColumn < 0 || FSortColumn >= kDateColumnFirst)
        return;
    // A new or changed row that breaks the shared prefix invalidates every packed value. FShared
    // is then emptied and all rows are repacked from their first byte.
    if (!Text(row).starts_with(FShared)) {
        FShared.clear();
        for (TRow& other : FRows)
            other.Prefix = PrefixOf(Text(other));
    }
    // From AddKey the row is not yet in FRows, so it is packed here in either case.
    row.Prefix = PrefixOf(Text(row));
}

bool TKeyListModel::Less(const TRow& a, const TRow& b) const {
    if (FSortColumn >= kDateColumnFirst)
        return DateLess(a.Date, b.Date);
    // All texts begin with FShared. Bytes compare unsigned, as the text
    // comparison does; equal prefixes (also "AB" against "AB" followed by
    // zero bytes) go on to the texts.
    if (a.Prefix != b.Prefix)
        return a.Prefix < b.Prefix;
    return Text(a) < Text(b);
}

void TKeyListModel::Fill(int category, const QString& text, int fields) {
    beginResetModel();
    FRows.clear();
    std::optional<std::string> filter;
    // Empty text or no chosen field shows the whole category.
    const bool filtered = !text.isEmpty() && fields != 0;
    if (filtered) {
        filter = ToAnsi(text);
        if (filter)
            filter = AnsiUpperCase(*filter);
    }
    // Tried in bit order; the first hit decides.
    static const std::pair<TFilterField, TSecretField> order[] = {
        {ffLogin, TSecretField::Login},         {ffPassword, TSecretField::Password},
        {ffReference, TSecretField::Reference}, {ffDescription, TSecretField::Description},
        {ffRemarks, TSecretField::Remarks},     {ffURL, TSecretField::URL}};
    // One reader serves both the filter tests and the sort values of this fill.
    TFieldReader reader(FKeys);
    const int count = FKeys.Count();
    for (int i = 0; i < count; ++i) {
        const TSecret& key = *FKeys.Items(i);
        // A category of -1 takes keys of every category.
        if (category != -1 && key.Category() != category)
            continue;
        if (filtered) {
            // Text the code page cannot hold occurs in no field.
            if (!filter)
                continue;
            bool hit = false;
            for (const auto& [bit, field] : order)
                if ((fields & bit) && reader.Contains(key, field, *filter)) {
                    hit = true;
                    break;
                }
            if (!hit)
                continue;
        }
        FRows.push_back({i});
    }
    if (FSortColumn >= 0) {
        LoadSortValues(reader);
        // The stable sort keeps collection order among equal values.
        std::stable_sort(FRows.begin(), FRows.end(),
                         [this](const TRow& a, const TRow& b) { return Less(a, b); });
    }
    endResetModel();
}

void TKeyListModel::SetPasswordsShown(bool shown) {
    if (shown == FPasswordsShown)
        return;
    FPasswordsShown = shown;
    // Only column 2 changes. An empty list gets no signal, since index(0, 2) would be invalid.
    if (!FRows.empty())
        emit dataChanged(index(0, 2), index(rowCount() - 1, 2), {Qt::DisplayRole});
}

void TKeyListModel::Clear() {
    beginResetModel();
    FRows.clear();
    // The sort texts are wiped together with the rows.
    WipeText(FTexts);
    endResetModel();
}

void TKeyListModel::SetSortColumn(int column) {
    // -1 turns sorting off: the sort values are reset, and SortRows leaves the rows in their
    // current order.
    column = std::clamp(column, -1, kKeyColumnCount - 1);
    if (column == FSortColumn)
        return;
    FSortColumn = column;
    TFieldReader reader(FKeys);
    LoadSortValues(reader);
    SortRows();
}

void TKeyListModel::SortRows() {
    if (FSortColumn < 0 || FRows.size() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Sorts a permutation rather than the rows, so newRow can map each old row to its new place;
    // e.g. order {2,0,1} gives newRow {1,2,0}.
    std::vector<int> order(FRows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return Less(FRows[a], FRows[b]); });
    std::vector<int> newRow(order.size());
    std::vector<TRow> sorted;
    sorted.reserve(FRows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        newRow[order[i]] = static_cast<int>(i);
        sorted.push_back(std::move(FRows[order[i]]));
    }
    FRows.swap(sorted);
    // Persistent indexes, such as the selection and the current row, are moved between the two
    // layout signals, so the view keeps them on the same keys.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.append(index.isValid() ? this->index(newRow[index.row()], index.column()) : QModelIndex());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TKeyListModel::KeyIndex(int row) const {
    if (row < 0 || row >= static_cast<int>(FRows.size()))
        return -1;
    return FRows[row].Key;
}

int TKeyListModel::RowOfKey(int keyIndex) const {
    // Linear search; -1 when the key is filtered out or not listed.
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].Key == keyIndex)
            return static_cast<int>(i);
    return -1;
}

int TKeyListModel::AddKey(int keyIndex) {
    TRow row{keyIndex};
    TFieldReader reader(FKeys);
    LoadSortValueOfRow(row, reader);
    auto at = FRows.end();
    if (FSortColumn >= 0)
        at = std::upper_bound(FRows.begin(), FRows.end(), row,
                              [this](const TRow& a, const TRow& b) { return Less(a, b); });
    const int position = static_cast<int>(at - FRows.begin());
    beginInsertRows({}, position, position);
    FRows.insert(at, std::move(row));
    endInsertRows();
    return position;
}

void TKeyListModel::RemoveRow(int row) {
    if (row < 0 || row >= static_cast<int>(FRows.size()))
        return;
    beginRemoveRows({}, row, row);
    FRows.erase(FRows.begin() + row);
    endRemoveRows();
}

void TKeyListModel::KeyDeleted(int keyIndex) {
    // Once the collection drops keyIndex, later keys move down by one, and the rows follow so they
    // keep naming the same keys. The row of keyIndex itself is not touched.
    for (TRow& other : FRows)
        if (other.Key > keyIndex)
            --other.Key;
}

void TKeyListModel::KeyChanged(int row) {
    if (row < 0 || row >= static_cast<int>(FRows.size()))
        return;
    TFieldReader reader(FKeys);
    // The sort value is reloaded and the whole row repainted before SortRows moves the row to its
    // new place.
    LoadSortValueOfRow(FRows[row], reader);
    emit dataChanged(index(row, 0), index(row, kKeyColumnCount - 1));
    SortRows();
}

int TKeyListModel::FindPrefix(const QString& text, int start) const {
    const int count = static_cast<int>(FRows.size());
    if (count == 0)
        return -1;
    start = std::clamp(start, 0, count - 1);
    // Without a text sort there is nothing to match, so the clamped start row is returned.
    if (FSortColumn < 0 || FSortColumn >= kDateColumnFirst)
        return start;
    const std::optional<std::string> prefix = ToAnsi(text);
    if (!prefix)
        return -1;
    const std::string wanted = UpperAZ(*prefix);
    // Searches from start and wraps around; e.g. start 3 of 5 rows checks rows 3, 4, 0, 1, 2.
    for (int i = 0; i < count; ++i) {
        if (Text(FRows[(start + i) % count]).starts_with(wanted))
            return (start + i) % count;
    }
    return -1;
}
