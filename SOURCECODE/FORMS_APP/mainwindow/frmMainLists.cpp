// The two result lists: sorting by header clicks, the status hints, the pop-up menus and
// double-click.
#include "frmMain.h"

#include "EventHook.h"
#include "MainStatusBar.h"
#include "MsgBox.h"
#include "SearchResultsModel.h"
#include "VisitorListModel.h"
#include "core/Visitor.h"
#include "core/basCommon.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeView>

namespace {

// Both hints go to status panel 1 when a mouse button is released over a list that has a selected
// row.
const QString kLeftHint = QStringLiteral("Double click to edit or Right click for more options");
const QString kRightHint = QStringLiteral("Choose the option from the menu");
const QString kCheckOutFailed = QStringLiteral("An error occured while trying to check-out!");

// The position of the search list's check-in column, found by its record column; -1 when no column
// matches.
int SearchListCheckInColumn() {
    const QList<SearchResultsModel::Column> columns = SearchResultsModel::SearchColumns();
    for (int column = 0; column < columns.size(); ++column) {
        if (columns.at(column).recordColumn == SearchResultsModel::CheckedInRecordColumn) {
            return column;
        }
    }
    return -1;
}

// A click on the column that is the sort key turns the order round; another column becomes the
// key, ascending.
template <typename Model>
void SortByHeader(Model* model, QTreeView* list, int Index) {
    // Index is one-based, because ConnectListEvents adds 1 to the header section. For example, a
    // click on the third header gives section 2, Index 3, and sorts column 2.
    const int column = Index - 1;
    Qt::SortOrder order = Qt::AscendingOrder;
    // Clicking column 2 again while it sorts ascending makes it descending; clicking column 4
    // afterwards sorts column 4 ascending.
    if (model->SortKey() == column) {
        order = model->SortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    model->sort(column, order);
    // The header's indicator is set to the same column and order the model was just sorted by.
    list->header()->setSortIndicatorShown(true);
    list->header()->setSortIndicator(column, order);
}

// The object name lets the entry be found by name; the action is returned so the caller can
// connect it.
QAction* AddEntry(QMenu* menu, const QString& name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

// Only a Yes answer counts; No or any other result returns false.
bool Confirmed(QWidget* parent, const QString& question, const QString& title) {
    return MsgBox::Show(parent, question, MsgBox::Buttons::YesNo, MsgBox::Icon::Question, title) ==
           MsgBox::Result::Yes;
}

// Handlers that end silently on any error.
template <typename Action>
void Silently(Action&& action) {
    // catch (...) takes any exception, including ones not derived from std::exception, and the
    // handler simply stops.
    try {
        action();
    } catch (...) {
    }
}

} // namespace

// Both menus have the same entries in the same order: print, check-out, a separator, edit and
// delete. Each is owned by the window and opened by ListMouseUp on a right-button release.
void frmMain::BuildListMenus() {
    mnuOptions = new QMenu(QStringLiteral("O&ptions"), this);
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    connect(AddEntry(mnuOptions, QStringLiteral("mnuPrintPass"), QStringLiteral("&Print Pass")),
            &QAction::triggered, this, &frmMain::mnuPrintPass_Click);
    connect(AddEntry(mnuOptions, QStringLiteral("mnuCheckout"), QStringLiteral("&Check Out")),
            &QAction::triggered, this, &frmMain::mnuCheckout_Click);
    mnuOptions->addSeparator()->setObjectName(QStringLiteral("mnuSeperator1"));
    connect(AddEntry(mnuOptions, QStringLiteral("mnuEdit"), QStringLiteral("&Edit")),
            &QAction::triggered, this, &frmMain::mnuEdit_Click);
    connect(AddEntry(mnuOptions, QStringLiteral("mnuDelete"), QStringLiteral("&Delete")),
            &QAction::triggered, this, &frmMain::mnuDelete_Click);

    mnuSearchOptions = new QMenu(QStringLiteral("Search Options"), this);
    mnuSearchOptions->setObjectName(QStringLiteral("mnuSearchOptions"));
    connect(
        AddEntry(mnuSearchOptions, QStringLiteral("mnuSearchPrint"), QStringLiteral("&Print Pass")),
        &QAction::triggered, this, &frmMain::mnuSearchPrint_Click);
    connect(AddEntry(mnuSearchOptions, QStringLiteral("mnuSearchCheckout"),
                     QStringLiteral("Check-Out")),
            &QAction::triggered, this, &frmMain::mnuSearchCheckout_Click);
    mnuSearchOptions->addSeparator()->setObjectName(QStringLiteral("mnuSeperator2"));
    connect(AddEntry(mnuSearchOptions, QStringLiteral("mnuSearchEdit"), QStringLiteral("&Edit")),
            &QAction::triggered, this, &frmMain::mnuSearchEdit_Click);
    connect(
        AddEntry(mnuSearchOptions, QStringLiteral("mnuSearchDelete"), QStringLiteral("&Delete")),
        &QAction::triggered, this, &frmMain::mnuSearchDelete_Click);
}

void frmMain::ConnectListEvents() {
    for (QTreeView* list : {lstCheckedInList, lstSearchResults}) {
        list->header()->setSectionsClickable(true);
    }
    // The section is shifted by one so the handlers receive the one-based Index that SortByHeader
    // expects.
    connect(lstCheckedInList->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { lstCheckedInList_ColumnClick(section + 1); });
    connect(lstSearchResults->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { lstSearchResults_ColumnClick(section + 1); });
    // Wraps a member handler as a hook callback that passes on the released button and the
    // position within the viewport.
    const auto mouseUp = [this](void (frmMain::*handler)(Qt::MouseButton, const QPoint&)) {
        return [this, handler](QEvent* event) {
            // The cast holds because the hooks below are installed only for MouseButtonRelease,
            // which is a mouse event.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            (this->*handler)(mouse->button(), mouse->position().toPoint());
            return false;
        };
    };
    // Hooked on the viewport, so the position is in viewport coordinates, which mapToGlobal
    // converts when the menu is opened.
    EventHook::Install(lstCheckedInList->viewport(), QEvent::MouseButtonRelease,
                       mouseUp(&frmMain::lstCheckedInList_MouseUp));
    EventHook::Install(lstSearchResults->viewport(), QEvent::MouseButtonRelease,
                       mouseUp(&frmMain::lstSearchResults_MouseUp));
    connect(lstCheckedInList, &QAbstractItemView::doubleClicked, this,
            &frmMain::lstCheckedInList_DblClick);
    connect(lstSearchResults, &QAbstractItemView::doubleClicked, this,
            &frmMain::lstSearchResults_DblClick);
}

void frmMain::lstCheckedInList_ColumnClick(int Index) {
    SortByHeader(mdlCheckedInList, lstCheckedInList, Index);
}

void frmMain::lstSearchResults_ColumnClick(int Index) {
    SortByHeader(mdlSearchResults, lstSearchResults, Index);
}

// The selected row's pass number, or "" when no row with a pass number is selected.
QString frmMain::SelectedPassNo(const QTreeView* list) const {
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return {};
    }
    // The pass number is read from column 0 of the first selected row.
    return list->model()->index(selected.first().row(), 0).data().toString();
}

// The check-in that identifies the visit alongside its pass number: the search list reads it from
// the stored text of its check-in column, and the checked-in list uses the row's item key. It is
// empty when nothing is selected.
QString frmMain::SelectedCheckIn(const QTreeView* list) const {
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return {};
    }
    const int row = selected.first().row();
    if (list == lstSearchResults) {
        return mdlSearchResults->StoredText(row, SearchListCheckInColumn());
    }
    return mdlCheckedInList->ItemKey(row);
}

