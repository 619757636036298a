/*
 * Lists the rows of one search as a table model over a shared RecordSet. m_rows holds record-set
 * row numbers in listed order, and each cell is built from the record set by its column's Kind
 * only when Text, DateTime or data asks for it. AppendRecords adds a range of rows from one record
 * set, clearing the list first when a different set arrives, and then reapplies the sort last
 * chosen through sort. ApplySort makes one RowKey per listed row with KeyOf, folds all key texts
 * into one FoldedTexts buffer, sorts, rewrites m_rows and moves persistent indexes to the rows'
 * new places. Stamp reads stored date-times as yyyyMMddHHmmss numbers, and sorting, DateTime and
 * the Checked-Out rule in CheckedOutShown all share it.
 */
#include "SearchResultsModel.h"

#include "VisitorListModel.h"
#include "core/Visitor.h"
#include "core/storage/RecordSet.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Empty cells first, then the values of the column's kind, then texts that are not of it.
struct RowKey {
    // Rank 0 is an empty cell or a Checked-Out cell that is not shown. Rank 1 is a value read as
    // the column's kind, or any text of a Text column. Rank 2 is text that failed to read as the
    // kind. Rank is compared before anything else.
    int rank = 0;
    // Holds the parsed number or date stamp for rank 1 of Number, Date and Checked-Out columns,
    // and 0 otherwise, so Text columns tie here and fall through to the text.
    qint64 number = 0;
    // KeyOf points this into the record set's bytes; ApplySort then repoints it into the
    // FoldedTexts buffer, which must outlive the sort.
    std::string_view text; // folded for text columns
    // The record-set row number, written back into m_rows in sorted order.
    int row = 0;
    int position = 0; // in the order before this sort, so equal rows keep it
};

// Texts folded once for a sort, so that comparing is comparing bytes: ASCII letters lowered,
// other texts folded by Unicode case folding (UTF-8 keeps the order of the code points).
class FoldedTexts final {
public:
    // One place is reserved per row; the byte buffer grows as texts are added.
    explicit FoldedTexts(std::size_t rows) { m_places.reserve(rows); }

    void Add(std::string_view text) {
        // Offsets are stored rather than views because m_bytes may reallocate as later texts are
        // appended.
        const std::size_t start = m_bytes.size();
        bool ascii = true;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            ascii = ascii && byte < 0x80;
            // Bytes are lowered one by one on the chance that the text is ASCII; the result is
            // kept only if the whole text turns out to be.
            m_bytes.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte));
        }
        // A single non-ASCII byte discards the bytes just written and folds the whole text through
        // QString, so "ÉCOLE" becomes "école" in one piece.
        if (!ascii) {
            m_bytes.resize(start);
            const QByteArray folded =
                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                    .toCaseFolded()
                    .toUtf8();
            m_bytes.append(folded.constData(), static_cast<std::size_t>(folded.size()));
        }
        // An empty text still records an empty place, so index i always matches the i-th call to
        // Add.
        m_places.emplace_back(start, m_bytes.size() - start);
    }

    // Valid once every text was added.
    std::string_view At(std::size_t index) const {
        return std::string_view(m_bytes).substr(m_places[index].first, m_places[index].second);
    }

private:
    // Every folded text, end to end.
    std::string m_bytes;
    // The offset and length of each added text, in the order of the Add calls.
    std::vector<std::pair<std::size_t, std::size_t>> m_places;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The stored "yyyy-MM-dd HH:mm:ss" as the number yyyyMMddHHmmss, read without making a QString;
// other forms of a date go through QDateTime. Nothing when the text is no date.
std::optional<qint64> Stamp(const RecordSet& records, int row, int column) {
    const std::string_view text = records.Bytes(row, column);
    // Each '0' in the shape stands for one digit, and every other character must match exactly, so
    // only a 19-character text in the stored form takes the fast path.
    static constexpr std::string_view shape = "0000-00-00 00:00:00";
    bool fast = text.size() == shape.size();
    qint64 stamp = 0;
    // The loop stops at the first mismatch, and the digits read up to then are dropped because
    // fast is false. For the time part, hour 14, minute 07 and second 09 accumulate to a stamp
    // ending in 140709.
    for (std::size_t i = 0; fast && i < shape.size(); ++i) {
        if (shape[i] == '0') {
            fast = IsDigit(text[i]);
            stamp = stamp * 10 + (text[i] - '0');
        } else {
            fast = text[i] == shape[i];
        }
    }
    if (fast) {
        return stamp;
    }
    // Any other form falls back to Visitor::StoredDateTime, which decides what it accepts.
    const QDateTime when = Visitor::StoredDateTime(records.Value(row, column));
    if (!when.isValid()) {
        return std::nullopt;
    }
    const QDate date = when.date();
    const QTime time = when.time();
    // Packs the parts in the same digit layout as the fast path, so stamps from either path
    // compare consistently.
    return ((date.year() * 100LL + date.month()) * 100 + date.day()) * 1000000LL +
           time.hour() * 10000 + time.minute() * 100 + time.second();
}

