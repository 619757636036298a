/*
 * Keeps every cell of a list as a string. Each row is a QStringList with one cell per column plus
 * a hidden key cell at index KeyCell(), which equals the column count. Rows arrive one at a time
 * through AddItem and SetSubItem, or in batches through AppendRows, which reapplies the sort last
 * chosen through sort. ApplySort reads each row's cell in the sort column as that column's Kind,
 * stable-sorts the rows, reorders m_rows and moves persistent indexes. The list's date format and
 * parser live here too, and SearchResultsModel uses them.
 */
#include "VisitorListModel.h"

#include "core/Visitor.h"

#include <QLocale>

#include <algorithm>
#include <utility>

namespace {

// AP gives AM or PM, and MMM gives the short month name.
const QString kListDateFormat = QStringLiteral("dd-MMM-yyyy hh:mm:ss AP");

const QLocale& EnglishLocale() {
    // A fixed English (US) locale keeps month names and AM/PM independent of the system language,
    // so parsing accepts what formatting wrote.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Empty cells come first, then the values of the column's kind, then texts that are not of it.
struct SortValue {
    int rank = 0;
    qint64 number = 0;
    QString text;
};

// Empty text sorts first as rank 0. A number or list date that reads becomes rank 1 with its
// value; anything else, including every text of a Text column, is rank 2 with its text. For
// example, " 12 " in a Number column gives rank 1, number 12.
SortValue ValueOf(const QString& text, VisitorListModel::Kind kind) {
    if (text.isEmpty()) {
        return {};
    }
    bool ok = false;
    qint64 number = 0;
    switch (kind) {
    case VisitorListModel::Kind::Number:
        number = text.trimmed().toLongLong(&ok);
        break;
    case VisitorListModel::Kind::Date: {
        const QDateTime when = VisitorListModel::ParseListDate(text);
        ok = when.isValid();
        // Dates compare by whole seconds since the epoch.
        number = ok ? when.toSecsSinceEpoch() : 0;
        break;
    }
    case VisitorListModel::Kind::Text:
        break;
    }
    if (ok) {
        // The text is dropped, so rows with the same number or date tie and keep their previous
        // order.
        return {1, number, QString()};
    }
    return {2, 0, text};
}

int Compare(const SortValue& left, const SortValue& right) {
    if (left.rank != right.rank) {
        return left.rank < right.rank ? -1 : 1;
    }
    if (left.number != right.number) {
        return left.number < right.number ? -1 : 1;
    }
    // The comparison ignores case, and ApplySort uses only the sign of the result.
    return left.text.compare(right.text, Qt::CaseInsensitive);
}

} // namespace

QString VisitorListModel::FormatListDate(const QDateTime& value) {
    // The inverse of ParseListDate: both use kListDateFormat in the English locale.
    return EnglishLocale().toString(value, kListDateFormat);
}

QDateTime VisitorListModel::ParseListDate(const QString& text) {
    return EnglishLocale().toDateTime(text, kListDateFormat);
}

QString VisitorListModel::ListDateText(const QVariant& value) {
    const QDateTime when = Visitor::StoredDateTime(value);
    // A value that is not a stored date-time is shown as its plain text.
    return when.isValid() ? FormatListDate(when) : value.toString();
}

VisitorListModel::VisitorListModel(QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns)) {}

VisitorListModel::~VisitorListModel() = default;

int VisitorListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int VisitorListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant VisitorListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    return Text(index.row(), index.column());
}

QVariant VisitorListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_columns.size()) {
        return {};
    }
    return m_columns.at(section).header;
}

void VisitorListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= m_columns.size()) {
        return;
    }
    m_sorted = true;
    m_sortKey = column;
    m_sortOrder = order;
    ApplySort();
}

