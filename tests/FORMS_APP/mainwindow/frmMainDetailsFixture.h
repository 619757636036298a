/*
 * Test support for the main window's visitor details page. frmMainDetailsAccess calls frmMain's
 * page routines and reads its flags the way the list menus and webcam buttons reach them, loading
 * the stored visit first where a list row would supply its check-in text. frmMainDetailsTest
 * extends frmMainTest: each test starts with the Others settings group removed and passes printed
 * to a PDF in a temporary folder, whose text is read back through pdftotext. Its helpers click
 * buttons by name, type a valid visitor, read and write remembered defaults, store and load visits
 * directly, select and read list rows, and collect message box texts. Tests that open pass windows
 * call ClosePassWindows, and TearDown stops that timer and restores the default printer.
 */
#pragma once

#include "QtPrinters.h"
#include "frmMainFixture.h"

#include "core/AppEnvironment.h"
#include "core/Visitor.h"
#include "mainwindow/LimitedTextEdit.h"
#include "mainwindow/LinkLabel.h"
#include "mainwindow/QVButton.h"
#include "mainwindow/WindowPrinter.h"
#include "mainwindow/frmPassPreview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>

// The details page's routines and fields, as the pop-up menus and the webcam buttons reach them.
class frmMainDetailsAccess {
public:
    // What the Edit items of the two lists' menus do, on a list that shows the visit as stored.
    static void EditVisit(frmMain& main, const QString& passNo, bool fromSearch) {
        // The visit is loaded first so the check-in text passed on is the stored one, as the list
        // row would show it; the source flag is set before edit mode begins.
        Visitor shown;
        shown.SetPassNo(passNo);
        shown.LoadVisitor();
        main.blnEditFromSearch = fromSearch;
        main.EnableEditMode();
        main.LoadVisitorForEdit(passNo, shown.CheckedInText());
    }
    // What Print Pass does on a list that shows the visit as stored.
    static void PrintPass(frmMain& main, const QString& passNo) {
        // PrintPass gets the check-in text from the visit as stored, the same way EditVisit does.
        Visitor shown;
        shown.SetPassNo(passNo);
        shown.LoadVisitor();
        main.PrintPass(passNo, shown.CheckedInText());
    }
    static void ClearVisitorDetails(frmMain& main, bool newPassNo) {
        main.ClearVisitorDetails(newPassNo);
    }
    static bool ValidateVisitorDetails(frmMain& main) { return main.ValidateVisitorDetails(); }
    // Read-only views of frmMain's image, preview and delete state, so tests can inspect them
    // without touching the page.
    static bool ImageCleared(const frmMain& main) { return main.blnImageCleared; }
    static bool PreviewRunning(const frmMain& main) { return main.blnPreviewRunning; }
    static int DeleteLeft(const frmMain& main) { return main.intDeleteLeft; }
};

// A main window whose passes print into a PDF file, with no remembered defaults to begin with.
class frmMainDetailsTest : public frmMainTest {
protected:
    void SetUp() override {
        // The base SetUp runs first; dropping the whole Others group makes Remembered read
        // '<absent>' for every key until something writes it.
        frmMainTest::SetUp();
        ASSERT_TRUE(output.isValid());
        {
            // The settings object is confined to this block, so it is destroyed before the printer
            // is redirected.
            const auto settings = AppEnvironment::UserSettings();
            settings->remove(QStringLiteral("Others"));
        }
        // Passes printed during the test go to PdfPath instead of a printer.
        WindowPrinter::PrintToPdfFile(PdfPath());
    }

    void TearDown() override {
        // The polling timer is stopped before the base TearDown, so it cannot fire while the
        // window is being taken down; later tests get the default printer back.
        closer.stop();
        WindowPrinter::PrintToDefaultPrinter();
        frmMainTest::TearDown();
    }

    QString PdfPath() const { return output.filePath(QStringLiteral("pass.pdf")); }