void frmMain::RemoveSelectedRow(QTreeView* list) {
    // Only the first selected row is removed, the same row that SelectedPassNo and SelectedCheckIn
    // read.
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return;
    }
    const int row = selected.first().row();
    if (list == lstSearchResults) {
        mdlSearchResults->RemoveItem(row);
    } else {
        mdlCheckedInList->RemoveItem(row);
    }
    // Qt makes a neighbour current and selected; the next menu would act on a visit nobody chose.
    list->selectionModel()->clear();
}

void frmMain::lstCheckedInList_MouseUp(Qt::MouseButton Button, const QPoint& position) {
    ListMouseUp(lstCheckedInList, mnuOptions, Button, position);
}

void frmMain::lstSearchResults_MouseUp(Qt::MouseButton Button, const QPoint& position) {
    ListMouseUp(lstSearchResults, mnuSearchOptions, Button, position);
}

void frmMain::ListMouseUp(QTreeView* list, QMenu* menu, Qt::MouseButton Button,
                          const QPoint& position) {
    Silently([&] {
        // Without a selected row there is no hint and no menu; a release on empty space does
        // nothing.
        if (SelectedPassNo(list).isEmpty()) {
            return;
        }
        if (Button == Qt::LeftButton) {
            statusBar->SetPanelText(1, kLeftHint);
        } else if (Button == Qt::RightButton) {
            statusBar->SetPanelText(1, kRightHint);
            // exec blocks until an entry is chosen or the menu is closed, and the chosen entry's
            // handler runs before it returns.
            menu->exec(list->viewport()->mapToGlobal(position));
        }
    });
}

