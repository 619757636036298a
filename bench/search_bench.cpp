// Times the search at a real register's size, 1,000,000 visits, each figure beside its anchor in
// the same run: the bare sqlite3_step loop reading every column of the same SELECT (keyed as the
// program keys it, so neither side derives the key) and the sqlcipher shell running it.
//
//   search_bench <program folder>
//
// The folder is made with the installation data tool when it holds no database yet, and the
// visit table is filled up to 1,000,000 rows when it holds fewer. The window runs on the
// offscreen platform; the per-user settings go to a temporary folder.
#include "BenchRegister.h"
#include "BenchTiming.h"
#include "BenchWindow.h"
#include "core/AppEnvironment.h"
#include "core/DBManager.h"
#include "core/Visitor.h"
#include "core/storage/SqlCipherKeyCache.h"
#include "mainwindow/MsgBox.h"
#include "mainwindow/QVButton.h"
#include "mainwindow/SearchResultsModel.h"
#include "mainwindow/SpreadsheetExport.h"
#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace BenchRegister;
using namespace BenchTiming;
using BenchWindow::Find;

// Rounds per measure: the unfiltered queries keep the lowest of three, while the filtered queries
// and the window's anchor take the median of three.
constexpr int Repeats = 3;
// The always-true 1=1 lets each filter be appended with AND.
const char* const AllVisits = "SELECT * FROM [VisitorRegister] where 1=1 ";

// About 900 visits a working day over three years, a few hours each, some never checked out; a
// few names need more than ASCII.
void Fill(const QString& file) {
    // FillVisits passes the keyed database and the count of rows already there, so the recursive
    // count runs from existing + 1 up to Visits.
    FillVisits(file, [](const KeyedDatabase& db, int existing) {
        // Every value comes from the row number i alone. For example, for i = 1 the first name is
        // k = 7919 % 24 = 23, Yara, and the last name is k = 104729 % 17 = 9, Dubois. The check-in
        // moves (i * 94608) / 1000 seconds from the base time, so row 1,000,000 lands 94,608,000
        // s, 1095 days, later. Every 67th row has no check-out; the others stay 1800 to 16199
        // seconds. Emails derive from the name, so O'Neil loses its apostrophe.
        const QString fill =
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2), "
                "f(k, v) AS (VALUES "
                "(0,'Ann'),(1,'Bob'),(2,'Chen'),(3,'Dara'),(4,'Eve'),(5,'Farid'),"
                "(6,'Grace'),(7,'Hugo'),(8,'Ines'),(9,'Jonas'),(10,'Kofi'),(11,'Lena'),(12,'Mateo')"
                ","
                "(13,'Nina'),(14,'Omar'),(15,'Priya'),(16,'Élise'),(17,'Øystein'),(18,'Zoë'),"
                "(19,'Tara'),(20,'Umar'),(21,'Vera'),(22,'Wei'),(23,'Yara')), "
                "l(k, v) AS (VALUES (0,'Lee'),(1,'O''Neil'),(2,'Smith'),(3,'Garcia'),(4,'Novak'),"
                "(5,'Okafor'),(6,'Müller'),(7,'Rossi'),(8,'Tanaka'),(9,'Dubois'),(10,'Kowalski'),"
                "(11,'Haddad'),(12,'Jensen'),(13,'Moreau'),(14,'Singh'),(15,'Walsh'),(16,'Young')),"
                " "
                "v(i, name, host, company, t) AS (SELECT i, "
                "(SELECT v FROM f WHERE k = (i * 7919) % 24) || ' ' || "
                "(SELECT v FROM l WHERE k = (i * 104729) % 17), "
                "(SELECT v FROM f WHERE k = (i * 31) % 24) || ' ' || (SELECT v FROM l WHERE k = i "
                "% "
                "17), "
                "(SELECT v FROM l WHERE k = (i * 13) % 17) || ' ' || ((i * 6151) % 2000) || ' "
                "Ltd', "
                "datetime('2022-01-03 08:00:00', '+' || ((i * 94608) / 1000) || ' seconds') FROM "
                "n) "
                "INSERT INTO VisitorRegister SELECT printf('%04d', i), name, "
                "'+49151' || printf('%08d', (i * 2654435761) % 100000000), "
                "lower(replace(replace(name, ' ', '.'), '''', '')) || '@example.com', "
                "CASE i % 5 WHEN 0 THEN 'General' WHEN 1 THEN 'Vendor' WHEN 2 THEN 'Others' "
                "WHEN 3 THEN 'Contractor' ELSE 'Interview' END, company, "
                "(i % 199 + 1) || ' Main Street', "
                "CASE i % 4 WHEN 0 THEN 'Official' WHEN 1 THEN 'Personal' WHEN 2 THEN 'Delivery' "
                "ELSE 'Meeting' END, host, "
                "CASE i % 8 WHEN 0 THEN 'Sales' WHEN 1 THEN 'HR' WHEN 2 THEN 'Finance' WHEN 3 THEN "
                "'IT' "
                "WHEN 4 THEN 'Facilities' WHEN 5 THEN 'Legal' WHEN 6 THEN 'Research' ELSE "
                "'Support' "
                "END, "
                "CASE WHEN i % 10 = 0 THEN 'Laptop registered' ELSE '' END, t, "
                "CASE WHEN i % 67 = 0 THEN NULL ELSE datetime(t, '+' || (1800 + (i * 37) % 14400) "
                "|| "
                "' seconds') END FROM v")
                .arg(existing + 1)
                .arg(Visits);
        // The statement goes to the database as UTF-8 text, which carries the accented names.
        db.Execute(fill.toUtf8().constData());
    });
}

