// The details page: loading a visit for editing, printing a pass, emptying the page.
#include "frmMain.h"

#include "LimitedTextEdit.h"
#include "MsgBox.h"
#include "PictureFile.h"
#include "QVButton.h"
#include "StepTrap.h"
#include "core/AppEnvironment.h"
#include "core/Visitor.h"
#include "core/basCommon.h"
#include "ctlPellora.h"
#include "frmPassPreview.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

#include <functional>

namespace {

// Shown as an information box, not reported as an error, when the read finds no visit under the
// pass number and check-in.
const QString kMissingVisit = QStringLiteral("Record does not exist. It might have been deleted!");

// The folder is joined directly with a file name, so it ends in a slash; ShowVisitPhoto looks here
// for the visit's photo and the placeholder.
QString VisitorsFolder() {
    return basCommon::GetBaseFolder() + QStringLiteral("/Images/Visitors/");
}

} // namespace

// Returns true only for Loaded. NoSuchVisit shows an information box, and Unreadable shows and
// logs the reason under source. Both failures return false and leave the caller to decide where
// the page goes.
bool frmMain::LoadVisitForPage(Visitor& visitor, const QString& PassNo, const QString& shownCheckIn,
                               const QString& source) {
    visitor.SetPassNo(PassNo);
    // If the lambda never assigns a result, the read counts as unreadable rather than as a visit
    // that does not exist.
    Visitor::LoadResult loaded = Visitor::LoadResult::Unreadable;
    SkippingErrors([&] { loaded = visitor.ReadVisitor(shownCheckIn); });
    if (loaded == Visitor::LoadResult::NoSuchVisit) {
        MsgBox::Show(this, kMissingVisit, MsgBox::Buttons::OK, MsgBox::Icon::Information,
                     QStringLiteral("Invalid Data"));
    } else if (loaded == Visitor::LoadResult::Unreadable) {
        // Not a missing visit: the database could not be read, and an empty record is no visit.
        const QString reason = visitor.ErrorMessage();
        ReportFailure(QStringLiteral("An error occured while trying to read the visit!"),
                      reason.isEmpty() ? QStringLiteral("Unknown error") : reason, source);
    }
    return loaded == Visitor::LoadResult::Loaded;
}

void frmMain::LoadVisitorForEdit(const QString& PassNo, const QString& shownCheckIn) {
    Visitor visitor;
    // Cleared before the read, so after a failed load no earlier visit's check-in is left for
    // Update, Delete or Check-Out to act on.
    strShownCheckIn.clear();
    // On failure the page goes back to the list the visit was opened from, as blnEditFromSearch
    // records it.
    if (!LoadVisitForPage(visitor, PassNo, shownCheckIn, QStringLiteral("LoadVisitorForEdit"))) {
        if (blnEditFromSearch) {
            EnableSearchMode();
        } else {
            EnableCheckedInListMode();
        }
        return;
    }
    // Set only after a successful read; Update, Delete and Check-Out hand it to the record
    // together with the pass number.
    strShownCheckIn = shownCheckIn;
    txtPassNo->setText(visitor.PassNo());
    txtName->setText(visitor.VisitorName());
    txtMobileNo->setText(visitor.ContactNo());
    txtEmail->setText(visitor.Email());
    ddVisitorType->setEditText(visitor.VisitorType());
    ddCompany->setEditText(visitor.Company());
    txtAddress->SetText(visitor.Address());
    ddPurpose->setEditText(visitor.Purpose());
    ddDepartment->setEditText(visitor.Department());
    txtToMeet->setText(visitor.ToMeet());
    txtRemarks->SetText(visitor.Remarks());
    // A photo error is skipped, so the buttons below are still set for the loaded visit.
    SkippingErrors([&] { ShowVisitPhoto(visitor.PassNo()); });
    ShowButtonsForVisit(visitor.IsVisitorCheckedOut());
}