// The checked-in list's hint offers editing, so its double-click edits as the search list's does.
void frmMain::lstCheckedInList_DblClick() {
    mnuEdit_Click();
}

void frmMain::lstSearchResults_DblClick() {
    mnuSearchEdit_Click();
}

void frmMain::mnuPrintPass_Click() {
    PrintSelected(lstCheckedInList);
}

void frmMain::mnuSearchPrint_Click() {
    PrintSelected(lstSearchResults);
}

void frmMain::mnuEdit_Click() {
    EditSelected(lstCheckedInList, false);
}

void frmMain::mnuSearchEdit_Click() {
    EditSelected(lstSearchResults, true);
}

void frmMain::mnuDelete_Click() {
    DeleteSelected(lstCheckedInList, QStringLiteral("mnuDelete_Click"));
}

void frmMain::mnuSearchDelete_Click() {
    DeleteSelected(lstSearchResults, QStringLiteral("mnuSearchDelete_Click"));
}

void frmMain::PrintSelected(const QTreeView* list) {
    Silently([&] {
        const QString passNo = SelectedPassNo(list);
        if (!passNo.isEmpty()) {
            PrintPass(passNo, SelectedCheckIn(list));
        }
    });
}

// Edits the selected visit from the given list.
void frmMain::EditSelected(const QTreeView* list, bool fromSearch) {
    Silently([&] {
        const QString passNo = SelectedPassNo(list);
        if (passNo.isEmpty()) {
            return;
        }
        // Set before the load, so a failed load, Cancel and Update all go back to this list.
        blnEditFromSearch = fromSearch;
        EnableEditMode();
        LoadVisitorForEdit(passNo, SelectedCheckIn(list));
    });
}

// Deletes the selected visit from the given list.
void frmMain::DeleteSelected(QTreeView* list, const QString& source) {
    Silently([&] {
        const QString passNo = SelectedPassNo(list);
        // Both keys are read before the confirmation box, so the visit deleted is the one selected
        // when the menu was used.
        const QString shownCheckIn = SelectedCheckIn(list);
        if (passNo.isEmpty() ||
            !Confirmed(this, QStringLiteral("Are you sure to delete the selected entry!"),
                       QStringLiteral("Confirm Delete"))) {
            return;
        }
        Visitor visitor;
        visitor.SetPassNo(passNo);
        // The row leaves the list only after a successful delete; DeleteVisit reports its own
        // failures.
        if (DeleteVisit(visitor, shownCheckIn, source)) {
            RemoveSelectedRow(list);
        }
    });
}

// A check-out, delete or load that failed: the box says what failed, the log keeps it.
void frmMain::ReportFailure(const QString& failure, const QString& description,
                            const QString& source) {
    // The box joins the failure and its description, while the log keeps only the description,
    // under source.
    MsgBox::Show(this, failure + QStringLiteral("\r\n") + description, MsgBox::Buttons::OK,
                 MsgBox::Icon::Critical, QStringLiteral("Quorvane Lite"));
    basCommon::WriteLog(description, source);
}