using Connection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

// The file opened as the program opens it: for one thread, keyed with the key the program derived
// once and keeps, so the anchor and the program alike spend no time deriving it.
Connection OpenAsTheProgram(const QString& file) {
    const QString key = SqlCipherKeyCache::RawKeyPragma(
        QString::fromLatin1(DBManager::DatabasePassword), SqlCipherKeyCache::ReadSalt(file));
    sqlite3* raw = nullptr;
    // NOMUTEX drops the connection's own locking; each connection here is used by one thread.
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The handle is wrapped before rc is checked, so sqlite3_close runs even when the open or the
    // keying fails and Check leaves early.
    Connection db(raw, sqlite3_close);
    Check(rc, raw);
    // The key is applied before any statement, since the encrypted pages cannot be read until it
    // is set.
    Check(sqlite3_exec(raw, key.toUtf8().constData(), nullptr, nullptr, nullptr), raw);
    return db;
}

// The anchor: open, key, step the SELECT and read every column's bytes as text, nothing kept.
double BareLoopMs(const QString& file, const QString& select, int* rows, int repeats = 1) {
    // Each run opens and keys a new connection, so the median includes the open. rows receives the
    // count of the last run.
    return MedianMs(repeats, [&] {
        const Connection connection = OpenAsTheProgram(file);
        sqlite3* db = connection.get();
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v2(db, select.toUtf8().constData(), -1, &statement, nullptr), db);
        std::size_t bytes = 0;
        int count = 0;
        // The column count is read once; it is the same for every row of the statement.
        const int columns = sqlite3_column_count(statement);
        for (int rc = sqlite3_step(statement); rc == SQLITE_ROW; rc = sqlite3_step(statement)) {
            for (int c = 0; c < columns; ++c) {
                // sqlite3_column_text turns each value into text, and the byte count is taken
                // after that conversion, so it counts the text form. A NULL column gives nullptr
                // and adds nothing.
                const unsigned char* text = sqlite3_column_text(statement, c);
                bytes += text != nullptr
                             ? static_cast<std::size_t>(sqlite3_column_bytes(statement, c))
                             : 0;
            }
            ++count;
        }
        sqlite3_finalize(statement);
        *rows = count;
        // Rows with no bytes at all mean nothing was read, so the figure would measure no work and
        // the run is stopped.
        if (bytes == 0 && count > 0) {
            throw std::runtime_error("no bytes read");
        }
    });
}

void Header() {
    // The widths match Report's cells, column for column.
    PrintLine({{46, QStringLiteral("measure")},
               {9, QStringLiteral("rows")},
               {11, QStringLiteral("ms")},
               {26, QStringLiteral("anchor ms")},
               {8, QStringLiteral("ratio")},
               {10, QStringLiteral("target")}});
}

void Report(const QString& what, int rows, double ms, const QString& anchor, double anchorMs,
            const QString& target) {
    // An anchorMs of 0 marks a line without an anchor; its anchor and ratio cells stay blank. For
    // example, 130 ms against a bare 100 ms prints a ratio of 1.30, read against a target such as
    // <= 1.3.
    const bool anchored = anchorMs > 0;
    PrintLine({{46, what},
               {9, QString::number(rows)},
               {11, Ms(ms)},
               {26, anchored ? anchor + u' ' + Ms(anchorMs) : QString()},
               {8, anchored ? QString::number(ms / anchorMs, 'f', 2) : QString()},
               {10, target}});
}