// The stored photo, else the placeholder, else the live webcam area in the photo's place.
void frmMain::ShowVisitPhoto(const QString& PassNo) {
    const QString folder = VisitorsFolder();
    const QStringList names = {PassNo + QStringLiteral(".jpg"),
                               QStringLiteral("photo_unavailable.gif")};
    // Tried in order, for example pass 1234 gives "1234.jpg" and then "photo_unavailable.gif"; the
    // first file found is shown in place of the webcam frame.
    for (const QString& name : names) {
        const QString path = folder + name;
        if (basCommon::FileExists(path)) {
            imgVImagePreview->setPixmap(PictureFile::Load(path));
            imgVImagePreview->show();
            fraWebCamControlContainer->hide();
            return;
        }
    }
    // Neither file exists, so the live webcam area takes the photo's place.
    imgVImagePreview->hide();
    fraWebCamControlContainer->show();
}

// A checked-out visit keeps only Delete and Cancel, Delete taking Check-Out's place.
void frmMain::ShowButtonsForVisit(bool checkedOut) {
    if (checkedOut) {
        btnUpdate->hide();
        btnCheckOut->hide();
        // Delete takes the x of the hidden Check-Out button; intDeleteLeft puts it back when a
        // visit that is still in is shown.
        btnDelete->move(btnCheckOut->x(), btnDelete->y());
    } else {
        btnDelete->move(intDeleteLeft, btnDelete->y());
        btnUpdate->show();
        btnCheckOut->show();
    }
}

void frmMain::PrintPass(const QString& PassNo, const QString& shownCheckIn) {
    Visitor visitor;
    // The visit is read again rather than taken from the page, so the pass shows what is stored
    // under that pass number and check-in.
    if (!LoadVisitForPage(visitor, PassNo, shownCheckIn, QStringLiteral("PrintPass"))) {
        return;
    }
    if (visitor.IsVisitorCheckedOut()) {
        MsgBox::Inform(
            this, QStringLiteral("This Visitor is already checked-out. Pass cannot be printed!"));
        return;
    }
    SkippingErrors([&] {
        frmPassPreview pass(this);
        pass.PassVisitor = visitor;
        pass.ShowModal();
    });
}

// No trap of its own: an error reaches the caller.
void frmMain::ClearVisitorDetails(bool NewPassNo) {
    // True after a check-in, which gives the next pass number from a fresh record; false leaves
    // the field empty.
    txtPassNo->setText(NewPassNo ? Visitor().GetNextPassNo() : QString());
    txtName->clear();
    txtMobileNo->clear();
    txtEmail->clear();
    ddCompany->setEditText(QString());
    ddDepartment->setEditText(QString());
    // Purpose and type start from the remembered defaults rather than empty.
    ddPurpose->setEditText(RememberedDefault("VPurpose"));
    ddVisitorType->setEditText(RememberedDefault("VType"));
    txtAddress->SetText(QString());
    txtToMeet->clear();
    txtRemarks->SetText(QString());
    ctlWebcam->ClearImage();
    ctlWebcam->SetSaveImageFileName(QString());
    // Reset so a later update does not remove the next visit's photo.
    blnImageCleared = false;
    // Uses the readings btnCheckIn_Click started, if there are any; otherwise FillDropDowns starts
    // its own.
    FillDropDowns();
}

// "VType" and "VPurpose" of the per-user settings; empty when absent.
QString frmMain::RememberedDefault(const char* key) {
    // Each call gets its own settings object, so the group entered here affects only this read.
    const auto settings = AppEnvironment::UserSettings();
    settings->beginGroup(QStringLiteral("Others"));
    return settings->value(QString::fromLatin1(key)).toString();
}

// Called after a successful check-in, so the next visit starts with the type and purpose just
// used.
void frmMain::RememberDefaults() {
    const auto settings = AppEnvironment::UserSettings();
    settings->beginGroup(QStringLiteral("Others"));
    settings->setValue(QStringLiteral("VType"), ddVisitorType->currentText());
    settings->setValue(QStringLiteral("VPurpose"), ddPurpose->currentText());
}