bool CheckedOutShown(const RecordSet& records, int row) {
    // A null Checked-Out value means nothing is shown.
    if (records.IsNull(row, SearchResultsModel::CheckedOutRecordColumn)) {
        return false;
    }
    const std::optional<qint64> in = Stamp(records, row, SearchResultsModel::CheckedInRecordColumn);
    const std::optional<qint64> out =
        Stamp(records, row, SearchResultsModel::CheckedOutRecordColumn);
    // The check-out is shown only when both cells read as dates and the check-out is strictly
    // later. An equal or earlier check-out, or one that fails to read, is hidden.
    return in && out && *in < *out;
}

// Reads an optionally signed decimal integer surrounded by spaces, for example " -42 " gives -42;
// any other text gives nothing.
std::optional<qint64> Number(std::string_view text) {
    // Only spaces are trimmed; a tab or other whitespace makes the digit check below fail.
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // At most 18 digits are read, leading zeros included, so the value stays below 10^18 and
    // cannot overflow qint64. A lone sign is empty at this point and fails.
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    qint64 number = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    return negative ? -number : number;
}

// Builds the sort key of one listed row for the chosen column; the caller fills in position.
RowKey KeyOf(const RecordSet& records, int row, const SearchResultsModel::Column& column) {
    RowKey key;
    key.row = row;
    const std::string_view text = records.Bytes(row, column.recordColumn);
    // A hidden Checked-Out cell sorts with the empty cells, because the list shows it blank.
    if (column.kind == SearchResultsModel::Kind::CheckedOut && !CheckedOutShown(records, row)) {
        return key;
    }
    // Empty bytes count as empty only when the cell is not stored as an integer, so integer cells
    // are always read as numbers.
    if (text.empty() && records.Type(row, column.recordColumn) != RecordSet::CellType::Integer) {
        return key;
    }
    std::optional<qint64> number;
    switch (column.kind) {
    case SearchResultsModel::Kind::Number:
        // Integer cells are read from the stored value, and other cells are parsed from their
        // text.
        number = records.Type(row, column.recordColumn) == RecordSet::CellType::Integer
                     ? std::optional<qint64>(records.Value(row, column.recordColumn).toLongLong())
                     : Number(text);
        break;
    case SearchResultsModel::Kind::Date:
    case SearchResultsModel::Kind::CheckedOut:
        number = Stamp(records, row, column.recordColumn);
        break;
    case SearchResultsModel::Kind::Text:
        // Every non-empty cell of a Text column is rank 1 with number 0, so these cells order by
        // text alone.
        key.rank = 1;
        key.text = text;
        return key;
    }
    if (number) {
        key.rank = 1;
        key.number = *number;
    } else {
        // A value that does not read as the kind, such as "N/A" in the pass-number column, sorts
        // after all readable ones, by its text.
        key.rank = 2;
        key.text = text;
    }
    return key;
}

int CompareText(std::string_view left, std::string_view right) {
    // Compares bytes; once texts are folded, this orders them case-insensitively by code point.
    const int result = left.compare(right);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// Orders by rank, then number, then text. A result of 0 means equal, and ApplySort breaks such
// ties by prior position.
int Compare(const RowKey& left, const RowKey& right) {
    if (left.rank != right.rank) {
        return left.rank < right.rank ? -1 : 1;
    }
    if (left.number != right.number) {
        return left.number < right.number ? -1 : 1;
    }
    return CompareText(left.text, right.text);
}

} // namespace