// An empty optional is GetVisitorList's failure. Throwing ends the bench instead of printing a row
// count of zero as if it were timed.
int RowsOf(const std::optional<RecordSet>& rows) {
    if (!rows) {
        throw std::runtime_error("the query failed; see the program folder's log");
    }
    return rows->RecordCount();
}

void TimeQueries(const QString& file) {
    int bareRows = 0;
    int rows = 0;
    // Taken in turns, so that a change in the machine's load meets both alike; the best round of
    // each, since this machine's load only ever makes a round slower.
    std::vector<double> bares;
    std::vector<double> ourses;
    for (int i = 0; i < Repeats; ++i) {
        bares.push_back(BareLoopMs(file, QString::fromLatin1(AllVisits), &bareRows));
        // The row count kept for the report is the one from the last round.
        ourses.push_back(MedianMs(1, [&] { rows = RowsOf(Visitor().GetVisitorList()); }));
    }
    // Summary's low is the fastest round, per the rule stated above.
    const double bare = Summary(bares).low;
    const double ours = Summary(ourses).low;
    // The shell keeps its own median over Repeats runs, taken after the interleaved rounds.
    const double shell = ShellMs(file, QString::fromLatin1(AllVisits), Repeats);
    const QString best = QStringLiteral(", best of %1").arg(Repeats);
    // The bare line carries no anchor; it is the anchor of the two lines after it.
    Report(QStringLiteral("bare sqlite3_step loop, no filter") + best, bareRows, bare, QString(), 0,
           {});
    Report(QStringLiteral("sqlcipher shell, no filter"), bareRows, shell, QStringLiteral("bare"),
           bare, {});
    Report(QStringLiteral("GetVisitorList, no filter") + best, rows, ours, QStringLiteral("bare"),
           bare, QStringLiteral("<= 1.3"));

    const struct {
        const char* pattern;
        const char* target;
    } filters[] = {{"%NEIL%", "<= 1.5"}, {"%élise%", ""}};
    for (const auto& filter : filters) {
        const QString pattern = QString::fromUtf8(filter.pattern);
        const QString select =
            QString::fromLatin1(AllVisits) + QStringLiteral(" AND [Name] like '") + pattern + u'\'';
        int filteredBareRows = 0;
        // The bare filtered loop is timed apart as a median, while the shell and GetVisitorList
        // are interleaved round by round.
        const double bareLike = BareLoopMs(file, select, &filteredBareRows, Repeats);
        std::vector<double> shells;
        std::vector<double> ourses;
        for (int i = 0; i < Repeats; ++i) {
            shells.push_back(ShellMs(file, select, 1));
            ourses.push_back(MedianMs(1, [&] {
                Visitor query;
                query.SetVisitorName(pattern);
                rows = RowsOf(query.GetVisitorList());
            }));
        }
        const double shellLike = Median(shells);
        const double oursLike = Median(ourses);
        Report(QStringLiteral("bare loop, name like ") + pattern, filteredBareRows, bareLike,
               QString(), 0, {});
        // This line is anchored on the shell, not the bare loop. Each line carries the row count
        // its own query returned, so the two counts are shown separately.
        Report(QStringLiteral("GetVisitorList, name like ") + pattern +
                   QStringLiteral(" (all letters)"),
               rows, oursLike, QStringLiteral("shell"), shellLike,
               QString::fromLatin1(filter.target));
    }
}

qint64 StatusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    // Both a file that cannot be opened and a missing field give 0, so the memory figures then
    // read as no change.
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            // A line such as "VmRSS:   123456 kB" loses the field name and the blanks, leaving
            // "123456 kB"; the first word then gives 123456.
            return line.mid(static_cast<qsizetype>(qstrlen(field)))
                .trimmed()
                .split(' ')
                .first()
                .toLongLong();
        }
    }
    return 0;
}

