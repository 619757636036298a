/*
 * Writes a table model's header row and up to MaxDataRows data rows to a one-sheet xlsx workbook
 * through libxlsxwriter, and returns how many data rows were written. Each cell outside column 0
 * whose dateTimeRole value is a valid QDateTime becomes a formatted date. Every other cell is
 * written as its display text, and column 0 is kept in text format. Column widths follow the
 * widest written cell. The workbook is built in a temporary file beside the target and renamed
 * over it only after Workbook::Close succeeds, and any failure throws CoreError.
 */
#include "SpreadsheetExport.h"

#include "core/storage/CoreError.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The number format of date cells, matching the list's displayed date form.
const char* const kDateFormat = "dd-mmm-yyyy hh:mm:ss AM/PM";
// Width of a shown date in characters, and the widest column the format allows.
constexpr double kDateWidth = 24;
constexpr double kMaxWidth = 255;

// The workbook being written, closed (and so written out) once, or dropped unwritten.
class Workbook final {
public:
    Workbook(const QString& path, const QString& tempFolder)
        : m_tempFolder(QDir::toNativeSeparators(tempFolder).toLocal8Bit()) {
        // In constant_memory mode the library flushes each row as the next one starts, so rows
        // must be written in ascending order, as WriteRows does. use_zip64 lets the archive go
        // past the size limits of plain zip.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // This points into m_tempFolder, a member, so the folder name lives as long as the
        // workbook.
        options.tmpdir = m_tempFolder.data();
        options.use_zip64 = LXW_TRUE;
        m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (m_book == nullptr) {
            throw CoreError(QStringLiteral("The workbook could not be created in ") + tempFolder);
        }
    }
    ~Workbook() {
        if (m_book != nullptr) {
            // Nothing more can be done about a failure here: the caller removes the file.
            workbook_close(m_book);
        }
    }
    Q_DISABLE_COPY_MOVE(Workbook)

    lxw_workbook* Get() const { return m_book; }

    void Close() {
        // m_book is cleared before the result is checked, so the destructor does not try to close
        // a workbook whose close failed.
        const lxw_error error = workbook_close(std::exchange(m_book, nullptr));
        Check(error);
    }

    static void Check(lxw_error error) {
        if (error != LXW_NO_ERROR) {
            throw CoreError(QString::fromUtf8(lxw_strerror(error)));
        }
    }

private:
    QByteArray m_tempFolder;
    lxw_workbook* m_book = nullptr;
};

// Seconds are kept whole, so milliseconds are dropped.
lxw_datetime ToDateTime(const QDateTime& value) {
    const QDate date = value.date();
    const QTime time = value.time();
    return {date.year(), date.month(),  date.day(),
            time.hour(), time.minute(), static_cast<double>(time.second())};
}

void WriteText(lxw_worksheet* sheet, int row, int column, const QString& text, lxw_format* format,
               std::vector<double>& widths) {
    // Empty text writes no cell and leaves the width unchanged.
    if (text.isEmpty()) {
        return;
    }
    Workbook::Check(worksheet_write_string(sheet, static_cast<lxw_row_t>(row),
                                           static_cast<lxw_col_t>(column),
                                           text.toUtf8().constData(), format));
    // The width is the text's length in characters plus one, so "Visitor Name" (12 characters)
    // widens its column to 13.
    widths[static_cast<std::size_t>(column)] =
        std::max(widths[static_cast<std::size_t>(column)], static_cast<double>(text.size()) + 1);
}