// The order of this list gives the model's columns, while recordColumn is the cell's place in the
// stored record. The two orders differ: Company is model column 4 but record column 5.
QList<SearchResultsModel::Column> SearchResultsModel::SearchColumns() {
    return {
        {QStringLiteral("Pass No."), 0, Kind::Number},
        {QStringLiteral("Visitor Name"), 1, Kind::Text},
        {QStringLiteral("Contact No."), 2, Kind::Text},
        {QStringLiteral("Email"), 3, Kind::Text},
        {QStringLiteral("Company"), 5, Kind::Text},
        {QStringLiteral("Visitor Type"), 4, Kind::Text},
        {QStringLiteral("Purpose"), 7, Kind::Text},
        {QStringLiteral("To Meet"), 8, Kind::Text},
        {QStringLiteral("Department"), 9, Kind::Text},
        {QStringLiteral("Checked-In"), CheckedInRecordColumn, Kind::Date},
        {QStringLiteral("Checked-Out"), CheckedOutRecordColumn, Kind::CheckedOut},
    };
}

SearchResultsModel::SearchResultsModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_columns(SearchColumns()) {}

SearchResultsModel::~SearchResultsModel() = default;

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SearchResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    // The date-time role gives a null variant for non-date columns, hidden check-outs and
    // unreadable dates. SpreadsheetExport relies on this to tell date cells from text cells.
    if (role == DateTimeRole) {
        const QDateTime when = DateTime(index.row(), index.column());
        return when.isValid() ? QVariant(when) : QVariant();
    }
    // Only the display role carries text; every other role gives an empty variant.
    return role == Qt::DisplayRole ? QVariant(Text(index.row(), index.column())) : QVariant();
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_columns.size()) {
        return {};
    }
    return m_columns.at(section).header;
}

void SearchResultsModel::sort(int column, Qt::SortOrder order) {
    // An out-of-range column leaves the sort state unchanged.
    if (column < 0 || column >= m_columns.size()) {
        return;
    }
    m_sorted = true;
    m_sortKey = column;
    m_sortOrder = order;
    ApplySort();
}