void TimeWindow(double bare) {
    frmMain window;
    // Loading, showing and the switch to search mode happen before the clock starts, and
    // processEvents lets them settle so they are not timed.
    window.Load();
    window.show();
    window.EnableSearchMode();
    QCoreApplication::processEvents();
    auto* list = Find<QTreeView>(window, "lstSearchResults");
    auto* model = qobject_cast<SearchResultsModel*>(list->model());
    auto* search = Find<QVButton>(window, "btnSearch");

    // Resident size before the search is the baseline for both memory figures.
    const qint64 rssBefore = StatusKb("VmRSS:");
    QElapsedTimer timer;
    qint64 firstRowsNs = -1;
    const QMetaObject::Connection first =
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model, [&] {
            if (firstRowsNs < 0) {
                firstRowsNs = timer.nsecsElapsed();
            }
        });
    timer.start();
    // Emitting Click stands for the user's press. The total runs until processEvents has handled
    // what the click left queued.
    Q_EMIT search->Click();
    QCoreApplication::processEvents();
    const double total = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // Disconnected so that the sorts and the date search below never call the lambda that holds
    // references to these locals.
    QObject::disconnect(first);
    const qint64 rssAfter = StatusKb("VmRSS:");
    // VmHWM is the highest resident size the process has reached, so the peak figure is measured
    // from the same baseline as the resident one.
    const qint64 peak = StatusKb("VmHWM:");
    Report(QStringLiteral("search page, all visits: first rows shown"), model->rowCount(),
           static_cast<double>(firstRowsNs) / 1e6, QString(), 0, QStringLiteral("at once"));
    Report(QStringLiteral("search page, all visits: all rows listed"), model->rowCount(), total,
           QStringLiteral("bare"), bare, QStringLiteral("< 2500 ms"));
    // KB divided by 1024 truncates to whole MB; for example, 409,500 KB prints as 399.
    out() << "  memory: " << (rssAfter - rssBefore) / 1024 << " MB more resident after the search ("
          << (peak - rssBefore) / 1024 << " MB at the peak); target < 400 MB" << Qt::endl;

    QHeaderView* header = list->header();
    // Columns are picked by index; the names serve only the report lines.
    for (const auto& [column, name] :
         {std::pair{1, "Visitor Name"}, {9, "Checked-In"}, {0, "Pass No."}}) {
        const double sort = MedianMs(1, [&] {
            // Emitting sectionClicked does what a click on the header does. Each sort is timed
            // once, including the events it leaves queued.
            Q_EMIT header->sectionClicked(column);
            QCoreApplication::processEvents();
        });
        Report(QStringLiteral("sort 1,000,000 rows by ") + QString::fromLatin1(name),
               model->rowCount(), sort, QString(), 0, QStringLiteral("< 1000 ms"));
    }

    // About 100,000 visits: four months of the three years.
    Find<QLineEdit>(window, "txtSearchDateFrom")->setText(QStringLiteral("01-01-2023"));
    // The dates are day-month-year text. This search is not timed; it leaves the model holding
    // those rows for the export.
    Find<QLineEdit>(window, "txtSearchDateTo")->setText(QStringLiteral("30-04-2023"));
    Q_EMIT search->Click();
    QTemporaryDir temp;
    const QString path = temp.path() + QStringLiteral("/export.xlsx");
    int exported = 0;
    const double exportMs = MedianMs(1, [&] {
        // Write returns the number of rows written, which the report shows as the row count.
        exported = SpreadsheetExport::Write(*model, SearchResultsModel::DateTimeRole, path);
    });
    Report(QStringLiteral("export to .xlsx"), exported, exportMs, QString(), 0,
           QStringLiteral("< 3000 ms"));
    // The size is truncated to whole KB. The file goes when temp leaves scope at the end of the
    // function.
    out() << "  workbook: " << QFileInfo(path).size() / 1024 << " KB" << Qt::endl;
    window.close();
}

} // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QApplication is built, so the offscreen setting has to come
    // first.
    BenchWindow::Headless();
    QTemporaryDir settings;
    // Set before the application exists, so per-user settings resolve into the temporary folder;
    // that folder is declared first and outlives the application.
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    return RunOnFolder("search_bench", nullptr, [](const QString& folder, const QStringList&) {
        // The closing question is answered by the recording seam.
        MsgBox::StartRecording();
        MakeReady(DatabaseFile(folder), Fill,
                  QStringLiteral("; median of %1 runs for the queries").arg(Repeats));
        Header();
        int rows = 0;
        // The window's anchor is a median of three bare runs, measured apart from the best-of
        // rounds inside TimeQueries.
        const double bare =
            BareLoopMs(DatabaseFile(folder), QString::fromLatin1(AllVisits), &rows, Repeats);
        TimeQueries(DatabaseFile(folder));
        TimeWindow(bare);
    });
}