void VisitorListModel::ApplySort() {
    if (!m_sorted || m_rows.size() < 2) {
        return;
    }
    const Kind kind = m_columns.at(m_sortKey).kind;
    std::vector<std::pair<SortValue, int>> keyed;
    keyed.reserve(m_rows.size());
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        // value() gives an empty string for a missing cell, and an empty cell sorts first.
        keyed.emplace_back(ValueOf(m_rows[row].value(m_sortKey), kind), static_cast<int>(row));
    }
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    // stable_sort keeps equal rows in their previous order in both directions, since a tie
    // compares false either way.
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& left, const auto& right) {
        const int result = Compare(left.first, right.first);
        return ascending ? result < 0 : result > 0;
    });

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<QStringList> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newRowOf(m_rows.size());
    for (std::size_t index = 0; index < keyed.size(); ++index) {
        const int oldRow = keyed[index].second;
        newRowOf[static_cast<std::size_t>(oldRow)] = static_cast<int>(index);
        // Rows are moved, not copied, into their new order, and newRowOf maps old rows to new
        // ones. For example, keyed rows 2,0,1 give newRowOf[2]=0, newRowOf[0]=1 and newRowOf[1]=2.
        sorted.push_back(std::move(m_rows[static_cast<std::size_t>(oldRow)]));
    }
    m_rows = std::move(sorted);
    // Read after m_rows is replaced; the indexes still carry their old row numbers, which newRowOf
    // translates.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before) {
        after.append(index(newRowOf[static_cast<std::size_t>(old.row())], old.column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void VisitorListModel::Clear() {
    // An already empty list emits no reset.
    if (m_rows.empty()) {
        return;
    }
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int VisitorListModel::AddItem(const QString& text) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    QStringList cells;
    // Column 0 holds the text, while the other columns and the key cell start empty, giving
    // KeyCell()+1 cells.
    cells.reserve(KeyCell() + 1);
    cells.append(text);
    for (int column = 1; column <= KeyCell(); ++column) {
        cells.append(QString());
    }
    m_rows.push_back(std::move(cells));
    endInsertRows();
    // No sort is applied here, so the row stays last until ApplySort or sort runs.
    return row;
}

void VisitorListModel::SetSubItem(int row, int subItem, const QString& text) {
    // Column 0 and the key cell are out of reach here, because subItem must run from 1 to the
    // column count minus one.
    if (row < 0 || row >= rowCount() || subItem < 1 || subItem >= m_columns.size()) {
        return;
    }
    m_rows[static_cast<std::size_t>(row)][subItem] = text;
    const QModelIndex changed = index(row, subItem);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

void VisitorListModel::AppendRows(const QList<QStringList>& rows) {
    if (rows.isEmpty()) {
        return;
    }
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (const QStringList& row : rows) {
        // Cells past the last column are dropped, so an incoming row never fills the key cell.
        // Short rows are padded through the key cell, which starts empty.
        QStringList cells = row.mid(0, m_columns.size());
        while (cells.size() <= KeyCell()) {
            cells.append(QString());
        }
        m_rows.push_back(std::move(cells));
    }
    endInsertRows();
    ApplySort();
}

void VisitorListModel::RemoveItem(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

QString VisitorListModel::ItemText(int row) const {
    return Text(row, 0);
}

int VisitorListModel::KeyCell() const {
    // The key cell sits just past the last visible column, so views never show it.
    return static_cast<int>(m_columns.size());
}

void VisitorListModel::SetItemKey(int row, const QString& key) {
    if (row >= 0 && row < rowCount()) {
        // Out-of-range rows are ignored, and no signal is emitted because the key is never
        // displayed.
        m_rows[static_cast<std::size_t>(row)][KeyCell()] = key;
    }
}

QString VisitorListModel::ItemKey(int row) const {
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    return m_rows[static_cast<std::size_t>(row)].at(KeyCell());
}

QString VisitorListModel::Text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size()) {
        return {};
    }
    // Every row holds KeyCell()+1 cells, so a column that passes the check is always within the
    // row.
    return m_rows[static_cast<std::size_t>(row)].at(column);
}

bool VisitorListModel::Sorted() const {
    return m_sorted;
}

int VisitorListModel::SortKey() const {
    return m_sortKey;
}

Qt::SortOrder VisitorListModel::SortOrder() const {
    return m_sortOrder;
}

bool VisitorListModel::setHeaderData(int section, Qt::Orientation orientation,
                                     const QVariant& value, int role) {
    // The edit and display roles both set the same stored header.
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) ||
        section < 0 || section >= m_columns.size()) {
        return false;
    }
    m_columns[section].header = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}