// Returns true for CheckedOut and for AlreadyCheckedOut. NoSuchVisit and Failed are reported with
// the record's error text, and a thrown std::exception is reported with its own text; both cases
// return false.
bool frmMain::CheckOutVisit(Visitor& visitor, const QString& shownCheckIn, const QString& source) {
    QString description;
    try {
        switch (visitor.CheckOutVisitor(shownCheckIn)) {
        case Visitor::CheckOutResult::CheckedOut:
            return true;
        case Visitor::CheckOutResult::AlreadyCheckedOut:
            // Another workstation's check-out stands; the visit is out, as asked.
            MsgBox::Show(this, QString::fromLatin1(Visitor::AlreadyCheckedOutMessage),
                         MsgBox::Buttons::OK, MsgBox::Icon::Information,
                         QStringLiteral("Quorvane Lite"));
            return true;
        case Visitor::CheckOutResult::NoSuchVisit:
        case Visitor::CheckOutResult::Failed:
            break;
        }
        // Reached only from the NoSuchVisit and Failed cases, since the other two return inside
        // the switch.
        description = visitor.ErrorMessage();
    } catch (const std::exception& error) {
        description = QString::fromUtf8(error.what());
    }
    ReportFailure(kCheckOutFailed, description, source);
    return false;
}

// Has no trap of its own, so an exception reaches the caller's ReportingErrors or Silently.
bool frmMain::DeleteVisit(Visitor& visitor, const QString& shownCheckIn, const QString& source) {
    if (visitor.DeleteVisitor(shownCheckIn)) {
        return true;
    }
    ReportFailure(QStringLiteral("An error occured while trying to delete!"),
                  visitor.ErrorMessage(), source);
    return false;
}

void frmMain::mnuCheckout_Click() {
    try {
        // Nothing is asked when the list is empty.
        if (mdlCheckedInList->rowCount() == 0) {
            return;
        }
        const QString passNo = SelectedPassNo(lstCheckedInList);
        const QString shownCheckIn = SelectedCheckIn(lstCheckedInList);
        if (passNo.isEmpty() ||
            !Confirmed(this, QStringLiteral("Are you sure to check-out the selected Visitor!"),
                       QStringLiteral("Confirm Checkout"))) {
            return;
        }
        Visitor visitor;
        visitor.SetPassNo(passNo);
        // The row is also removed when another workstation had already checked the visit out,
        // because CheckOutVisit returns true for that case too.
        if (CheckOutVisit(visitor, shownCheckIn, QStringLiteral("mnuCheckout_Click"))) {
            RemoveSelectedRow(lstCheckedInList);
        }
    } catch (const std::exception& error) {
        ReportFailure(kCheckOutFailed, QString::fromUtf8(error.what()),
                      QStringLiteral("mnuCheckout_Click"));
    }
}

void frmMain::mnuSearchCheckout_Click() {
    try {
        if (mdlSearchResults->rowCount() == 0) {
            return;
        }
        const QString passNo = SelectedPassNo(lstSearchResults);
        if (passNo.isEmpty()) {
            return;
        }
        const QString shownCheckIn = SelectedCheckIn(lstSearchResults);
        Visitor visitor;
        visitor.SetPassNo(passNo);
        // A visit that could not be read would count as still in, and its check-out time would
        // be overwritten: nothing is offered then. A number another visit took since is no
        // visit of this list.
        const Visitor::LoadResult loaded = visitor.ReadVisitor(shownCheckIn);
        // The visit is read before any question is asked; if it is missing or unreadable, the
        // failure is reported and nothing is offered.
        if (loaded != Visitor::LoadResult::Loaded) {
            ReportFailure(kCheckOutFailed,
                          loaded == Visitor::LoadResult::NoSuchVisit
                              ? QString::fromLatin1(Visitor::MissingVisitMessage)
                              : visitor.ErrorMessage(),
                          QStringLiteral("mnuSearchCheckout_Click"));
            return;
        }
        // A visit that is already out gets only the information box, with no confirmation and no
        // check-out.
        if (visitor.IsVisitorCheckedOut()) {
            MsgBox::Show(this, QString::fromLatin1(Visitor::AlreadyCheckedOutMessage),
                         MsgBox::Buttons::OK, MsgBox::Icon::Information,
                         QStringLiteral("Quorvane Lite"));
            return;
        }
        if (Confirmed(this, QStringLiteral("Are you sure to check-out selected visitor!"),
                      QStringLiteral("Confirm Checkout"))) {
            if (CheckOutVisit(visitor, shownCheckIn, QStringLiteral("mnuSearchCheckout_Click"))) {
                // The search is run again rather than removing the row, so the list shows the
                // visit's new state.
                btnSearch_Click();
            }
        }
    } catch (const std::exception& error) {
        ReportFailure(kCheckOutFailed, QString::fromUtf8(error.what()),
                      QStringLiteral("mnuSearchCheckout_Click"));
    }
}