void WriteRows(lxw_worksheet* sheet, const QAbstractItemModel& model, int dateTimeRole, int rows,
               lxw_format* textFormat, lxw_format* dateFormat) {
    const int columns = model.columnCount();
    // A width of 0 means no cell was written in that column.
    std::vector<double> widths(static_cast<std::size_t>(columns), 0);
    for (int column = 0; column < columns; ++column) {
        // The header is sheet row 0, and model row r goes to sheet row r + 1.
        WriteText(sheet, 0, column, model.headerData(column, Qt::Horizontal).toString(), nullptr,
                  widths);
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = model.index(row, column);
            const QVariant when = model.data(index, dateTimeRole);
            // Column 0 is always written as text, even when it offers a date-time.
            if (column > 0 && when.typeId() == QMetaType::QDateTime &&
                when.toDateTime().isValid()) {
                lxw_datetime value = ToDateTime(when.toDateTime());
                Workbook::Check(worksheet_write_datetime(sheet, static_cast<lxw_row_t>(row + 1),
                                                         static_cast<lxw_col_t>(column), &value,
                                                         dateFormat));
                // A date widens its column to kDateWidth, whatever its actual text.
                widths[static_cast<std::size_t>(column)] =
                    std::max(widths[static_cast<std::size_t>(column)], kDateWidth);
                continue;
            }
            WriteText(sheet, row + 1, column, model.data(index).toString(),
                      column == 0 ? textFormat : nullptr, widths);
        }
    }
    for (int column = 0; column < columns; ++column) {
        // Widths are clamped to kMaxWidth, and a column with nothing written gets the library's
        // default width. Column 0 also gets the text format for the whole column.
        const double width = std::min(widths[static_cast<std::size_t>(column)], kMaxWidth);
        Workbook::Check(worksheet_set_column(
            sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
            width > 0 ? width : LXW_DEF_COL_WIDTH, column == 0 ? textFormat : nullptr));
    }
}

} // namespace

int SpreadsheetExport::Write(const QAbstractItemModel& model, int dateTimeRole,
                             const QString& path) {
    // Rows beyond MaxDataRows are left out; the return value tells the caller how many were
    // written.
    const int rows = std::min(model.rowCount(), MaxDataRows);
    // Written under a name of its own first, so a failure never leaves a workbook behind. The
    // temporary folder is shared by every user of the workstation: the file is made readable by
    // this user alone (mode 0600) before the writer opens it, and the writer keeps that mode as it
    // truncates and fills it. Until renamed, it is removed again on any failure.
    QTemporaryFile partial(path + QStringLiteral(".XXXXXX.part"));
    if (!partial.open()) {
        throw CoreError(QStringLiteral("The workbook could not be created in ") +
                        QFileInfo(path).absolutePath() + QStringLiteral(": ") +
                        partial.errorString());
    }
    // The file is closed so the writer can open it by name. The QTemporaryFile still removes it on
    // destruction unless auto-remove is turned off.
    partial.close();
    {
        // The writer's own temporary files go in the target's folder.
        Workbook book(partial.fileName(), QFileInfo(path).absolutePath());
        lxw_worksheet* sheet = workbook_add_worksheet(book.Get(), nullptr);
        lxw_format* textFormat = workbook_add_format(book.Get());
        lxw_format* dateFormat = workbook_add_format(book.Get());
        if (sheet == nullptr || textFormat == nullptr || dateFormat == nullptr) {
            throw CoreError(QStringLiteral("The worksheet could not be created in ") +
                            QFileInfo(path).absolutePath());
        }
        format_set_num_format(textFormat, "@");
        format_set_num_format(dateFormat, kDateFormat);
        WriteRows(sheet, model, dateTimeRole, rows, textFormat, dateFormat);
        // Closing writes the workbook out; if that fails it throws, and the partial file is
        // removed.
        book.Close();
        // An existing file at the target is removed first, because QFile::rename does not
        // overwrite.
        if (QFile::exists(path) && !QFile::remove(path)) {
            throw CoreError(QStringLiteral("An older file of the same name cannot be replaced: ") +
                            path);
        }
        if (!partial.rename(path)) {
            throw CoreError(QStringLiteral("The workbook could not be written as ") + path);
        }
        // The file is kept only after a successful rename.
        partial.setAutoRemove(false);
    }
    // Counts data rows only, not the header row.
    return rows;
}