void SearchResultsModel::ApplySort() {
    // Nothing happens before sort has been called, with fewer than two rows, or without a record
    // set. The chosen sort stays stored for AppendRecords to apply later.
    if (!m_sorted || m_rows.size() < 2 || !m_records) {
        return;
    }
    const Column& column = m_columns.at(m_sortKey);
    std::vector<RowKey> keys;
    keys.reserve(m_rows.size());
    // position records each row's current place, so ties can keep it.
    for (std::size_t position = 0; position < m_rows.size(); ++position) {
        keys.push_back(KeyOf(*m_records, m_rows[position], column));
        keys.back().position = static_cast<int>(position);
    }
    // Letter case is ignored: texts are compared folded.
    FoldedTexts folded(keys.size());
    // Every key is added, including rank-0 keys and rank-1 number keys whose text is empty, so
    // folded.At(index) lines up with keys[index].
    for (const RowKey& key : keys) {
        folded.Add(key.text);
    }
    // Views are taken only after every Add, because the buffer may have moved while it grew.
    for (std::size_t index = 0; index < keys.size(); ++index) {
        keys[index].text = folded.At(index);
    }
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    // std::sort is not stable, so the earlier position breaks ties. It is compared ascending in
    // both directions, so equal rows keep their relative order whichever way the column is sorted.
    std::sort(keys.begin(), keys.end(), [ascending](const RowKey& left, const RowKey& right) {
        const int result = Compare(left, right);
        if (result != 0) {
            return ascending ? result < 0 : result > 0;
        }
        return left.position < right.position;
    });

    // This signal is emitted before m_rows changes and before persistent indexes are read, because
    // the view records its selection in answer to it.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Where each record row was listed, to move the view's selection and current row along.
    std::vector<int> oldPosition;
    if (!before.isEmpty()) {
        // Indexed by record-set row, with -1 where a record is not listed, and built only when a
        // persistent index exists. For example, m_rows 7,3,5 gives oldPosition[7]=0,
        // oldPosition[3]=1 and oldPosition[5]=2.
        oldPosition.assign(m_records->RecordCount(), -1);
        for (std::size_t position = 0; position < m_rows.size(); ++position) {
            oldPosition[static_cast<std::size_t>(m_rows[position])] = static_cast<int>(position);
        }
    }
    std::vector<int> newPosition(m_rows.size());
    // Continuing the example, sorted rows 3,5,7 give newPosition[1]=0, newPosition[2]=1 and
    // newPosition[0]=2, so a selection on listed row 0 (record 7) moves to row 2.
    for (std::size_t position = 0; position < keys.size(); ++position) {
        m_rows[position] = keys[position].row;
        if (!before.isEmpty()) {
            newPosition[static_cast<std::size_t>(
                oldPosition[static_cast<std::size_t>(keys[position].row)])] =
                static_cast<int>(position);
        }
    }
    QModelIndexList after;
    after.reserve(before.size());
    // Each persistent index keeps its column and moves to its row's new place.
    for (const QModelIndex& old : before) {
        after.append(index(newPosition[static_cast<std::size_t>(old.row())], old.column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SearchResultsModel::Clear() {
    beginResetModel();
    m_rows.clear();
    // The capacity is released too, since a large search may have listed many rows.
    m_rows.shrink_to_fit();
    // Drops this model's share of the record set.
    m_records.reset();
    endResetModel();
}

void SearchResultsModel::AppendRecords(std::shared_ptr<const RecordSet> records, int first,
                                       int count) {
    if (count <= 0 || !records) {
        return;
    }
    // The same record set again keeps the listed rows, so one search can be listed in batches.
    if (m_records && m_records != records) {
        // Rows of two searches never share the list.
        Clear();
    }
    m_records = std::move(records);
    // Counted after a possible Clear, so the rows of a new search start at row 0.
    const int listed = rowCount();
    beginInsertRows({}, listed, listed + count - 1);
    m_rows.reserve(m_rows.size() + static_cast<std::size_t>(count));
    // Record rows from first to first + count - 1 are listed in order; they are not checked
    // against the record set's size.
    for (int row = first; row < first + count; ++row) {
        m_rows.push_back(row);
    }
    endInsertRows();
    // Reapplies the stored sort, so the new rows move to their sorted places through a layout
    // change that follows the insertion.
    ApplySort();
}

void SearchResultsModel::RemoveItem(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    // Removes only the listed row number; the record set keeps the record.
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

QString SearchResultsModel::ItemText(int row) const {
    return Text(row, 0);
}

QString SearchResultsModel::Text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size()) {
        return {};
    }
    const int record = m_rows[static_cast<std::size_t>(row)];
    const Column& source = m_columns.at(column);
    // Text and Number cells show the stored text unchanged, while dates are reformatted for the
    // list.
    switch (source.kind) {
    case Kind::Text:
    case Kind::Number:
        return m_records->Text(record, source.recordColumn);
    case Kind::Date:
        return VisitorListModel::ListDateText(m_records->Value(record, source.recordColumn));
    case Kind::CheckedOut:
        return CheckedOutShown(*m_records, record)
                   ? VisitorListModel::FormatListDate(
                         Visitor::StoredDateTime(m_records->Value(record, source.recordColumn)))
                   : QString();
    }
    // Reached only for a kind outside the four handled.
    return {};
}

QString SearchResultsModel::StoredText(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size()) {
        return {};
    }
    // Gives the stored text whatever the kind, so a Checked-Out value that Text hides is still
    // returned here.
    return m_records->Text(m_rows[static_cast<std::size_t>(row)],
                           m_columns.at(column).recordColumn);
}

QDateTime SearchResultsModel::DateTime(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size()) {
        return {};
    }
    const int record = m_rows[static_cast<std::size_t>(row)];
    const Column& source = m_columns.at(column);
    // Only Date columns and shown Checked-Out cells carry a date-time; every other cell gives an
    // invalid one.
    if (source.kind != Kind::Date &&
        !(source.kind == Kind::CheckedOut && CheckedOutShown(*m_records, record))) {
        return {};
    }
    const std::optional<qint64> stamp = Stamp(*m_records, record, source.recordColumn);
    if (!stamp) {
        return {};
    }
    // yyyyMMddHHmmss taken apart again; no time zone, so no conversion is paid per cell.
    const qint64 day = *stamp / 1000000;
    // A time part of 140709 gives hour 14, minute 7 and second 9, and the day part splits into
    // yyyy, MM and dd the same way. A fast-path stamp with impossible digits, such as month 13,
    // yields an invalid QDate and so an invalid QDateTime.
    const qint64 time = *stamp % 1000000;
    return QDateTime(QDate(static_cast<int>(day / 10000), static_cast<int>(day / 100 % 100),
                           static_cast<int>(day % 100)),
                     QTime(static_cast<int>(time / 10000), static_cast<int>(time / 100 % 100),
                           static_cast<int>(time % 100)),
                     Qt::UTC);
}

// Reports whether sort has ever been called; Clear does not reset it.
bool SearchResultsModel::Sorted() const {
    return m_sorted;
}

int SearchResultsModel::SortKey() const {
    return m_sortKey;
}

Qt::SortOrder SearchResultsModel::SortOrder() const {
    return m_sortOrder;
}