    // The text of the last printed pass, as a PDF reader extracts it.
    QString PdfText() const {
        QProcess reader;
        // -layout keeps the page's layout in the text, and '-' sends the text to standard output.
        reader.start(QStringLiteral("pdftotext"),
                     {QStringLiteral("-layout"), PdfPath(), QStringLiteral("-")});
        // waitForFinished(-1) waits with no time limit; a missing tool or a non-zero exit records
        // a failure and yields an empty string, so any text check that follows fails as well.
        if (!reader.waitForFinished(-1) || reader.exitCode() != 0) {
            ADD_FAILURE() << "pdftotext failed on " << PdfPath().toStdString() << ": "
                          << reader.readAllStandardError().toStdString();
            return {};
        }
        return QString::fromUtf8(reader.readAllStandardOutput());
    }

    // Every pass window that opens is noted and closed with Esc, as the receptionist does.
    void ClosePassWindows() {
        // Polled every 10 ms from the event loop, so windows that open while the page's own code
        // is still running are found; each visible frmPassPreview is counted and its lblPassNo
        // text noted before Esc closes it.
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* pass = qobject_cast<frmPassPreview*>(widget);
                if (pass != nullptr && pass->isVisible()) {
                    ++passWindowsShown;
                    passNumbersShown.append(
                        pass->findChild<QLabel*>(QStringLiteral("lblPassNo"))->text());
                    QTest::keyClick(pass, Qt::Key_Escape);
                }
            }
        });
        closer.start();
    }

    // The Click signal is emitted directly rather than through a mouse event, so the button does
    // not need a place on screen.
    static void Click(QVButton* button) { Q_EMIT button->Click(); }
    static void Click(LinkLabel* button) { Q_EMIT button->Click(); }
    // Finds the control by object name and emits Click on whichever of the two button types it is;
    // a missing name ends the helper through the assertion, and any other widget type fails the
    // test.
    void Click(const char* name) const {
        QObject* control = window->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        if (auto* button = qobject_cast<QVButton*>(control)) {
            Click(button);
        } else if (auto* image = qobject_cast<LinkLabel*>(control)) {
            Click(image);
        } else {
            ADD_FAILURE() << name << " is no button";
        }
    }

    QLineEdit* Edit(const char* name) const { return Child<QLineEdit>(QString::fromLatin1(name)); }
    QComboBox* Combo(const char* name) const { return Child<QComboBox>(QString::fromLatin1(name)); }
    LimitedTextEdit* Memo(const char* name) const {
        return Child<LimitedTextEdit>(QString::fromLatin1(name));
    }
    // Item texts of a combo box in list order.
    QStringList Items(const char* name) const {
        QStringList items;
        const QComboBox* box = Combo(name);
        for (int i = 0; i < box->count(); ++i) {
            items.append(box->itemText(i));
        }
        return items;
    }

    // A visitor the page accepts.
    void TypeValidVisitor() const {
        // Combo boxes get edit text, so the values need not be among their items; the memo fields
        // are filled through LimitedTextEdit::SetText.
        Edit("txtName")->setText(QStringLiteral("Ann Lee"));
        Edit("txtMobileNo")->setText(QStringLiteral("+49 151-2345"));
        Edit("txtEmail")->setText(QStringLiteral("ann@acme.com"));
        Combo("ddVisitorType")->setEditText(QStringLiteral("Vendor"));
        Combo("ddCompany")->setEditText(QStringLiteral("Acme"));
        Memo("txtAddress")->SetText(QStringLiteral("1 Main Street"));
        Combo("ddPurpose")->setEditText(QStringLiteral("Delivery"));
        Combo("ddDepartment")->setEditText(QStringLiteral("Sales"));
        Edit("txtToMeet")->setText(QStringLiteral("Bob Smith"));
        Memo("txtRemarks")->SetText(QStringLiteral("Laptop"));
    }

    // '<absent>' as the default tells a key that was never written apart from one written as
    // empty.
    static QString Remembered(const char* key) {
        const auto settings = AppEnvironment::UserSettings();
        settings->beginGroup(QStringLiteral("Others"));
        return settings->value(QString::fromLatin1(key), QStringLiteral("<absent>")).toString();
    }

    // Writes into Others, the group that SetUp clears and Remembered reads.
    static void Remember(const char* key, const QString& value) {
        const auto settings = AppEnvironment::UserSettings();
        settings->beginGroup(QStringLiteral("Others"));
        settings->setValue(QString::fromLatin1(key), value);
    }

    // One stored visit; checkedOut "" keeps it checked in.
    static void StoreVisit(const QString& passNo, const QString& name,
                           const QString& checkedIn = QStringLiteral("2024-03-03 14:05:00"),
                           const QString& checkedOut = QString()) {
        // An empty checkedOut binds a null QVariant, so CheckedOut is stored as NULL and not as
        // empty text; all the other columns are fixed.
        DBManager database;
        ASSERT_TRUE(database.ExecuteNonQuery(
            QStringLiteral("INSERT INTO [VisitorRegister] ([PassNo], [Name], [Mobile], [Email], "
                           "[VisitorType], [Company], [Address], [Purpose], [ToMeet], "
                           "[Department], [Remarks], [CheckedIn], [CheckedOut]) VALUES (?, ?, "
                           "'12345', 'ann@acme.com', 'General', 'Acme', 'Street 1', 'Official', "
                           "'Bob Smith', 'Sales', 'None', ?, ?)"),
            {passNo, name, checkedIn, checkedOut.isEmpty() ? QVariant() : QVariant(checkedOut)}));
    }

    // True only when LoadVisitor finds a visit with this pass number.
    static bool VisitStored(const QString& passNo) {
        Visitor visitor;
        visitor.SetPassNo(passNo);
        return visitor.LoadVisitor();
    }

    // A failed load records a failure naming the pass number, but the Visitor is returned all the
    // same.
    static Visitor Stored(const QString& passNo) {
        Visitor visitor;
        visitor.SetPassNo(passNo);
        EXPECT_TRUE(visitor.LoadVisitor()) << passNo.toStdString();
        return visitor;
    }

    // The list's row of passNo selected, as a click on it does.
    void Select(const char* listName, const QString& passNo) const {
        // Matches against column 0's text; ClearAndSelect with Rows replaces any earlier selection
        // with the whole row and leaves the current index alone.
        auto* list = Child<QAbstractItemView>(QString::fromLatin1(listName));
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == passNo) {
                list->selectionModel()->select(model->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Rows);
                return;
            }
        }
        // Reached only when no row matched, because a match returns.
        ADD_FAILURE() << passNo.toStdString() << " is not listed in " << listName;
    }

    // The pass numbers a list shows, sorted.
    QStringList Listed(const char* listName) const {
        // Sorted so the result does not depend on how the list is ordered.
        QStringList passNumbers;
        for (const QStringList& row : Rows(listName)) {
            passNumbers.append(row.value(0));
        }
        passNumbers.sort();
        return passNumbers;
    }

    // Rows of a list view, each as its cells' texts.
    QList<QStringList> Rows(const char* listName) const {
        // data() reads the display role, so each cell is the text the model shows and not the
        // stored value.
        const auto* view = Child<QAbstractItemView>(QString::fromLatin1(listName));
        const QAbstractItemModel* model = view->model();
        QList<QStringList> rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column) {
                cells.append(model->index(row, column).data().toString());
            }
            rows.append(cells);
        }
        return rows;
    }

    // The texts of the message boxes MsgBox has recorded, in the order Recorded gives them.
    QStringList Messages() const {
        QStringList texts;
        for (const MsgBox::Shown& shown : MsgBox::Recorded()) {
            texts.append(shown.text);
        }
        return texts;
    }

    // output holds the PDF; passWindowsShown and passNumbersShown are filled only by the
    // ClosePassWindows timer.
    QTemporaryDir output;
    QTimer closer;
    int passWindowsShown = 0;
    QStringList passNumbersShown;
};
